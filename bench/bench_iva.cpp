// morvak-bench-iva [LINEAS ...]: a fortnight of IVA withholdings reviewed and written, in one
// process, on generated lines (100,000 unless told): the sheet's text pasted into a table, the
// review (ReviewIva), and the TXT file written atomically (flushed to disk, renamed into place), as
// the window's "Generar archivo TXT" does after a clean review. Each step is the best of 5 runs, the
// whole the median; each run is followed by a durable copy of the TXT it wrote (bench/DurableFloor.h:
// written, flushed, renamed, the folder flushed), whose median is the floor the whole is set against.
// Every fifth line carries a finding (a comma in its base, a withheld amount a cent off, a RIF with
// hyphens), so the review's slow paths are taken too; documents of two rates share their total.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/DurableFloor.h"
#include "files/AtomicFile.h"
#include "iva/IvaFile.h"
#include "iva/IvaReview.h"
#include "tabla/WithholdingsTable.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Lines for the second fortnight of November 2026; one invoice in three has a second rate.
std::string Sheet(long lines) {
    std::string text =
        "FechaDocumento\tTipoDocumento\tRifProveedor\tNombreProveedor\tNumeroDocumento\tNumeroControl\t"
        "MontoTotal\tBaseImponible\tMontoExento\tAlicuota\tPorcentajeRetencion\tIvaRetenido\t"
        "DocumentoAfectado\tNumeroComprobante\r\n";
    static const char* const kRifs[] = {"V114702834", "J308554839", "J300000010", "J-30855483-9"};
    char line[512];
    for (long i = 0; i < lines;) {
        const long document = i;
        const int supplier = static_cast<int>(document % 1000);
        const long base_cents = 10000 + (document * 7919) % 5000000;
        const bool two_rates = document % 3 == 0 && i + 1 < lines;
        const long second_cents = 5000 + (document * 104729) % 200000;
        const long tax = (base_cents * 16 + 50) / 100, second_tax = (second_cents * 8 + 50) / 100;
        const long total = base_cents + tax + (two_rates ? second_cents + second_tax : 0);
        for (int part = 0; part < (two_rates ? 2 : 1) && i < lines; ++part, ++i) {
            const long base = part == 0 ? base_cents : second_cents;
            const int rate = part == 0 ? 16 : 8;
            long withheld = (base * rate * 75 + 5000) / 10000;
            const bool faulty = i % 5 == 4;
            if (faulty && i % 3 == 0) ++withheld;  // a cent off
            const char* rif = faulty && i % 3 == 1 ? kRifs[3] : kRifs[supplier % 3];
            char base_text[32];
            if (faulty && i % 3 == 2) {
                std::snprintf(base_text, sizeof base_text, "%ld,%02ld", base / 100, base % 100);
            } else {
                std::snprintf(base_text, sizeof base_text, "%ld.%02ld", base / 100, base % 100);
            }
            std::snprintf(line, sizeof line,
                          "%02ld/11/2026\t01\t%s\tProveedor %d\tF-%ld\t00-%06ld\t%ld.%02ld\t%s\t0\t%d\t75\t"
                          "%ld.%02ld\t0\t202611%08d\r\n",
                          16 + document % 15, rif, supplier, document, document % 1000000, total / 100,
                          total % 100, base_text, rate, withheld / 100, withheld % 100, supplier + 1);
            text += line;
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atol(argv[i]));
    if (counts.empty()) counts = {100000};
    char folder[] = "/tmp/morvak-bench-iva-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string output = std::string(folder) + "/RETENCIONES_IVA.TXT";
    const IvaTexts texts{"J308554839", "2026", "11", 2};
    std::printf("%8s %9s %9s %9s %9s %9s %7s %9s %10s %11s\n", "líneas", "pegar s", "revisar s", "escribir",
                "total s", "copia s", "x copia", "rev/escr", "hallazgos", "bytes");
    for (const long lines : counts) {
        const std::string sheet = Sheet(lines);
        double paste = 1e30, review = 1e30, write = 1e30;
        std::vector<double> totals, copies;
        std::size_t findings = 0, bytes = 0;
        for (int run = 0; run < 5; ++run) {
            ::sync();
            const auto start = std::chrono::steady_clock::now();
            WithholdingsTable table;
            table.PasteText(sheet);
            const auto pasted = std::chrono::steady_clock::now();
            const IvaReview found = ReviewIva(table, texts);
            const auto reviewed = std::chrono::steady_clock::now();
            WriteFileAtomically(output, [&](ByteSink& sink) { WriteIvaFile(table, texts, sink); });
            const auto written = std::chrono::steady_clock::now();
            paste = std::min(paste, std::chrono::duration<double>(pasted - start).count());
            review = std::min(review, std::chrono::duration<double>(reviewed - pasted).count());
            write = std::min(write, std::chrono::duration<double>(written - reviewed).count());
            totals.push_back(Seconds(start));
            findings = found.Count();
            auto file = ReadWholeFile(output);
            bytes = file ? file->size() : 0;
            std::remove(output.c_str());
            ::sync();
            copies.push_back(DurableFloor({{"COPIA.TXT", file.value_or("")}}, folder));
            std::remove((std::string(folder) + "/COPIA.TXT").c_str());
        }
        const double total = Median(totals), copy = Median(copies);
        std::printf("%8ld %9.3f %9.3f %9.3f %9.3f %9.3f %7.2f %9.2f %10zu %11zu\n", lines, paste, review,
                    write, total, copy, total / copy, review / write, findings, bytes);
    }
    rmdir(folder);
    return 0;
}
