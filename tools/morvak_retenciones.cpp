// morvak-retenciones: the withholdings window's paste and export, for scripts.
#include <algorithm>
#include <future>
#include <string>
#include <system_error>
#include <vector>

#include "common/UserError.h"
#include "common/Version.h"
#include "files/AtomicFile.h"
#include "files/ErrorMessage.h"
#include "files/FileSystem.h"
#include "importar/OpenFile.h"
#include "retenciones/RelationCommand.h"
#include "retenciones/RelationFile.h"
#include "retenciones/Review.h"
#include "retenciones/WithholdingsTable.h"
#include "tools/CommandSupport.h"

namespace {

// The relation file, to -o's file or to standard output.
void WriteOutput(const RelationCommand& command, const WithholdingsTable& table, const RelationTexts& texts) {
    if (command.output.empty()) {
        StandardOutputSink sink;
        WriteRelation(table, texts.rif, texts.year, texts.month, sink);
    } else {
        WriteFileAtomically(command.output, [&](ByteSink& sink) {
            WriteRelation(table, texts.rif, texts.year, texts.month, sink);
        });
    }
}

int Run(const std::vector<std::string>& args) {
    const CalendarDate today = LocalDate();
    const RelationCommand command = ParseRelationCommand(args, today.year, today.month, today.day);
    if (command.help) {
        StandardOutputSink().Write(kRelationCommandHelp);
        return 0;
    }
    if (command.version) {
        StandardOutputSink().Write("morvak-retenciones (Morvak Anexo) " MORVAK_VERSION "\n");
        return 0;
    }

    // By --formato, else by the file's extension; standard input and files of any other extension
    // are rows of text, read as the paste reads them.
    const std::optional<FileFormat> format =
        command.format.empty() ? (command.input == "-" ? std::nullopt : FormatOfPath(command.input))
                               : FormatOfName(command.format);
    const std::string name =
        command.input == "-" ? "la entrada estándar" : "\"" + FullPath(command.input) + "\"";
    OpenedFile opened =
        ReadWithholdings(ReadInput(command.input), format.value_or(FileFormat::Text), command.sheet, name);
    WithholdingsTable table = std::move(opened.table);
    RelationTexts texts{command.company ? CompanyRif(command) : command.rif, command.period.year,
                        command.period.month};
    if (command.rif_from_input) texts.rif = opened.rif_agente;
    // The file's period as it stands, split after the year, so that the review judges it unchanged.
    const std::string_view periodo = opened.periodo;
    if (command.period_from_input.year)
        texts.year = periodo.substr(0, std::min<std::size_t>(4, periodo.size()));
    if (command.period_from_input.month) texts.month = periodo.size() > 4 ? periodo.substr(4) : "";
    // A file that cannot be well-formed is refused before anything is reported of its content.
    // Unless an option lets the review decide what is written (--revisar, --estricto, --corregir), it
    // runs beside the write on a second thread, and its lines are shown after the write: nothing is
    // reported before the write ends, and the write checks the cells itself (WriteRelation), as
    // it goes when it writes a file, so no pass of its own comes before.
    const bool review_beside = !command.review_only && !command.strict && !command.correct;
    if (!review_beside) ValidateRelation(table, texts.rif, texts.year, texts.month);

    FindingsReport report("morvak-retenciones");
    if (review_beside) {
        std::future<Review> reviewing;
        try {
            reviewing = std::async(std::launch::async,
                                   [&] { return ReviewRelation(table, texts.rif, texts.year, texts.month); });
        } catch (const std::system_error&) {  // no thread to be had: one after the other
        }
        try {
            WriteOutput(command, table, texts);
        } catch (...) {
            if (reviewing.valid()) reviewing.wait();  // the table must outlive the review
            throw;
        }
        const Review review =
            reviewing.valid() ? reviewing.get() : ReviewRelation(table, texts.rif, texts.year, texts.month);
        report.Findings(review, table);
        if (review.Count() > 0) report.Line(review.StatusLine());
        report.Flush();
        return 0;
    }
    Review review = ReviewRelation(table, texts.rif, texts.year, texts.month);
    if (command.correct && review.Count() > 0) {
        for (std::size_t i = 0; i < review.Count(); ++i) {
            const FindingText f = review.Describe(table, i);
            if (f.correction) report.Corrected(f);
        }
        report.EndCorrections();
        if (ApplyCorrections(review, table, texts) > 0) {
            review = ReviewRelation(table, texts.rif, texts.year, texts.month);
        }
    }
    report.Findings(review, table);
    if (review.Count() > 0 || command.review_only || command.correct) report.Line(review.StatusLine());

    if (command.review_only) {
        report.Flush();
        return review.Errors() > 0 ? 3 : 0;
    }
    if (command.strict && review.Errors() > 0) {
        report.Line("no se escribió ningún archivo: la revisión halló errores y se pidió --estricto.");
        report.Flush();
        return 3;
    }
    WriteOutput(command, table, texts);
    // Reported once the file is written, so that an error in writing stays the one line shown.
    report.Flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareStandardStreams();
    // Ctrl+C, SIGTERM or a file-size limit while the file is written: the temporary file goes, the old
    // file stays, and the message says so (exit status 1, as for any other failed write).
    InterruptWritesOnSignals();
    try {
        return Run(ProgramArguments(argc, argv));
    } catch (const UsageError&) {
        return Report("morvak-retenciones", ErrorMessageOf(std::current_exception()), 2);
    } catch (...) {
        return Report("morvak-retenciones", ErrorMessageOf(std::current_exception()), 1);
    }
}
