// morvak-bench-review [FILAS ...]: the review before export against the export itself, in one process
// and one run, on generated rows of 7 columns (1 million unless told). The export is what the command
// line does: read the input file, decode it, paste it, validate it and write the XML file atomically
// (flushed to disk, renamed into place). The review is ReviewRelation over the same table. Then the
// two as the command line runs them without options: the review on a second thread while the file
// is written (`a la par`), against the write alone (`escribir`, part of the export); `+ %par` is
// what the review then adds, as a share of the whole export. Each is
// the best of 5 runs, taken in turns so that a busy machine weighs on both alike. The generator's
// rows all carry findings (a control number with its series prefix, most RIF check digits, dates
// outside the period), so every row costs the review its slow path: the worst case, not the usual.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <string>
#include <vector>

#include "bench/WithholdingRows.h"
#include "files/AtomicFile.h"
#include "retenciones/RelationFile.h"
#include "retenciones/Review.h"
#include "tabla/InputText.h"
#include "tabla/WithholdingsTable.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double CpuSince(std::clock_t since) { return static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atol(argv[i]));
    if (counts.empty()) counts = {1000000};
    char folder[] = "/tmp/morvak-bench-review-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string input = std::string(folder) + "/entrada.txt",
                      output = std::string(folder) + "/salida.xml";
    std::printf("%8s %9s %9s %7s %9s %9s %7s %9s %9s %7s %10s %10s\n", "filas", "export s", "revisar s",
                "+ %", "exp cpu", "rev cpu", "+ cpu%", "escribir", "a la par", "+ %par", "hallazgos",
                "elegir s");
    for (const long rows : counts) {
        if (!WriteWithholdingRows(input, rows)) return 1;
        double best_export = 1e30, best_review = 1e30, best_dialog_part = 1e30;
        double cpu_export = 1e30, cpu_review = 1e30;
        double best_write = 1e30, best_beside = 1e30, cpu_write = 1e30, cpu_beside = 1e30;
        std::size_t findings = 0;
        for (int run = 0; run < 5; ++run) {
            ::sync();
            auto start = std::chrono::steady_clock::now();
            std::clock_t cpu = std::clock();
            auto write_start = start;
            std::clock_t write_cpu = cpu;
            WithholdingsTable table;
            {
                auto bytes = ReadWholeFile(input);
                if (!bytes) return 1;
                table.PasteText(DecodeInputText(std::move(*bytes)));
                write_start = std::chrono::steady_clock::now();
                write_cpu = std::clock();
                WriteFileAtomically(
                    output, [&](ByteSink& sink) { WriteRelation(table, "J308554839", "2024", "05", sink); });
            }
            best_export = std::min(best_export, Seconds(start));
            cpu_export = std::min(cpu_export, CpuSince(cpu));
            best_write = std::min(best_write, Seconds(write_start));
            cpu_write = std::min(cpu_write, CpuSince(write_cpu));
            std::remove(output.c_str());

            // What the command line does without options: the review on a second thread while the
            // file is written, both over the same table.
            ::sync();
            start = std::chrono::steady_clock::now();
            cpu = std::clock();
            {
                auto reviewing = std::async(
                    std::launch::async, [&] { return ReviewRelation(table, "J308554839", "2024", "05"); });
                WriteFileAtomically(
                    output, [&](ByteSink& sink) { WriteRelation(table, "J308554839", "2024", "05", sink); });
                if (reviewing.get().Count() == 0) return 1;
            }
            best_beside = std::min(best_beside, Seconds(start));
            cpu_beside = std::min(cpu_beside, CpuSince(cpu));
            std::remove(output.c_str());

            start = std::chrono::steady_clock::now();
            cpu = std::clock();
            const Review review = ReviewRelation(table, "J308554839", "2024", "05");
            best_review = std::min(best_review, Seconds(start));
            cpu_review = std::min(cpu_review, CpuSince(cpu));
            findings = review.Count();

            // What the dialog does with the review before drawing: pick the first 1,000 (errors
            // first) and spell them out.
            start = std::chrono::steady_clock::now();
            std::size_t picked = 0, chars = 0;
            for (FindingKind kind : {FindingKind::kError, FindingKind::kAviso}) {
                for (std::size_t i = 0; i < review.Count() && picked < 1000; ++i) {
                    if (review.KindAt(i) != kind) continue;
                    chars += review.Describe(table, i).message.size();
                    ++picked;
                }
            }
            best_dialog_part = std::min(best_dialog_part, Seconds(start));
            if (chars == 0) return 1;
        }
        std::printf("%8ld %9.3f %9.3f %7.1f %9.3f %9.3f %7.1f %9.3f %9.3f %7.1f %10zu %10.4f\n", rows,
                    best_export, best_review, 100.0 * best_review / best_export, cpu_export, cpu_review,
                    100.0 * cpu_review / cpu_export, best_write, best_beside,
                    100.0 * (best_beside - best_write) / best_export, findings, best_dialog_part);
        std::fflush(stdout);
    }
    std::remove(input.c_str());
    rmdir(folder);
    return 0;
}
