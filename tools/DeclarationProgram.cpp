/*
 * Takes one declaration from parsed options to exit status: the input is loaded, reviewed and
 * perhaps corrected, the findings go to standard error and the file is written. RunDeclaration
 * fixes the order of those steps and calls the DeclarationProgram's functions where programs
 * differ, while WriteDeclaration picks the destination. Review, corrections and write share one
 * loaded table and its texts by reference, so what a correction changes is what gets written. An
 * early return ends the run with its own status.
 */
#include "tools/DeclarationProgram.h"

#include <future>
#include <memory>
#include <system_error>

#include "comprobantes/CertificateBatch.h"
#include "files/AtomicFile.h"

void WriteDeclaration(const DeclarationCommand& command, const std::function<void(ByteSink&)>& write) {
    if (command.output.empty()) {
        StandardOutputSink sink;
        write(sink);
    } else {
        WriteFileAtomically(command.output, write);
    }
}

int RunDeclaration(const DeclarationProgram& program, const DeclarationCommand& command) {
    if (command.help) {
        StandardOutputSink().Write(program.help);
        return 0;
    }
    if (command.version) {
        StandardOutputSink().Write(program.version);
        return 0;
    }
    if (!command.output.empty()) {
        const std::string settings = SettingsPath(command);
        RefuseProgramFile(command.output, FolderOf(settings), settings);
    }
    LoadedInput loaded = program.load(command.input);
    if (program.papers_instead) {
        // A status ends the run here and nothing else may read loaded afterwards, since the callee
        // may have moved it away, as morvak-retenciones does for its certificates. No value means
        // the ordinary review and write go on.
        if (const std::optional<int> status = program.papers_instead(loaded)) return *status;
    }
    const Declaration& declaration = program.declaration;
    WithholdingsTable& table = loaded.table;
    DeclarationTexts& texts = loaded.texts;
    // Captures by reference, so a call made after the corrections writes the corrected cells.
    const auto write = [&] {
        WriteDeclaration(command, [&](ByteSink& sink) { declaration.Write(table, texts, sink); });
    };
    const auto figures = [&](Findings& review) {
        declaration.UseTotals(review, table, program.settings ? program.settings() : DeclarationSettings{});
    };
    FindingsReport report{std::string(program.name)};
    // Each of these options lets the review skip, stop or change the write, so the two must then
    // run in sequence.
    const bool beside =
        program.review_beside_write && !command.review_only && !command.strict && !command.correct;
    if (beside) {
        // Nothing is reported before the write ends: an error in writing stays the one line shown.
        std::future<std::unique_ptr<Findings>> reviewing;
        try {
            reviewing = std::async(std::launch::async, [&] { return declaration.Review(table, texts); });
        } catch (const std::system_error&) {  // no thread to be had: one after the other
        }
        try {
            write();
        } catch (...) {
            if (reviewing.valid()) reviewing.wait();  // the table must outlive the review
            throw;
        }
        // An exception from the review thread comes out of get(), when the file is already
        // written. If no thread started, the future is not valid and the review runs here.
        const std::unique_ptr<Findings> review =
            reviewing.valid() ? reviewing.get() : declaration.Review(table, texts);
        if (review->Count() > 0) figures(*review);
        report.Findings(*review, table);
        if (review->Count() > 0) report.Line(review->StatusLine());
        report.Flush();
        // Errors found do not change the status on this path; only --revisar, --estricto and
        // --comprobantes turn them into 3.
        return 0;
    }
    // A file that cannot be written is refused before anything is reported of its content.
    if (program.review_beside_write) declaration.Validate(table, texts);

    std::unique_ptr<Findings> review = declaration.Review(table, texts);
    if (command.correct) {
        // A correction can make another value readable: rounds go on while they change something.
        for (int round = 0; round < declaration.CorrectionRounds(); ++round) {
            bool any = false;
            for (std::size_t i = 0; i < review->Count(); ++i) {
                const FindingText f = review->Describe(table, i);
                if (f.correction) report.Corrected(f);
                any = any || f.correction.has_value();
            }
            if (!any) break;
            declaration.Correct(*review, table, texts);
            review = declaration.Review(table, texts);
        }
        report.EndCorrections();
    }
    report.Findings(*review, table);
    if (review->Count() > 0 || command.review_only || command.correct) {
        figures(*review);
        report.Line(review->StatusLine());
    }
    if (command.review_only) {
        report.Flush();
        return review->Errors() > 0 ? 3 : 0;
    }
    if (!command.certificates.empty() && program.papers_after_review) {
        if (review->Errors() > 0) {
            report.Line("no se hizo ningún comprobante: la revisión halló errores.");
            report.Flush();
            return 3;
        }
        // The callee takes over the rest of the run, including any -o file and the report's flush.
        return program.papers_after_review(loaded, report);
    }
    if (command.strict && review->Errors() > 0) {
        report.Line("no se escribió ningún archivo: la revisión halló errores y se pidió --estricto.");
        report.Flush();
        return 3;
    }
    if (!program.review_beside_write) declaration.Validate(table, texts);
    // This check may throw, so it comes before the output is opened.
    if (program.before_write) program.before_write(table);
    write();
    // Reported once the file is written, so that an error in writing stays the one line shown.
    report.Flush();
    return 0;
}
