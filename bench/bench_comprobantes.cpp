// morvak-bench-comprobantes [FILAS BENEFICIARIOS] [--rondas N] [--memoria] [--dir CARPETA]
// The month's certificates against the relation export of the same rows and against the durable-write
// floor of their own bytes, in one process: 10,000 withholdings of 1,000 beneficiaries unless told.
// The relation file written atomically, best of 5. Then N rounds (5 unless told), each the batch as
// both programs make it (read the rows, compute the sustraendos, learn the names, number them in the
// log, one PDF per beneficiary drawn on every core and written as one AtomicFileBatch, the printing
// PDF joined from them) followed by the floor of the same PDFs' bytes (bench/DurableFloor.h); the
// medians of both, so that a load that comes and goes weighs on both alike. Then the same PDFs drawn
// into memory one after another, on one thread. --memoria makes one batch only and prints its peak
// resident memory, and the peak before the first PDF (the month read, named and numbered): the PDFs
// must add nothing that grows with the beneficiaries.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/DurableFloor.h"
#include "comprobantes/CertificateBatch.h"
#include "files/AtomicFile.h"
#include "retenciones/RelationFile.h"

namespace fs = std::filesystem;

namespace {

// Rows of one month: beneficiaries in turn, codes with and without sustraendo, a name column.
std::string MonthRows(long rows, long beneficiaries) {
    static constexpr const char* kCodes[] = {"001", "002", "025", "053", "055", "071"};
    static constexpr const char* kRates[] = {"3", "3", "3", "1", "2", "1"};
    std::string text =
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\tNombreRetenido\tDireccionRetenido\r\n";
    char row[256];
    for (long i = 0; i < rows; ++i) {
        const long b = i % beneficiaries;
        const int c = static_cast<int>((i / beneficiaries) % 6);
        const int n =
            std::snprintf(row, sizeof row,
                          "%c%09ld\t%ld\t%08ld\t%02ld/11/2026\t%s\t%ld.%02ld\t%s\tProveedor %ld, C.A.\t"
                          "Av. %ld, Caracas\r\n",
                          b % 3 ? 'J' : 'V', 100000000 + b, 5000 + i, 7000 + i, 1 + i % 28, kCodes[c],
                          1000 + (i * 7919) % 500000, i % 100, kRates[c], b, b);
        text.append(row, static_cast<std::size_t>(n));
    }
    return text;
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

CertificateJob Job(const std::string& dir) {
    CertificateJob job;
    job.lists_folder = dir + "/";
    job.folder = dir + "/salida";
    job.agent = {"Distribuidora Morvak, C.A.", "J308554839", "Av. Urdaneta, Caracas", "0212-5551234"};
    job.year = "2026";
    job.month = "11";
    job.issued = "01/12/2026";
    return job;
}

// A fresh output folder and no lists: every run numbers and writes the same files.
void Clear(const std::string& dir) {
    fs::remove_all(dir + "/salida");
    fs::create_directory(dir + "/salida");
    fs::remove(dir + "/" + std::string(kCertificateLogFileName));
    fs::remove(dir + "/" + std::string(kBeneficiariesFileName));
    ::sync();
}

// planned_mb: the peak once the month is read, named and numbered, before a PDF is drawn.
double Batch(const WithholdingsTable& table, const std::string& dir, std::size_t& made,
             double* planned_mb = nullptr) {
    Clear(dir);
    const auto start = std::chrono::steady_clock::now();
    CertificateBatch batch(table, Job(dir));
    batch.Plan();
    if (planned_mb) *planned_mb = PeakMb();
    batch.Write();
    made = batch.Certificates().size();
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    long rows = 10000, beneficiaries = 1000;
    int rounds = 5;
    bool memory_only = false;
    std::string dir;
    std::vector<long> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (arg == "--rondas" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--memoria") {
            memory_only = true;
        } else {
            numbers.push_back(std::atol(argv[i]));
        }
    }
    if (numbers.size() >= 1) rows = numbers[0];
    if (numbers.size() >= 2) beneficiaries = numbers[1];
    const bool own_dir = dir.empty();
    if (own_dir) {
        char pattern[] = "/tmp/morvak-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        dir = pattern;
    }
    WithholdingsTable table;
    table.PasteText(MonthRows(rows, beneficiaries));
    const double idle_mb = PeakMb();

    std::size_t made = 0;
    if (memory_only) {
        double planned_mb = 0;
        const double seconds = Batch(table, dir, made, &planned_mb);
        double printing_mb = 0;
        for (const auto& e : fs::directory_iterator(dir + "/salida"))
            if (e.path().filename().string().starts_with("COMPROBANTES_"))
                printing_mb = static_cast<double>(e.file_size()) / 1e6;
        std::printf("%8s %7s %12s %8s %10s %8s %8s %8s\n", "filas", "benef.", "comprob. s", "PDFs",
                    "impr. MB", "base MB", "plan MB", "pico MB");
        std::printf("%8ld %7ld %12.3f %8zu %10.1f %8.1f %8.1f %8.1f\n", rows, beneficiaries, seconds, made,
                    printing_mb, idle_mb, planned_mb, PeakMb());
        if (own_dir) fs::remove_all(dir);
        return 0;
    }

    double relation_s = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        WriteFileAtomically(dir + "/relacion.xml",
                            [&](ByteSink& sink) { WriteRelation(table, "J308554839", "2026", "11", sink); });
        relation_s = std::min(relation_s, Seconds(start));
    }
    const double relation_mb = fs::file_size(dir + "/relacion.xml") / 1e6;

