#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/ByteSink.h"
#include "common/TextEncoding.h"
#include "files/FileSystem.h"
#include "tabla/DeclarationCommand.h"
#include "tabla/Findings.h"
#include "tabla/WithholdingsTable.h"

// What the command-line programs share: standard output as a sink, reading the input, the company's
// RIF from the settings file, and the review's lines on standard error.

class StandardOutputSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override;
};

// The bytes of the input file, or of standard input for "-"; no more than a table may hold.
std::string ReadInput(const std::string& input);

// --config's file, or the desktop program's settings file.
std::string SettingsPath(const DeclarationCommand& command);

// The folder a file is in, with its separator; empty for a bare name (the current folder).
std::string FolderOf(const std::string& path);

// The RIF of the company given with --empresa, from --config or the desktop program's settings file.
std::string CompanyRif(const DeclarationCommand& command);

// "program: message" on standard error, on one line; returns status.
int Report(std::string_view program, std::string_view message, int status);

// On standard error, when a certificates' write has waited a second for another run's numbering in
// the lists' folder, so that a script's user sees why nothing moves.
void SayWaitingForNumbering(std::string_view program, const std::string& lists_folder);

// A program's main: the standard streams and the signals set up, then run over the arguments. A
// usage mistake exits with 2 and any other error with 1, each as one line on standard error.
int RunProgram(std::string_view program, int argc, char** argv, int (*run)(const std::vector<std::string>&));

// The review on standard error: a line per finding, then the count of those not shown. Only the
// first kShown are spelled out: a million lines would bury the summary and cost more than the export.
// Works with either review (ISLR's Review, IVA's IvaReview): both spell their findings as FindingText.
class FindingsReport {
  public:
    static constexpr std::size_t kShown = 1000;

    explicit FindingsReport(std::string program) : prefix_(std::move(program) + ": ") {}

    // program: error: fila 3, MontoOperacion «1.234,50»: …; corrección: 1234.50
    template <class R>
    void Findings(const R& review, const WithholdingsTable& table) {
        const std::size_t shown = std::min(review.Count(), kShown);
        for (std::size_t i = 0; i < shown; ++i) Finding(review.Describe(table, i));
        if (review.Count() > shown) {
            // The rest's errors from the count the review keeps, not from a pass over millions.
            std::size_t errors = review.Errors();
            for (std::size_t i = 0; i < shown; ++i) errors -= review.KindAt(i) == FindingKind::kError ? 1 : 0;
            More(review.Count() - shown, errors);
        }
    }

    // program: corregido: fila 3, MontoOperacion «1.234,50» → 1234.50
    void Corrected(const FindingText& f);
    // After the last Corrected: the count of those not shown.
    void EndCorrections();

    void Line(std::string_view text);
    void Flush();

  private:
    void Finding(const FindingText& f);
    void More(std::size_t rest, std::size_t errors);
    // "fila 3, MontoOperacion «1.234,50»", "RifAgente «J-1»", "fila 1, FechaOperacion"; false when
    // the finding is about the whole relation.
    static bool Place(std::string& line, const FindingText& f);

    std::string prefix_;
    std::string buffer_;
    std::size_t corrected_ = 0;
};
