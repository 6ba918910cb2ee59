/*
 * Shared groundwork for the command-line programs: it reads input, finds the settings file and the
 * company's RIF, words messages for standard error and turns exceptions into exit statuses.
 * Functions that fail throw UserError with a finished Spanish sentence, which RunProgram catches
 * and prints through Report. FindingsReport works apart from that: its lines gather in buffer_ and
 * reach standard error only when Flush is called, so a caller must end with it.
 */
#include "tools/CommandSupport.h"

#include <cerrno>

#include "common/UserError.h"
#include "configurar/Companies.h"
#include "configurar/ProgramDir.h"
#include "configurar/SettingsFile.h"
#include "configurar/SettingsSave.h"
#include "files/AtomicFile.h"
#include "files/ErrorMessage.h"
#include "importar/OpenFile.h"

void StandardOutputSink::Write(std::string_view bytes) {
    if (const int error = WriteStandardStream(kStandardOutput, bytes)) {
        throw UserError("No se pudo escribir en la salida estándar: " + SystemErrorText(error) + ".");
    }
}

// Returns the whole input as bytes, with "-" meaning standard input. Failure is thrown, so an
// empty result means the input really was empty.
std::string ReadInput(const std::string& input) {
    // An endless input (/dev/zero) stops there instead of taking all memory.
    const std::size_t most = kMaxInputBytes;
    int error = 0;
    auto bytes =
        input == "-" ? ReadWholeDescriptor(kStandardInput, &error, most) : ReadWholeFile(input, &error, most);
    if (!bytes) {
        // EFBIG is how the readers tell that the limit was passed. The shift turns bytes into MB:
        // 3145728 >> 20 is 3.
        const std::string reason = error == EFBIG ? "tiene más de " + std::to_string(most >> 20) +
                                                        " MB, mucho más que cualquier relación real"
                                                  : SystemErrorText(error);
        if (input == "-") throw UserError("No se pudo leer la entrada estándar: " + reason + ".");
        throw UserError("No se pudo leer el archivo de entrada \"" + FullPath(input) + "\": " + reason + ".");
    }
    return std::move(*bytes);
}

// An explicit config path wins and is not checked here; otherwise the search starts from the
// program's own folder, not the current one.
std::string SettingsPath(const DeclarationCommand& command) {
    if (!command.config.empty()) return command.config;
    int error = 0;
    const auto self = ProgramFilePath(&error);
    if (!self) throw UserError("No se pudo saber dónde está el programa: " + SystemErrorText(error) + ".");
    return LocateSettingsFile(ProgramDirOf(*self, kPathSeparators)).path;
}

// Keeps the final separator, so a file name can be appended directly: "a/b.ini" gives "a/", and a
// bare "b.ini" gives an empty string.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The command must already carry a company code, since it is dereferenced without a check.
std::string CompanyRif(const DeclarationCommand& command) {
    const std::string path = SettingsPath(command);
    int error = 0;
    // A FIFO or a device in its place would make the run wait for ever, or fill the memory.
    const auto bytes = ReadPlainFile(path, &error);
    if (!bytes) {
        throw UserError("No se pudo leer el archivo de configuración \"" + FullPath(path) +
                        "\": " + SystemErrorText(error) + ".");
    }
    const std::string& code = *command.company;
    const auto rif = FindCompanyRif(*bytes, code);
    if (!rif) {
        throw UserError("No hay ninguna empresa con el código \"" + code +
                        "\" en el archivo de configuración \"" + FullPath(path) + "\".");
    }
    return *rif;
}

// Hands status back so that a caller can print and return in one statement.
int Report(std::string_view program, std::string_view message, int status) {
    std::string line(program);
    line += ": ";
    line += ShownText(message);  // one line, whatever the message quotes
    line += '\n';
    WriteStandardStream(kStandardError, line);
    return status;
}

// Row 3, column RIF, value X, message "no válido." and correction Y give "error: fila 3, RIF «X»:
// no válido; corrección: Y". The full stop goes only when a correction follows.
void FindingsReport::Finding(const FindingText& f) {
    std::string line = f.kind == FindingKind::kError ? "error: " : "aviso: ";
    if (Place(line, f)) line += ": ";
    line += f.message;
    if (f.correction) {
        if (line.ends_with('.')) line.pop_back();
        line += "; corrección: " + *f.correction;
    }
    Line(line);
}

// errors is part of rest and must not exceed it, or the unsigned subtraction wraps. With 5 and 1
// the line ends "(1 error, 4 avisos)".
void FindingsReport::More(std::size_t rest, std::size_t errors) {
    const std::size_t avisos = rest - errors;
    Line("… y " + std::to_string(rest) + " hallazgos más que no se muestran (" + std::to_string(errors) +
         (errors == 1 ? " error, " : " errores, ") + std::to_string(avisos) +
         (avisos == 1 ? " aviso)" : " avisos)"));
}

// Counts even the corrections it doesn't show, because EndCorrections works out the remainder from
// corrected_. Were kShown 3, five calls would print three lines and leave 2 to report.
// f.correction must be set.
void FindingsReport::Corrected(const FindingText& f) {
    if (corrected_++ >= kShown) return;
    std::string line = "corregido: ";
    Place(line, f);
    Line(line + " → " + *f.correction);
}

void FindingsReport::EndCorrections() {
    if (corrected_ > kShown)
        Line("… y " + std::to_string(corrected_ - kShown) + " correcciones más que no se muestran");
}

void FindingsReport::Line(std::string_view text) {
    buffer_ += prefix_;
    buffer_ += ShownText(text);
    buffer_ += '\n';
}

void FindingsReport::Flush() {
    WriteStandardStream(kStandardError, buffer_);
    buffer_.clear();
}

// Appends the position and tells whether there was one, so Finding knows if a colon is due. A
// column without a row still quotes its value; with a row, the value needs col to be 0 or more.
bool FindingsReport::Place(std::string& line, const FindingText& f) {
    if (f.row > 0) line += "fila " + std::to_string(f.row) + (f.column.empty() ? "" : ", ");
    line += f.column;
    if (f.col >= 0 || (f.row == 0 && !f.column.empty())) line += " «" + f.value + "»";
    return f.row > 0 || !f.column.empty();
}

int RunProgram(std::string_view program, int argc, char** argv, int (*run)(const std::vector<std::string>&)) {
    PrepareStandardStreams();
    // Ctrl+C, SIGTERM or a file-size limit while the file is written: the temporary file goes, the old
    // file stays, and the message says so (exit status 1, as for any other failed write).
    InterruptWritesOnSignals();
    try {
        // Arguments are converted inside the try, so a failure there is reported too.
        return run(ProgramArguments(argc, argv));
    } catch (const UsageError&) {
        // Status 2 marks wrong usage; this handler must stay ahead of the catch-all, which gives
        // 1.
        return Report(program, ErrorMessageOf(std::current_exception()), 2);
    } catch (...) {
        return Report(program, ErrorMessageOf(std::current_exception()), 1);
    }
}

void SayWaitingForNumbering(std::string_view program, const std::string& lists_folder) {
    Report(program,
           "otro programa está numerando comprobantes en \"" +
               FullPath(lists_folder.empty() ? "." : lists_folder) + "\"; se espera a que termine…",
           0);
}
