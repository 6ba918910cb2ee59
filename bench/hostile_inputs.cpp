// morvak-bench-hostile [--dir CARPETA]
// Feeds hostile inputs of full size to the command-line export (100 MB lines, a million TABs, NUL
// bytes, broken encodings) and to the settings load and save (50 MB files), each in its own process,
// and prints the outcome (exit status or the Spanish error), the time and the peak resident memory
// (ru_maxrss of the child) against the input's size. The tests run the same inputs at small sizes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "configurar/SettingsFile.h"
#include "configurar/SettingsPages.h"
#include "files/AtomicFile.h"
#include "tests/ZipArchive.h"

// Each case's bytes are written by one forked child and handled by a second, and the Outcome from
// Finish becomes one row of the table. RunCli, RunCliOn and RunInChild differ in how they start
// the second child, but all end in Finish, which waits for it and then reads its error file. The
// cases reuse the same paths in one folder, so they have to run one after another. A failed export
// or load is a result to print, while failing to start the program ends the run.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Decimal, like the 1e6 that file sizes are divided by before printing, so an input of 100 * kMB
// shows as 100.0.
constexpr std::size_t kMB = 1000 * 1000;

struct Outcome {
    int status = -1;
    double seconds = 0;
    double peak_mb = 0;
    std::string message;
};

// A missing or empty file gives an empty string. The limit counts bytes: a line of 90 stays whole,
// one of 91 becomes 93 with the dots.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    if (line.size() > 90) line = line.substr(0, 90) + "...";
    return line;
}

// Blocks until the child ends. The error file is read only after that, since the child may write
// to it until its last moment.
Outcome Finish(pid_t pid, std::chrono::steady_clock::time_point start, const std::string& err_path) {
    Outcome o;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this child alone. getrusage(RUSAGE_CHILDREN) would give the largest
    // peak of all children waited for so far, so a small case after a big one would show the big
    // one's memory.
    wait4(pid, &status, 0, &usage);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child killed by a signal gets 128 plus its number, as in a shell: SIGKILL (9) shows as 137
    // and SIGSEGV (11) as 139, apart from the ordinary exit codes of a reported error.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Linux gives ru_maxrss in kilobytes: 204800 becomes 200.0.
    o.peak_mb = usage.ru_maxrss / 1024.0;
    o.message = FirstLine(err_path);
    return o;
}

// Gives the input on standard input and names no format, unlike RunCliOn.
Outcome RunCli(const std::string& program, const std::string& input, const std::string& output,
               const std::string& err_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // O_TRUNC drops the message of the case before, so a run that prints no error shows an empty
    // message.
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {program, "--rif", "J123456789", "--mes", "01",
                                     "--ano", "2024",  "-o",         output};
    // These pointers lead into the strings of args, so args must stay alive and unchanged until
    // posix_spawn returns. The list has to end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    // posix_spawn returns an error number instead of -1, hence the test against 0. Later cases use
    // the same program, so there is no point in going on.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "no se pudo ejecutar %s\n", program.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return Finish(pid, start, err_path);
}

// The program on a file given by name, with --formato: the workbooks and the endless device.
Outcome RunCliOn(const std::string& program, const std::string& input, const char* format,
                 const std::string& output, const std::string& err_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 0 is left as inherited, because the input goes as the last argument. Standard
    // output is discarded to keep the program's own text out of the table.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {program, "--rif",     "J123456789", "--mes", "01",   "--ano",
                                     "2024",  "--formato", format,       "-o",    output, input};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "no se pudo ejecutar %s\n", program.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return Finish(pid, start, err_path);
}

// Runs work in a child of its own, so that its peak memory is measured alone.
Outcome RunInChild(const std::function<void()>& work, const std::string& err_path) {
    // Taken before the fork, so the time includes creating the child.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            work();
            // _exit leaves without running the parent's exit handlers or flushing the stdio
            // buffers copied by fork, so work must flush whatever it prints.
            _exit(0);
        } catch (const UserError& e) {
            // The temporary stream is destroyed, and so written out, at the end of this statement,
            // before _exit. Only UserError is caught: another exception would end the child
            // through abort, shown as 134 (128 + 6).
            std::ofstream(err_path) << e.what() << "\n";
            _exit(1);
        }
    }
    std::ofstream(err_path).close();
    return Finish(pid, start, err_path);
}

