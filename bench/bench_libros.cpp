// morvak-bench-libros [LINEAS ...] [--rondas N] [--dir CARPETA]
// An IVA purchase book of 24 columns (two levels of group headers; a line in three with a second
// rate, one in ten an import, names of 20 to 60 letters) built in memory, then written as a workbook
// and as a printed book (PDF), atomically, into CARPETA (the system's temporary folder unless told):
// 10,000 and 100,000 lines unless told. Each count runs N times (3), each run in a fresh process so
// that its peak resident memory is its own; the best time of each step, the least processor time of
// a run and the highest peak. Then both files again as WriteBookFiles makes them, side by side.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "libros/BookDocument.h"
#include "libros/BookPdf.h"
#include "libros/BookWorkbook.h"

namespace fs = std::filesystem;

namespace {

// Every cell is computed from the line index i, with nothing random, so each round for the same
// count builds the same book. Amounts are whole hundredths held in integers. Rows, totals and
// summary all address columns by position, from 0 to 23.
BookDocument PurchaseBook(long lines) {
    BookDocument book;
    book.title = "Libro de Compras";
    book.companyName = "Distribuidora Morvak del Centro, C.A.";
    book.companyRif = "J-31234567-8";
    book.periodInWords = "Noviembre 2026";
    book.period = "202611";
    const auto text = BookColumnKind::kText, amount = BookColumnKind::kAmount, date = BookColumnKind::kDate;
    const std::vector<std::string> national = {"Compras nacionales"}, imports = {"Importaciones"};
    // Takes the group path by value, so national and imports stay unchanged and each call yields
    // its own copy with one more level, such as "Compras nacionales" then "General 16 %".
    auto in = [](std::vector<std::string> outer, std::string inner) {
        outer.push_back(std::move(inner));
        return outer;
    };
    // The order here is a contract with the numbers used below: the summed amounts are columns 9
    // to 19, the withholding data 19 to 22. Inserting or moving a column means renumbering
    // row[...], totals[...] and the loops over c.
    book.columns = {
        {"Nº", {}, BookColumnKind::kWhole, 5},
        {"Fecha", {}, date, 9},
        {"RIF", {}, text, 11},
        {"Nombre o razón social", {}, text, 24},
        {"Tipo", {}, text, 4},
        {"Factura", {}, text, 9},
        {"Control", {}, text, 9},
        {"Afectado", {}, text, 8},
        {"Planilla", {}, text, 9},
        {"Total", {}, amount, 11},
        {"Exento", {}, amount, 10},
        {"Base", in(national, "General 16 %"), amount, 11},
        {"Crédito", in(national, "General 16 %"), amount, 10},
        {"Base", in(national, "Reducida 8 %"), amount, 11},
        {"Crédito", in(national, "Reducida 8 %"), amount, 10},
        {"Base", in(national, "Adicional 31 %"), amount, 11},
        {"Crédito", in(national, "Adicional 31 %"), amount, 10},
        {"Base", in(imports, "General 16 %"), amount, 11},
        {"Crédito", in(imports, "General 16 %"), amount, 10},
        {"IVA retenido", {}, amount, 10},
        {"% ret.", {}, BookColumnKind::kPercent, 5},
        {"Comprobante", {}, text, 13},
        {"Fecha comp.", {}, date, 9},
        {"Transacción", {}, text, 7},
    };
    static const char* const kNames[] = {
        "Ferretería El Tornillo", "Suministros Industriales Los Andes, C.A.", "José Gregorio Hernández Pérez",
        "Compañía Anónima de Transporte y Logística del Occidente Venezolano"};
    book.ReserveRows(static_cast<std::size_t>(lines));
    // Indexed by column number, so its size must match the column count; only entries 9 to 19 are
    // ever added to.
    Hundredths totals[24] = {};
    for (long i = 0; i < lines; ++i) {
        std::vector<BookCell> row(book.columns.size());
        const bool import = i % 10 == 9;
        // Bases run from 100.00 to 50,099.99, and division drops fractions of a cent. For i = 1
        // the base is 17919 and the tax 286704 / 100 = 2867. For i = 0 the base is 10000, the tax
        // 1600, the second base 2500 and its tax 200, so the total is 14300.
        const Hundredths base = 10000 + (i * 7919) % 5000000, tax = base * 16 / 100;
        const Hundredths second = i % 3 == 0 ? base / 4 : 0, second_tax = second * 8 / 100;
        // Spreads the lines in date order over days 1 to 28: with 10,000 lines the last, i = 9999,
        // gives 1 + 279972 / 10000 = 28.
        const int day = static_cast<int>(1 + i * 28 / std::max(lines, 1L));
        char rif[40], number[40];
        // The middle number stays between 10000000 and 18999999, always eight digits. The last
        // digit is simply i % 10, not worked out from the others.
        std::snprintf(rif, sizeof rif, "%c-%08ld-%ld", i % 4 ? 'J' : 'V', 10000000 + (i * 37) % 9000000,
                      i % 10);
        row[0] = BookCell::Number(i + 1);
        row[1] = BookCell::Date({2026, 11, day});
        if (!import) row[2] = BookCell::Text(rif);
        row[3] = BookCell::Text(kNames[i % 4]);
        row[4] = BookCell::Text("01");
        std::snprintf(number, sizeof number, "%08ld", 100000 + i);
        row[5] = BookCell::Text(number);
        if (!import) row[6] = BookCell::Text(std::string("00-") + number);
        if (import) row[8] = BookCell::Text(std::string("P-") + number);
        row[9] = BookCell::Number(base + tax + second + second_tax);
        row[import ? 17 : 11] = BookCell::Number(base);
        row[import ? 18 : 12] = BookCell::Number(tax);
        // Zero means the line has no second rate; its two cells then stay unset instead of showing
        // 0.
        if (second) {
            row[13] = BookCell::Number(second);
            row[14] = BookCell::Number(second_tax);
        }
        if (!import) {
            // The withheld amount is 75 % of the first rate's tax, and 7500 is that 75 in
            // hundredths: a tax of 1600 gives 1200.
            row[19] = BookCell::Number(tax * 75 / 100);
            row[20] = BookCell::Number(7500);
            std::snprintf(number, sizeof number, "20261100%06ld", i);
            row[21] = BookCell::Text(number);
            row[22] = BookCell::Date({2026, 11, day});
        }
        row[23] = BookCell::Text("01-REG");
        // Adds up only cells that hold a number, passing over the unset ones. It has to come
        // before AddRow, which is handed the row by move.
        for (std::size_t c = 9; c < 20; ++c)
            if (row[c].holds() == BookCell::Holds::kNumber) totals[c] += row[c].number();
        book.AddRow(std::move(row));
    }
    book.totals.resize(book.columns.size());
    book.totals[3] = BookCell::Text("Totales del período");
    // Columns no line fills, such as 15 and 16, get a total of zero rather than an unset cell.
    for (std::size_t c = 9; c < 20; ++c) book.totals[c] = BookCell::Number(totals[c]);
    // Reads the same sums as the totals row, so both agree. The last line has no base, only the
    // credits of columns 12, 14 and 18 together.
    book.summary = {
        {"Resumen del período",
         {"Base imponible", "Crédito fiscal"},
         {{"Compras nacionales, alícuota general 16 %", {totals[11], totals[12]}},
          {"Compras nacionales, alícuota reducida 8 %", {totals[13], totals[14]}},
          {"Importaciones, alícuota general 16 %", {totals[17], totals[18]}},
          {"Total de créditos fiscales", {std::nullopt, totals[12] + totals[14] + totals[18]}, true}}}};
    book.signatureCaption = "Firma del contribuyente o de su representante legal";
    return book;
}

double Since(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// This process's processor time so far, user and system: on a machine others share, the wall
// clock also counts their work.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Travels from child to parent through a pipe as raw bytes, so it must hold plain values only: a
// string or vector would arrive as a pointer into another process. The order of the fields also
// matters to the positional initializer in main.
struct Run {
    double build = 0, workbook = 0, pdf = 0, both = 0, cpu = 0, peak_mb = 0;
    long long workbook_bytes = 0, pdf_bytes = 0;
};

// One run in this process, its figures written to fd.
void RunOnce(long lines, const fs::path& folder, int fd) {
    Run run;
    const double cpu = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    const BookDocument book = PurchaseBook(lines);
    run.build = Since(start);
    const fs::path workbook = folder / "LIBRO_COMPRAS_J312345678_202611.xlsx";
    const fs::path pdf = folder / "LIBRO_COMPRAS_J312345678_202611.pdf";
    start = std::chrono::steady_clock::now();
    WriteBookWorkbook(book, workbook.string());
    run.workbook = Since(start);
    start = std::chrono::steady_clock::now();
    WriteBookPdf(book, pdf.string());
    run.pdf = Since(start);
    // Taken before WriteBookFiles, so the processor time covers building the book and the two
    // separate writes, not the joint one.
    run.cpu = CpuSeconds() - cpu;
    start = std::chrono::steady_clock::now();
    // Other file names keep the two files written above intact; their sizes are read below.
    WriteBookFiles(book, (folder / "ambos.xlsx").string(), (folder / "ambos.pdf").string());
    run.both = Since(start);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. The figure is the peak of the whole process, the joint
    // write included.
    run.peak_mb = usage.ru_maxrss / 1024.0;
    run.workbook_bytes = static_cast<long long>(fs::file_size(workbook));
    run.pdf_bytes = static_cast<long long>(fs::file_size(pdf));
    // Run is far smaller than a pipe's buffer, so this does not wait for the parent to read.
    if (write(fd, &run, sizeof run) != static_cast<ssize_t>(sizeof run)) std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    int rounds = 3;
    fs::path folder = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rondas" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, so such a value, like zero or a negative
            // one, means one round.
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--dir" && i + 1 < argc) {
            folder = argv[++i];
        } else {
            counts.push_back(std::atol(arg.c_str()));
        }
    }
    if (counts.empty()) counts = {10000, 100000};
    // The process id keeps simultaneous runs apart, and the subfolder lets the final cleanup
    // delete everything without touching the rest of the folder given with --dir.
    folder /= "morvak-bench-libros-" + std::to_string(getpid());
    fs::create_directories(folder);

