// morvak-libros: the month's IVA books (purchases, sales) reviewed, joined with the fortnights'
// withholdings, written as a workbook or a printed book, and the summary for the return.
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "common/Version.h"
#include "comprobantes/CertificateBatch.h"
#include "comprobantes/Certificates.h"
#include "configurar/Companies.h"
#include "files/AtomicFile.h"
#include "files/ErrorMessage.h"
#include "files/FileSystem.h"
#include "fiscal/IvaTxtLines.h"
#include "fiscal/Rif.h"
#include "importar/OpenFile.h"
#include "libros/BookLayout.h"
#include "libros/BookPdf.h"
#include "libros/BookWorkbook.h"
#include "libros/LibroCommand.h"
#include "libros/LibroReview.h"
#include "libros/LibroTotals.h"
#include "libros/WithholdingsJoin.h"
#include "tabla/WithholdingsTable.h"
#include "tools/CommandSupport.h"

namespace {

constexpr const char* kProgram = "morvak-libros";

// The options CommandSupport reads the settings through.
RelationCommand SettingsOptions(const LibroCommand& command) {
    RelationCommand options;
    options.company = command.company;
    options.config = command.config;
    return options;
}

WithholdingsTable ReadBook(const LibroCommand& command, const std::string& input) {
    // --formato wins over the extension, and standard input has no extension to judge by. A
    // missing format stays empty until the read below, where it becomes Text: "-" without
    // --formato is read as rows of text.
    const std::optional<FileFormat> format = command.format.empty()
                                                 ? (input == "-" ? std::nullopt : FormatOfPath(input))
                                                 : FormatOfName(command.format);
    if (format == FileFormat::Relation)
        throw UsageError(
            "Una relación XML de ISLR no sirve de libro de IVA: use una hoja de cálculo, un CSV o texto "
            "tabulado.");
    const std::string name = input == "-" ? "la entrada estándar" : "\"" + FullPath(input) + "\"";
    return ReadWithholdings(ReadInput(input), format.value_or(FileFormat::Text), command.sheet, name).table;
}

// The certificates' numbers of the company's IVA certificates and their dates, from the log beside
// the settings file; none when there is no log.
std::map<std::string, std::string> CertificateDates(const LibroCommand& command, const std::string& rif) {
    const std::string path =
        FolderOf(SettingsPath(SettingsOptions(command))) + std::string(kCertificateLogFileName);
    int error = 0;
    const auto bytes = ReadPlainFile(path, &error);
    if (!bytes) {
        // A log that does not exist yet is an ordinary case and gives no dates; any other read
        // failure stops the run instead of passing for an empty log.
        if (error == ENOENT) return {};
        throw UserError("No se pudo leer el registro de comprobantes \"" + FullPath(path) +
                        "\": " + SystemErrorText(error) + ".");
    }
    std::map<std::string, std::string> dates;
    const CertificateLog log = CertificateLog::Parse(*bytes, "\"" + FullPath(path) + "\"");
    // The log can hold other taxes and other companies, so both are filtered. RIFs are compared in
    // their plain form on both sides. When a number appears more than once, the later entry's date
    // replaces the earlier one.
    for (const LogEntry& entry : log.Entries())
        if (entry.tax == kTaxIva && PlainRif(entry.agent_rif) == PlainRif(rif))
            dates[entry.number] = entry.date;
    return dates;
}

// --retenciones: the fortnights' TXT files joined with the purchases; what does not match, said.
void JoinFortnights(const LibroCommand& command, WithholdingsTable& table, const LibroTexts& texts,
                    FindingsReport& report) {
    // Every file is read before anything is joined, so one that cannot be read stops the run with
    // the table untouched. The quoted path travels with the lines so that messages can name the
    // file.
    std::vector<FortnightFile> files;
    for (const std::string& path : command.withholdings) {
        const std::string source = "\"" + FullPath(path) + "\"";
        files.push_back({source, ReadIvaTxtLines(ReadInput(path), source)});
    }
    const std::map<std::string, std::string> dates = CertificateDates(command, texts.rif);
    // The join asks for a certificate's date by number; a number the log does not hold gets no
    // date rather than an error.
    const WithholdingsJoin join =
        JoinWithholdings(table, texts, files, [&](std::string_view number) -> std::optional<std::string> {
            const auto it = dates.find(std::string(number));
            return it == dates.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
    for (const auto& extra : join.extra)
        report.Line("aviso: " + extra.source + ", línea " + std::to_string(extra.line.line) +
                    ": la retención del " + "documento " + extra.line.document + " de " +
                    PrintedRif(extra.line.supplier_rif) + " no tiene compra en el libro.");
    // Rows count from 0 in the table and from 1 in messages: row 4 is told as "fila 5".
    for (const int row : join.missing)
        report.Line("aviso: fila " + std::to_string(row + 1) +
                    ": la compra no tiene retención en ninguna quincena.");
    for (const auto& c : join.conflicts)
        report.Line("aviso: fila " + std::to_string(c.row + 1) + ", " +
                    std::string(LibroColumnName(BookKind::kCompras, c.column)) + " «" + c.typed +
                    "»: la quincena dice " + c.from_file + "; se deja lo escrito.");
    // The table takes the joined values only here. Run calls this function before the review, so
    // the review judges the book with its withholdings in place.
    ApplyWithholdingsJoin(join, table, false);
    report.Line("retenciones: " + std::to_string(join.found) +
                " de las líneas del libro están en las quincenas.");
}

// Returns the review of the table as it stands after the last correction, so its sums and error
// count match what is later laid out or summed. The status line is left to the caller.
LibroReview ReviewAndCorrect(const LibroCommand& command, WithholdingsTable& table, LibroTexts& texts,
                             FindingsReport& report) {
    LibroReview review = ReviewLibro(table, texts);
    if (command.correct) {
        // At most four rounds, each one reporting, applying and reviewing again, since a corrected
        // cell can bring out another correction. A round that finds none ends the loop, so a book
        // with nothing to correct costs a single review. What is left after the fourth round is
        // reported below as findings.
        for (int round = 0; round < 4; ++round) {
            bool any = false;
            for (std::size_t i = 0; i < review.Count(); ++i) {
                const FindingText f = review.Describe(table, i);
                if (f.correction) report.Corrected(f);
                any = any || f.correction.has_value();
            }
            if (!any) break;
            ApplyLibroCorrections(review, table, texts);
            review = ReviewLibro(table, texts);
        }
        report.EndCorrections();
    }
    report.Findings(review, table);
    return review;
}

// Needs both books, purchases as the first input and sales as the second. Each is read, reviewed
// and corrected on its own, and only its sums are kept; corrected tables are not written anywhere.
// The status is 0 even when a review finds errors, which show only in the report's lines.
int RunSummary(const LibroCommand& command, const std::string& rif) {
    FindingsReport report(kProgram);
    std::array<BookTotals, 2> totals;
    for (const BookKind kind : {BookKind::kCompras, BookKind::kVentas}) {
        const std::string& input = command.inputs[kind == BookKind::kCompras ? 0 : 1];
        WithholdingsTable table = ReadBook(command, input);
        LibroTexts texts{kind, rif, command.period.year, command.period.month};
        // Both books share one report, so this title tells whose findings follow.
        report.Line(std::string(BookTitle(kind)) + ":");
        const LibroReview review = ReviewAndCorrect(command, table, texts, report);
        report.Line(review.StatusLine());
        totals[kind == BookKind::kCompras ? 0 : 1] = review.Sums();
    }
    // Purchases go first and sales second, matching the slots filled in the loop. The surplus and
    // the earlier withholdings come from the options, as neither book holds them.
    const ReturnSummary summary =
        SummarizeReturn(totals[0], totals[1], command.surplus, command.withheld_before);
    StandardOutputSink().Write(SummaryText(ReturnSummaryLines(summary)));
    report.Flush();
    return 0;
}

int Run(const std::vector<std::string>& args) {
    const LibroCommand command = ParseLibroCommand(args, LocalDate());
    if (command.help) {
        StandardOutputSink().Write(kLibroCommandHelp);
        return 0;
    }
    if (command.version) {
        StandardOutputSink().Write("morvak-libros (Morvak Anexo) " MORVAK_VERSION "\n");
        return 0;
    }
    const std::string rif = command.company ? CompanyRif(SettingsOptions(command)) : command.rif;
    // The summary goes to standard output alone, so it leaves before the output paths are checked.
    if (command.summary) return RunSummary(command, rif);
    const std::string settings = SettingsPath(SettingsOptions(command));
    // Both targets are checked before the input is read, so a refused path stops the run before
    // any work. An option not given is an empty string and is skipped.
    for (const std::string* target : {&command.output, &command.pdf})
        if (!target->empty()) RefuseProgramFile(*target, FolderOf(settings), settings);

    WithholdingsTable table = ReadBook(command, command.inputs[0]);
    LibroTexts texts{command.kind, rif, command.period.year, command.period.month};
    FindingsReport report(kProgram);
    // Must come before the review, which then sees the rows already joined with the fortnights.
    if (!command.withholdings.empty()) JoinFortnights(command, table, texts, report);
    const LibroReview review = ReviewAndCorrect(command, table, texts, report);
    const bool writes = !command.output.empty() || !command.pdf.empty();
    // A book without findings gets no status line when a file is written, unless --revisar or
    // --corregir asked for the review's result.
    if (review.Count() > 0 || command.review_only || command.correct || !writes)
        report.Line(review.StatusLine());
    // Ends before any file is written, even if one was named. The errors counted are those left
    // after the corrections: a book whose only error was corrected gives 0.
    if (command.review_only) {
        report.Flush();
        return review.Errors() > 0 ? 3 : 0;
    }
    // Also holds when no file was named: with errors, the summary on standard output is withheld
    // too.
    if (command.strict && review.Errors() > 0) {
        report.Line("no se escribió ningún archivo: la revisión halló errores y se pidió --estricto.");
        report.Flush();
        return 3;
    }
    if (!writes) {
        StandardOutputSink().Write(SummaryText(BookSummary(review.Sums())));
    } else {
        // The company's name heads every page; without the settings file, the RIF alone.
        int error = 0;
        const auto settings_bytes = ReadPlainFile(settings, &error);
        // Laid out once, from the corrected table and its final review, so that the workbook and
        // the printed book come from the same document.
        const BookDocument book =
            LayoutBook(table, review, AgentFromSettings(settings_bytes.value_or(""), rif).name);
        if (!command.output.empty() && !command.pdf.empty()) {
            WriteBookFiles(book, command.output, command.pdf);
        } else if (!command.output.empty()) {
            WriteBookWorkbook(book, command.output);
        } else {
            // Reached only with --pdf's path alone: writes guarantees at least one target, and the
            // branches above took the cases that have an output file.
            WriteBookPdf(book, command.pdf);
        }
    }
    // Reported once the files are written, so that an error in writing stays the one line shown.
    report.Flush();
    return 0;
}

}  // namespace

// Run returns 0 or 3; what it throws becomes 2 for a usage mistake and 1 for any other error in
// RunProgram.
int main(int argc, char** argv) { return RunProgram(kProgram, argc, argv, Run); }