// Builds and writes the input in a child of its own: the parent stays small, because a spawned
// program's peak memory starts from its parent's (the child shares the parent's memory until exec).
void Write(const std::string& path, const std::function<std::string()>& make) {
    const pid_t pid = fork();
    if (pid == 0) {
        // make runs here, in the child, on its copy of the parent's memory: what the lambdas
        // capture by reference is still valid, and the big string never exists in the parent.
        const std::string bytes = make();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        _exit(0);
    }
    int status = 0;
    // Callers ask for the file's size and hand it to the program right after this, so the writer
    // must have ended.
    waitpid(pid, &status, 0);
}

// Appends whole pieces, so the result can pass bytes by up to one piece less a byte: 100 MB of the
// 7-byte "V1\tA1\r\n" takes 14,285,715 pieces, 100,000,005 bytes. The reserve covers that excess.
// The piece must not be empty, or the loop would not end.
std::string Repeat(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// Puts the FF FE mark first and a zero byte after each character, which is right for ASCII only.
// The size doubles, so the callers pass 50 MB to get 100 MB.
std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    out.reserve(2 + 2 * ascii.size());
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// input_mb divides the peak, so it must not be zero.
void Print(const char* what, double input_mb, const Outcome& o) {
    std::printf("%-52s %8.1f %7d %8.2f %8.1f %6.2f  %s\n", what, input_mb, o.status, o.seconds, o.peak_mb,
                o.peak_mb / input_mb, o.message.c_str());
    // Shows each row as its case ends, and leaves the buffer empty before the next fork: the
    // settings work flushes inside its child and would print inherited rows a second time.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = fs::temp_directory_path() / "morvak-bench-hostile";
    for (int i = 1; i < argc; ++i) {
        // The folder named here is deleted with all its contents at the end of the run.
        if (std::string(argv[i]) == "--dir" && i + 1 < argc) dir = argv[++i];
    }
    fs::create_directories(dir);
    char self[4096];
    // readlink writes no terminating zero, so one byte of the buffer is kept for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';
    // The program is looked for beside this executable, whatever the current folder is.
    const std::string program = fs::path(self).parent_path() / "morvak-retenciones";
    const std::string input = dir + "/entrada", output = dir + "/salida.xml", err = dir + "/error";

    std::printf("%-52s %8s %7s %8s %8s %6s  %s\n", "entrada", "MB", "estado", "s", "pico MB", "xentr",
                "mensaje");

    struct CliCase {
        const char* what;
        std::function<std::string()> make;
    };
    const std::string header = "RifRetenido\tNumeroFactura\r\n";
    // Faults placed at the very end make the reader go through the whole input before meeting
    // them. The strings holding a NUL are built with an explicit length, since a plain literal
    // would be cut at it. C3 opens a two-byte UTF-8 sequence that 28 cannot continue, and 00 D8 is
    // the surrogate D800 without its pair.
    const std::vector<CliCase> cli = {
        {"una línea de 100 MB (solo encabezado)", [] { return std::string(100 * kMB, 'x'); }},
        {"una celda de 100 MB", [] { return "Dato\r\n" + std::string(100 * kMB, 'x') + "\r\n"; }},
        {"un millón de TAB en una línea, luego un dato",
         [] { return "A" + std::string(1000000, '\t') + "B\r\n1\r\n"; }},
        {"un millón de TAB al final de un dato",
         [] { return "A\r\n1" + std::string(1000000, '\t') + "\r\n"; }},
        {"100 MB de filas, NUL en la última",
         [&] { return header + Repeat("V1\tA1\r\n", 100 * kMB) + std::string("x\0y\r\n", 5); }},
        {"100 MB de UTF-8 inválido (se lee en código 1252)",
         [&] { return header + Repeat("V\xF1\tA\xE9\x80\r\n", 100 * kMB); }},
        {"100 MB con marca UTF-8 y un byte inválido al final",
         [&] { return "\xEF\xBB\xBF" + header + Repeat("V1\tA1\r\n", 100 * kMB) + "\xC3\x28"; }},
        {"100 MB de UTF-16 válido", [&] { return Utf16Le(header + Repeat("V1\tA1\r\n", 50 * kMB)); }},
        {"100 MB de UTF-16, sustituto solo al final",
         [&] { return Utf16Le(header + Repeat("V1\tA1\r\n", 50 * kMB)) + std::string("\x00\xD8", 2); }},
    };
    for (const auto& c : cli) {
        Write(input, c.make);
        // Each run starts with no output left by the one before.
        fs::remove(output);
        Print(c.what, fs::file_size(input) / 1e6, RunCli(program, input, output, err));
    }

    // Workbooks and relation files made to take gigabytes or minutes (issue 21's hostile cases).
    const std::string ods_head =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"H\">";
    const std::string ods_tail =
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    // Wraps a sheet in the smallest workbook around it: the package points to the workbook, and
    // the workbook to the sheet through r1. The name is set here because the relationship's target
    // must match it, so callers leave it empty.
    auto xlsx = [](ZipEntry sheet, const std::string& extra_rels = "") {
        sheet.name = "xl/worksheets/sheet1.xml";
        return Zip(
            {{"_rels/.rels",
              "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
              "</Relationships>",
              "", ""},
             {"xl/workbook.xml",
              "<workbook><sheets><sheet name=\"H\" r:id=\"r1\" xmlns:r=\"r\"/></sheets></workbook>", "", ""},
             {"xl/_rels/workbook.xml.rels",
              "<Relationships><Relationship Id=\"r1\" Type=\"x/worksheet\" "
              "Target=\"worksheets/sheet1.xml\"/>" +
                  extra_rels + "</Relationships>",
              "", ""},
             sheet});
    };
    const std::string row =
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>V1</text:p>"
        "</table:table-cell></table:table-row>";
    // Each entity is ten references to the one before: e0 is 10 letters, e1 is 100, and e7 reaches
    // 10^8 from a few hundred bytes. The declarations go before the root element, where XML
    // requires a DOCTYPE.
    std::string entities = "<!DOCTYPE r [<!ENTITY e0 \"aaaaaaaaaa\">";
    for (int i = 1; i < 8; ++i) {
        entities += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) entities += "&e" + std::to_string(i - 1) + ";";
        entities += "\">";
    }
    entities += "]>";
    struct FileCase {
        const char* what;
        const char* format;
        std::function<std::string()> make;
    };
    // format serves both as the file's extension and as the value of --formato.
    const std::vector<FileCase> files = {
        {".ods cuyo contenido se infla a 2 GB", "ods",
         [&] {
             // A block of 1 MiB of spaces taken 2048 times makes the 2 GB.
             return Zip({{"content.xml", ods_head, std::string(1 << 20, ' '), ods_tail, 2048}});
         }},
        {".ods: celda repetida 16 384 veces en 100 000 filas", "ods",
         [&] {
             // One row element and one cell element stand for 100,000 x 16,384 cells, over 1,600
             // million.
             return Zip(
                 {{"content.xml", ods_head + "<table:table-row table:number-rows-repeated=\"100000\">",
                   "<table:table-cell table:number-columns-repeated=\"16384\" office:value-type=\"string\">"
                   "<text:p>V1</text:p></table:table-cell>",
                   "</table:table-row>" + ods_tail}});
         }},
        {".ods de 1,1 millones de filas", "ods",
         [&] {
             // Just above 1,048,576, the row limit of an .xlsx sheet.
             return Zip({{"content.xml", ods_head, row, ods_tail, 1100000}});
         }},
        {".xlsx: hoja que declara 600 MB", "xlsx",
         [&] {
             return xlsx(
                 {"", "<worksheet><sheetData>", std::string(1 << 20, ' '), "</sheetData></worksheet>", 600});
         }},
        {".xlsx: hoja que declara 1 KB y se infla a 2 GB", "xlsx",
         [&] {
             // The same 2048 blocks of 1 MiB, but with 1024 as the declared size, so a check of
             // the declared size alone would let it through.
             return xlsx({"", "<worksheet><sheetData>", std::string(1 << 20, ' '), "</sheetData></worksheet>",
                          2048, 1024});
         }},
        {".xlsx: una celda en XFD en un millón de filas", "xlsx",
         [&] {
             // XFD is column 16,384, the last one of an .xlsx sheet: a million cells with a value,
             // but a full rectangle of over 16,000 million.
             std::string rows;
             for (int r = 1; r <= 1000000; ++r) {
                 const std::string n = std::to_string(r);
                 rows += "<row r=\"" + n + "\"><c r=\"XFD" + n + "\"><v>1</v></c></row>";
             }
             return xlsx({"", "<worksheet><sheetData>" + rows, "", "</sheetData></worksheet>"});
         }},
        {".xlsx: entidades anidadas (10^8 letras) en la hoja", "xlsx",
         [&] {
             return xlsx({"",
                          entities + "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&e7;</t></is></c>",
                          "", "</row></sheetData></worksheet>"});
         }},
        {"relación XML: 20 000 referencias a una entidad en un atributo", "xml",
         [&] {
             // The references take 80 KB in the file and would expand to 20,000 x 10^8 letters.
             std::string refs;
             for (int i = 0; i < 20000; ++i) refs += "&e7;";
             return entities + "<RelacionRetencionesISLR RifAgente=\"" + refs +
                    "\" Periodo=\"202401\"></RelacionRetencionesISLR>";
         }},
        {"CSV con una celda de 100 MB", "csv",
         [&] { return "RifRetenido;Nota\r\nV1;" + std::string(100 * kMB, 'x') + "\r\n"; }},
    };
    for (const auto& c : files) {
        const std::string path = input + "." + c.format;
        Write(path, c.make);
        fs::remove(output);
        Print(c.what, fs::file_size(path) / 1e6, RunCliOn(program, path, c.format, output, err));
        fs::remove(path);
    }
    {
        // This input has no end, so the run lasts until the program itself stops reading. It has
        // no size either: with 1 passed instead, the ratio column repeats the peak.
        const Outcome o = RunCliOn(program, "/dev/zero", "csv", output, err);
        Print("/dev/zero como entrada", 1, o);
    }

    struct SettingsCase {
        const char* what;
        std::function<std::string()> make;
    };
    // These go through the settings functions directly, without the command-line program. In the
    // case of unrelated lines the one company entry comes last, after all the noise.
    const std::vector<SettingsCase> settings = {
        {"configuración de 50 MB en una sola línea",
         [] { return "generales_General=" + std::string(50 * kMB, '\xF1') + "\r\n"; }},
        {"configuración de 50 MB, 10 000 '=' por línea",
         [] { return Repeat("empresa000_nombre" + std::string(10000, '=') + "\r\n", 50 * kMB); }},
        {"configuración de 50 MB sin saltos ni '='", [] { return std::string(50 * kMB, 'e'); }},
        {"configuración de 50 MB de líneas ajenas",
         [] { return Repeat("ruido sin importancia=valor\r\n", 50 * kMB) + "empresa000_codigo=C\r\n"; }},
        {"configuración de 50 MB de empresas",
         [] {
             std::string out;
             // The size is tested between companies, so the last one is complete.
             for (int i = 0; out.size() < 50 * kMB; ++i) {
                 const std::string p = CompanyPrefix(i), n = std::to_string(i);
                 out += p + "_nombre=Empresa " + n + "\r\n" + p + "_rif=J" + n + "\r\n" + p + "_codigo=C" +
                        n + "\r\n";
             }
             return out;
         }},
    };
    for (const auto& c : settings) {
        Write(input, c.make);
        const double mb = fs::file_size(input) / 1e6;
        // Time and peak cover reading the file, loading it and building the bytes to save.
        const Outcome o = RunInChild(
            [&] {
                MemorySettingsPages pages;
                // A file that cannot be read is loaded as empty text.
                LoadConfigurationText(ReadWholeFile(input).value_or(std::string()), pages);
                const std::string saved = SaveConfigurationBytes(pages);
                std::printf("    %d empresas; guardado %.1f MB\n", pages.CompanyCount(), saved.size() / 1e6);
                // Needed because the child leaves through _exit, which would drop this line from
                // the buffer.
                std::fflush(stdout);
            },
            err);
        Print(c.what, mb, o);
    }
    fs::remove_all(dir);
    return 0;
}