    std::printf("%9s %8s %9s %8s %8s %8s %8s %8s %9s %9s\n", "líneas", "armar s", "xlsx s", "pdf s",
                "total s", "ambos s", "CPU s", "pico MB", "xlsx MB", "pdf MB");
    for (const long lines : counts) {
        // Times start high so that the first run replaces them through min; the peak starts at 0
        // because it is kept through max.
        Run best{1e9, 1e9, 1e9, 1e9, 1e9, 0, 0, 0};
        // The least sum of a single run, not the sum of the best steps: runs of 1+2+3 and 2+1+4
        // give 6, while their best steps would add up to 5.
        double best_total = 1e9;
        for (int round = 0; round < rounds; ++round) {
            int pipe_fds[2];
            if (pipe(pipe_fds) != 0) return 1;
            const pid_t pid = fork();
            if (pid == 0) {
                close(pipe_fds[0]);
                // An exception must end the child here; otherwise it would leave the parent's loop
                // running in a second process.
                try {
                    RunOnce(lines, folder, pipe_fds[1]);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    std::_Exit(1);
                }
                // _Exit skips flushing stdio. The child inherits a copy of the table header if
                // that is still buffered, as when output goes to a file, and a normal exit would
                // print it again.
                std::_Exit(0);
            }
            // The parent must drop its own write end, or read would wait forever for a child that
            // died without writing. With it closed, read returns 0 and the run counts as failed.
            close(pipe_fds[1]);
            Run run;
            const bool got = read(pipe_fds[0], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
            close(pipe_fds[0]);
            int status = 0;
            waitpid(pid, &status, 0);
            // Both checks count: full figures from a child that then ended badly are refused too.
            if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "la corrida de %ld líneas falló\n", lines);
                return 1;
            }
            best.build = std::min(best.build, run.build);
            best.workbook = std::min(best.workbook, run.workbook);
            best.pdf = std::min(best.pdf, run.pdf);
            best.cpu = std::min(best.cpu, run.cpu);
            best.both = std::min(best.both, run.both);
            best.peak_mb = std::max(best.peak_mb, run.peak_mb);
            // Sizes are taken from the latest run rather than compared, since every round writes
            // the same book.
            best.workbook_bytes = run.workbook_bytes;
            best.pdf_bytes = run.pdf_bytes;
            best_total = std::min(best_total, run.build + run.workbook + run.pdf);
        }
        std::printf("%9ld %8.2f %9.2f %8.2f %8.2f %8.2f %8.2f %8.0f %9.1f %9.1f\n", lines, best.build,
                    best.workbook, best.pdf, best_total, best.both, best.cpu, best.peak_mb,
                    best.workbook_bytes / 1e6, best.pdf_bytes / 1e6);
        // Shows each count as soon as it is done and leaves nothing buffered for the next fork to
        // copy.
        std::fflush(stdout);
    }
    fs::remove_all(folder);
    return 0;
}
