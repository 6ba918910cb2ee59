// morvak-bench-retenciones [FILAS ...] [--dir CARPETA]
// Runs the command-line export (read, paste, validate, write atomically) on generated files of
// 10 thousand, 100 thousand and 1 million rows of 7 columns, and compares its time with copying the
// output file's bytes with cp (and with cp followed by a flush to disk, as the export does). Also
// times the export to /dev/null (no file, no flush). Prints throughput and the export's peak memory
// (the child's maxrss).
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ChildRuns.h"
#include "bench/WithholdingRows.h"

extern char** environ;

namespace {

// Starts argv[0] with the given arguments and waits; the best of `repeats` runs. `fresh` is removed
// before each run, so every run creates its file anew, as the first export of a month does.
ChildRuns Measure(const std::vector<std::string>& args, int repeats, const std::string& fresh) {
    ChildRuns best;
    for (int i = 0; i < repeats; ++i) {
        std::filesystem::remove(fresh);
        ::sync();  // start each run with no dirty pages of an earlier one to write back
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const auto start = std::chrono::steady_clock::now();
        // The review's lines on standard error are part of the work, but not for the terminal.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            std::fprintf(stderr, "no se pudo ejecutar %s\n", argv[0]);
            std::exit(1);
        }
        best.Wait(pid, start, std::string(argv[0]) + " terminó con error");
    }
    return best;
}

double SizeMb(const std::string& path) { return std::filesystem::file_size(path) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else {
            sizes.push_back(std::atol(argv[i]));
        }
    }
    if (sizes.empty()) sizes = {10000, 100000, 1000000};
    const bool own_dir = dir.empty();
    if (own_dir) {
        char pattern[] = "/tmp/morvak-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        dir = pattern;
    }
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';
    const std::string program = std::filesystem::path(self).parent_path() / "morvak-retenciones";

    std::printf("%8s %8s %8s %9s %9s %9s %8s %7s %8s %10s %8s %8s\n", "filas", "entr.MB", "sal.MB",
                "export s", "sal.MB/s", "a null s", "cp s", "x cp", "cp+sync", "x cp+sync", "pico MB",
                "meta MB");
    for (const long rows : sizes) {
        const std::string input = dir + "/entrada.txt", output = dir + "/salida.xml",
                          copy = dir + "/copia.xml";
        if (!WriteWithholdingRows(input, rows)) return 1;
        const int repeats = rows >= 1000000 ? 3 : 5;
        const ChildRuns exported =
            Measure({program, "--rif", "J123456789", "--mes", "05", "--ano", "2024", "-o", output, input},
                    repeats, output);
        const ChildRuns to_null =
            Measure({"/bin/sh", "-c", "exec \"$0\" --rif J123456789 --mes 05 --ano 2024 \"$1\" >/dev/null",
                     program, input},
                    repeats, copy);
        const ChildRuns copied = Measure({"/bin/cp", output, copy}, repeats, copy);
        // The export flushes its file to disk before renaming it into place; this is cp doing the same.
        const ChildRuns copied_synced =
            Measure({"/bin/sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", output, copy}, repeats, copy);
        const double in_mb = SizeMb(input), out_mb = SizeMb(output);
        std::printf("%8ld %8.1f %8.1f %9.3f %9.1f %9.3f %8.3f %7.2f %8.3f %10.2f %8.1f %8.1f\n", rows, in_mb,
                    out_mb, exported.seconds, out_mb / exported.seconds, to_null.seconds, copied.seconds,
                    exported.seconds / copied.seconds, copied_synced.seconds,
                    exported.seconds / copied_synced.seconds, exported.peak_mb, 2 * in_mb + 64);
        std::fflush(stdout);
        std::filesystem::remove(copy);
    }
    if (own_dir) std::filesystem::remove_all(dir);
    return 0;
}
