// morvak-bench-comprobantes [FILAS BENEFICIARIOS] [--dir CARPETA]
// The month's certificates against the relation export of the same rows, in one process: 10,000
// withholdings of 1,000 beneficiaries unless told. For each, the best of 5 runs: the relation file
// written atomically; then the certificates as both programs make them (read the rows, compute the
// sustraendos, learn the names, number them in the log, one PDF per beneficiary and the printing PDF,
// written atomically as one AtomicFileBatch, flushed to disk a group at a time); the same PDFs each
// written alone and flushed before the next (as before the batch); and drawn into memory only.
// Prints times, the PDFs' sizes and the peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
    long rows = 10000, beneficiaries = 1000;
    std::string dir;
    std::vector<long> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else {
            numbers.push_back(std::atol(argv[i]));
        }
    }
    if (numbers.size() >= 1) rows = numbers[0];
    if (numbers.size() >= 2) beneficiaries = numbers[1];
    if (dir.empty()) {
        char pattern[] = "/tmp/morvak-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        dir = pattern;
    }
    WithholdingsTable table;
    table.PasteText(MonthRows(rows, beneficiaries));
    const double idle_mb = PeakMb();

    double relation_s = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        WriteFileAtomically(dir + "/relacion.xml",
                            [&](ByteSink& sink) { WriteRelation(table, "J308554839", "2026", "11", sink); });
        relation_s = std::min(relation_s, Seconds(start));
    }
    const double relation_mb = fs::file_size(dir + "/relacion.xml") / 1e6;

    double certificates_s = 1e9;
    std::size_t made = 0;
    for (int run = 0; run < 5; ++run) {
        fs::remove_all(dir + "/salida");
        fs::create_directory(dir + "/salida");
        fs::remove(dir + "/" + std::string(kCertificateLogFileName));
        fs::remove(dir + "/" + std::string(kBeneficiariesFileName));
        ::sync();
        CertificateJob job;
        job.lists_folder = dir + "/";
        job.folder = dir + "/salida";
        job.agent = {"Distribuidora Morvak, C.A.", "J308554839", "Av. Urdaneta, Caracas", "0212-5551234"};
        job.year = "2026";
        job.month = "11";
        job.issued = "01/12/2026";
        const auto start = std::chrono::steady_clock::now();
        CertificateBatch batch(table, job);
        batch.Plan();
        batch.Write();
        certificates_s = std::min(certificates_s, Seconds(start));
        made = batch.Certificates().size();
    }
    // The same PDFs each written alone, flushed to disk before the next one is begun: how both programs
    // wrote them before AtomicFileBatch, for the comparison in one run.
    double one_by_one_s = 1e9;
    {
        CertificateJob job;
        job.lists_folder = dir + "/";
        job.folder = dir + "/salida";
        job.agent = {"Distribuidora Morvak, C.A.", "J308554839", "Av. Urdaneta, Caracas", "0212-5551234"};
        job.year = "2026";
        job.month = "11";
        job.issued = "01/12/2026";
        CertificateBatch batch(table, job);
        batch.Plan();
        for (int run = 0; run < 3; ++run) {
            fs::remove_all(dir + "/salida");
            fs::create_directory(dir + "/salida");
            ::sync();
            const auto start = std::chrono::steady_clock::now();
            std::vector<const Certificate*> all;
            for (std::size_t i = 0; i < batch.Certificates().size(); ++i) {
                const Certificate& c = batch.Certificates()[i];
                all.push_back(&c);
                WriteFileAtomically(batch.Paths()[i],
                                    [&](ByteSink& sink) { WriteCertificatesPdf({&c}, job.created, sink); });
            }
            WriteFileAtomically(batch.Paths().back(),
                                [&](ByteSink& sink) { WriteCertificatesPdf(all, job.created, sink); });
            one_by_one_s = std::min(one_by_one_s, Seconds(start));
        }
    }
    // The same PDFs drawn into memory: what the certificates cost without writing and flushing files.
    double drawing_s = 1e9;
    {
        CertificateJob job;
        job.lists_folder = dir + "/";
        job.folder = dir + "/salida";
        job.agent = {"Distribuidora Morvak, C.A.", "J308554839", "Av. Urdaneta, Caracas", "0212-5551234"};
        job.year = "2026";
        job.month = "11";
        job.issued = "01/12/2026";
        CertificateBatch batch(table, job);
        batch.Plan();
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            std::vector<const Certificate*> all;
            for (const Certificate& c : batch.Certificates()) {
                StringSink one;
                WriteCertificatesPdf({&c}, PdfCreated{}, one);
                all.push_back(&c);
            }
            StringSink printing;
            WriteCertificatesPdf(all, PdfCreated{}, printing);
            drawing_s = std::min(drawing_s, Seconds(start));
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
    std::printf("%8s %6s %11s %8s %12s %11s %10s %8s %10s %10s %10s %8s %8s\n", "filas", "benef.",
                "relación s", "XML MB", "comprob. s", "uno a uno s", "dibujo s", "PDFs", "PDFs MB",
                "mayor KB", "impr. MB", "base MB", "pico MB");
    std::printf("%8ld %6ld %11.3f %8.1f %12.3f %11.3f %10.3f %8zu %10.1f %10.1f %10.1f %8.1f %8.1f\n", rows,
                beneficiaries, relation_s, relation_mb, certificates_s, one_by_one_s, drawing_s, made, pdf_mb,
                largest_kb, printing_mb, idle_mb, PeakMb());
    if (numbers.empty()) fs::remove_all(dir);
    return 0;
}
