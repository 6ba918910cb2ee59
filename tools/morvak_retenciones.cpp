// morvak-retenciones: the withholdings window's paste and export, for scripts.
#include <algorithm>
#include <future>
#include <string>
#include <system_error>
#include <vector>

#include "common/TextEncoding.h"
#include "common/UserError.h"
#include "common/Version.h"
#include "configurar/ProgramDir.h"
#include "configurar/SettingsFile.h"
#include "configurar/SettingsSave.h"
#include "files/AtomicFile.h"
#include "files/ErrorMessage.h"
#include "files/FileSystem.h"
#include "importar/OpenFile.h"
#include "retenciones/RelationCommand.h"
#include "retenciones/RelationFile.h"
#include "retenciones/Review.h"
#include "retenciones/WithholdingsTable.h"

namespace {

class StandardOutputSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override {
        if (const int error = WriteStandardStream(kStandardOutput, bytes)) {
            throw UserError("No se pudo escribir en la salida estándar: " + SystemErrorText(error) + ".");
        }
    }
};

std::string ReadInput(const std::string& input) {
    // No more than a paste may hold: an endless input (/dev/zero) stops there instead of taking all memory.
    const std::size_t most = WithholdingsTable::Limits{}.max_text_bytes;
    int error = 0;
    auto bytes =
        input == "-" ? ReadWholeDescriptor(kStandardInput, &error, most) : ReadWholeFile(input, &error, most);
    if (!bytes) {
        const std::string reason =
            error == EFBIG ? "tiene más de " + std::to_string(most >> 20) + " MB, lo más que admite una tabla"
                           : SystemErrorText(error);
        if (input == "-") throw UserError("No se pudo leer la entrada estándar: " + reason + ".");
        throw UserError("No se pudo leer el archivo de entrada \"" + FullPath(input) + "\": " + reason + ".");
    }
    return std::move(*bytes);
}

// The RIF of the company given with --empresa, from --config or the desktop program's settings file.
std::string CompanyRif(const RelationCommand& command) {
    std::string path = command.config;
    if (path.empty()) {
        int error = 0;
        const auto self = ProgramFilePath(&error);
        if (!self)
            throw UserError("No se pudo saber dónde está el programa: " + SystemErrorText(error) + ".");
        path = LocateSettingsFile(ProgramDirOf(*self, kPathSeparators)).path;
    }
    int error = 0;
    const auto bytes = ReadWholeFile(path, &error);
    if (!bytes) {
        throw UserError("No se pudo leer el archivo de configuración \"" + FullPath(path) +
                        "\": " + SystemErrorText(error) + ".");
    }
    const std::string& code = *command.company;
    const auto rif = FindCompanyRif(*bytes, code);
    if (!rif) {
        throw UserError("No hay ninguna empresa con el código \"" + code +
                        "\" en el archivo de configuración \"" + FullPath(path) + "\".");
    }
    return *rif;
}

int Report(std::string_view message, int status) {
    std::string line = "morvak-retenciones: ";
    line += ShownText(message);  // one line, whatever the message quotes
    line += '\n';
    WriteStandardStream(kStandardError, line);
    return status;
}

// The review on standard error: a line per finding, then the count of those not shown. Only the
// first kShown are spelled out: a million lines would bury the summary and cost more than the export.
class FindingsReport {
  public:
    static constexpr std::size_t kShown = 1000;

    // morvak-retenciones: error: fila 3, MontoOperacion «1.234,50»: …; corrección: 1234.50
    void Findings(const Review& review, const WithholdingsTable& table) {
        const std::size_t shown = std::min(review.Count(), kShown);
        for (std::size_t i = 0; i < shown; ++i) {
            const FindingText f = review.Describe(table, i);
            std::string line = f.kind == FindingKind::kError ? "error: " : "aviso: ";
            if (Place(line, f)) line += ": ";
            line += f.message;
            if (f.correction) {
                if (line.ends_with('.')) line.pop_back();
                line += "; corrección: " + *f.correction;
            }
            Line(line);
        }
        if (review.Count() > shown) {
            // The rest's errors from the count the review keeps, not from a pass over millions.
            std::size_t errors = review.Errors();
            for (std::size_t i = 0; i < shown; ++i) errors -= review.KindAt(i) == FindingKind::kError ? 1 : 0;
            const std::size_t avisos = review.Count() - shown - errors;
            Line("… y " + std::to_string(review.Count() - shown) + " hallazgos más que no se muestran (" +
                 std::to_string(errors) + (errors == 1 ? " error, " : " errores, ") + std::to_string(avisos) +
                 (avisos == 1 ? " aviso)" : " avisos)"));
        }
    }

    // morvak-retenciones: corregido: fila 3, MontoOperacion «1.234,50» → 1234.50
    void Corrected(const FindingText& f) {
        if (corrected_++ >= kShown) return;
        std::string line = "corregido: ";
        Place(line, f);
        Line(line + " → " + *f.correction);
    }

    void Line(std::string_view text) {
        buffer_ += "morvak-retenciones: ";
        buffer_ += ShownText(text);
        buffer_ += '\n';
    }

    // After the last Corrected: the count of those not shown.
    void EndCorrections() {
        if (corrected_ > kShown)
            Line("… y " + std::to_string(corrected_ - kShown) + " correcciones más que no se muestran");
    }

    void Flush() {
        WriteStandardStream(kStandardError, buffer_);
        buffer_.clear();
    }

  private:
    // "fila 3, MontoOperacion «1.234,50»", "RifAgente «J-1»", "fila 1, FechaOperacion"; false when
    // the finding is about the whole relation.
    static bool Place(std::string& line, const FindingText& f) {
        if (f.row > 0) line += "fila " + std::to_string(f.row) + (f.column.empty() ? "" : ", ");
        line += f.column;
        if (f.col >= 0 || (f.row == 0 && !f.column.empty())) line += " «" + f.value + "»";
        return f.row > 0 || !f.column.empty();
    }

    std::string buffer_;
    std::size_t corrected_ = 0;
};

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

    FindingsReport report;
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
        return Report(ErrorMessageOf(std::current_exception()), 2);
    } catch (...) {
        return Report(ErrorMessageOf(std::current_exception()), 1);
    }
}
