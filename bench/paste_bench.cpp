// The paste alone, a million rows of 7 columns held in memory: the text as Windows copies it (CR LF),
// as Linux spreadsheets copy it (LF alone), and with a first column left empty in every row (a
// selection begun one column too far left), and with a quoted cell in every row. Only PasteText is
// timed, not the copy of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/WithholdingRows.h"
#include "tabla/WithholdingsTable.h"

namespace {

constexpr long kRows = 1000000;

// The generator's rows, with each CR LF written as `end` and `lead` put in front of every line.
std::string Rows(const std::string& end, const std::string& lead) {
    std::string crlf = WithholdingRows::kHeader;
    WithholdingRows generator;
    for (long i = 0; i < kRows; ++i) generator.AppendRow(crlf);
    std::string text;
    text.reserve(crlf.size() + (lead.size() + end.size()) * (kRows + 1));
    text += lead;
    for (std::size_t i = 0; i < crlf.size(); ++i) {
        if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') {
            text += end;
            ++i;
            if (i + 1 < crlf.size()) text += lead;
        } else {
            text += crlf[i];
        }
    }
    return text;
}

void Paste(benchmark::State& state, const std::string& end, const std::string& lead) {
    const std::string text = Rows(end, lead);
    WithholdingsTable table;
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = text;
        state.ResumeTiming();
        table.PasteText(std::move(copy));
        benchmark::DoNotOptimize(table.RowCount());
    }
    // Said, not assumed: a text that gave other rows would time something else.
    if (table.RowCount() != kRows + 1 || table.ColCount() != 7) {
        state.SkipWithError(("the text gave " + std::to_string(table.RowCount()) + " rows of " +
                             std::to_string(table.ColCount()) + " columns")
                                .c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK_CAPTURE(Paste, crlf, std::string("\r\n"), std::string())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paste, lf, std::string("\n"), std::string())->Unit(benchmark::kMillisecond);
// Every row's invoice cell quoted by the spreadsheet, as for a cell that holds a line end: the
// paste then takes its slower reading, which knows quotes.
void PasteQuoted(benchmark::State& state) {
    std::string text = Rows("\r\n", std::string());
    std::string quoted;
    quoted.reserve(text.size() + text.size() / 8);
    std::size_t column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (column == 1 && (i == 0 || text[i - 1] == '\t')) quoted += "\"F\nX";
        if (text[i] == '\t' && column == 1) quoted += '"';
        quoted += text[i];
        if (text[i] == '\t') ++column;
        if (text[i] == '\n') column = 0;
    }
    WithholdingsTable table;
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = quoted;
        state.ResumeTiming();
        table.PasteText(std::move(copy));
        benchmark::DoNotOptimize(table.RowCount());
    }
    if (table.RowCount() != kRows + 1 || table.ColCount() != 7) {
        state.SkipWithError(("the text gave " + std::to_string(table.RowCount()) + " rows of " +
                             std::to_string(table.ColCount()) + " columns")
                                .c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * quoted.size()));
}

BENCHMARK_CAPTURE(Paste, crlf_empty_first_column, std::string("\r\n"), std::string("\t"))
    ->Unit(benchmark::kMillisecond);

BENCHMARK(PasteQuoted)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