    // The batch and the floor of its PDFs, one after the other in each round.
    std::vector<double> batch_s, floor_s;
    for (int round = 0; round < rounds; ++round) {
        batch_s.push_back(Batch(table, dir, made));
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::directory_iterator(dir + "/salida"))
            files.emplace_back(e.path().filename().string(), *ReadWholeFile(e.path().string()));
        fs::remove_all(dir + "/piso");
        fs::create_directory(dir + "/piso");
        ::sync();
        const double floor = DurableFloor(files, dir + "/piso");
        if (floor < 0) {
            std::fprintf(stderr, "no se pudo medir el piso en %s/piso\n", dir.c_str());
            return 1;
        }
        floor_s.push_back(floor);
    }
    // The same PDFs drawn into memory on one thread: what drawing costs without the files.
    std::vector<double> drawing_s;
    {
        CertificateBatch batch(table, Job(dir));
        batch.Plan();
        for (int run = 0; run < rounds; ++run) {
            const auto start = std::chrono::steady_clock::now();
            for (const Certificate& c : batch.Certificates()) {
                StringSink one;
                WriteCertificatesPdf({&c}, PdfCreated{}, one);
            }
            drawing_s.push_back(Seconds(start));
        }
    }
    double pdf_mb = 0, largest_kb = 0, printing_mb = 0;
    for (const auto& e : fs::directory_iterator(dir + "/salida")) {
        const double size = static_cast<double>(e.file_size());
        if (e.path().filename().string().starts_with("COMPROBANTES_")) {
            printing_mb = size / 1e6;
        } else {
            pdf_mb += size / 1e6;
            largest_kb = std::max(largest_kb, size / 1024);
        }
    }
    const double batch_median = Median(batch_s), floor_median = Median(floor_s);
    std::printf("%8s %6s %11s %8s %12s %8s %7s %10s %8s %10s %10s %10s %8s %8s\n", "filas", "benef.",
                "relación s", "XML MB", "comprob. s", "piso s", "x piso", "dibujo s", "PDFs", "PDFs MB",
                "mayor KB", "impr. MB", "base MB", "pico MB");
    std::printf("%8ld %6ld %11.3f %8.1f %12.3f %8.3f %7.2f %10.3f %8zu %10.1f %10.1f %10.1f %8.1f %8.1f\n",
                rows, beneficiaries, relation_s, relation_mb, batch_median, floor_median,
                batch_median / floor_median, Median(drawing_s), made, pdf_mb, largest_kb, printing_mb,
                idle_mb, PeakMb());
    std::printf("rondas (comprob. s / piso s):");
    for (std::size_t r = 0; r < batch_s.size(); ++r) std::printf(" %.3f/%.3f", batch_s[r], floor_s[r]);
    std::printf("\n");
    if (own_dir) fs::remove_all(dir);
    return 0;
}
