// morvak-bench-import [--dir CARPETA] [--sin-pandas]
// Opening files against pasting, side by side in one run: a 100 thousand-row .xlsx (made from the
// generated rows by scripts/make-import-fixtures --bench, typed cells and shared texts as a
// spreadsheet saves them), the same rows through pandas' read_excel, and a million rows as the paste
// takes them and as .csv and .txt files. Each measure runs in a child process of its own: the best
// time of 3 runs and the child's peak resident memory (ru_maxrss).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "bench/ChildRuns.h"
#include "bench/WithholdingRows.h"
#include "files/AtomicFile.h"
#include "importar/OpenFile.h"
#include "tabla/InputText.h"

namespace {

// As the program reads a file: one allocation of its size, no copy.
std::string ReadAll(const std::string& path) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
        std::fprintf(stderr, "no se pudo leer %s\n", path.c_str());
        std::exit(1);
    }
    return std::move(*bytes);
}

// Runs work in a child process, 3 times; work returns the number of rows it read, checked against rows.
ChildRuns InChild(const std::function<long()>& work, long rows) {
    ChildRuns best;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            long got = -1;
            try {
                got = work();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
            _exit(got == rows ? 0 : 1);
        }
        best.Wait(pid, start, "la medida falló (filas distintas de " + std::to_string(rows) + ")");
    }
    return best;
}

long Opened(const std::string& path, FileFormat format) {
    return ReadWithholdings(ReadAll(path), format, "", path).table.RowCount() - 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = std::filesystem::temp_directory_path() / "morvak-bench-import";
    bool with_pandas = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (arg == "--sin-pandas") {
            with_pandas = false;
        } else {
            std::fprintf(stderr, "uso: morvak-bench-import [--dir CARPETA] [--sin-pandas]\n");
            return 2;
        }
    }
    std::filesystem::create_directories(dir);
    const std::string source = MORVAK_SOURCE_DIR;
    const long small = 100000, large = 1000000;
    const std::string txt_small = dir + "/filas100k.txt", xlsx = dir + "/filas100k.xlsx";
    const std::string txt_large = dir + "/filas1m.txt", csv_large = dir + "/filas1m.csv";
    WriteWithholdingRows(txt_small, small);
    WriteWithholdingRows(txt_large, large);
    {
        std::string text = ReadAll(txt_large);
        std::replace(text.begin(), text.end(), '\t', ';');
        std::ofstream(csv_large, std::ios::binary) << text;
    }
    if (!std::filesystem::exists(xlsx)) {
        const std::string make =
            "/usr/bin/python3 " + source + "/scripts/make-import-fixtures --bench " + txt_small + " " + xlsx;
        if (std::system(make.c_str()) != 0) return 1;
    }

    auto size_mb = [](const std::string& path) { return std::filesystem::file_size(path) / 1e6; };
    auto line = [&](const char* what, const std::string& path, const ChildRuns& m) {
        std::printf("%-34s %9.1f %8.3f %9.1f %8.1f\n", what, size_mb(path), m.seconds, m.peak_mb,
                    m.peak_mb / size_mb(path));
    };
    std::printf("%-34s %9s %8s %9s %8s\n", "", "archivo MB", "s", "pico MB", "pico/arch");
    line("xlsx 100 mil filas (programa)", xlsx,
         InChild([&] { return Opened(xlsx, FileFormat::Xlsx); }, small));
    const std::string pandas =
        "/usr/bin/python3 -c \"import pandas, sys; t = pandas.read_excel(sys.argv[1], "
        "dtype=str); sys.exit(0 if len(t) == " +
        std::to_string(small) + " else 1)\" " + xlsx;
    if (with_pandas) {
        line("xlsx 100 mil filas (pandas)", xlsx,
             InChild([&] { return std::system(pandas.c_str()) == 0 ? small : -1; }, small));
    }
    line("pegar 1 millón de filas (texto)", txt_large,
         InChild(
             [&] {
                 WithholdingsTable table;
                 table.PasteText(DecodeInputText(ReadAll(txt_large)));
                 return static_cast<long>(table.RowCount() - 1);
             },
             large));
    line("csv 1 millón de filas (';')", csv_large,
         InChild([&] { return Opened(csv_large, FileFormat::Csv); }, large));
    line("txt 1 millón de filas", txt_large,
         InChild([&] { return Opened(txt_large, FileFormat::Text); }, large));
    return 0;
}
