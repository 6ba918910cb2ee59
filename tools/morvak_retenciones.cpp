// morvak-retenciones: the withholdings window's paste and export, for scripts.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "common/Version.h"
#include "configurar/ProgramDir.h"
#include "configurar/SettingsFile.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "importar/OpenFile.h"
#include "retenciones/RelationCommand.h"
#include "retenciones/RelationFile.h"
#include "retenciones/WithholdingsTable.h"

namespace {

class StandardOutputSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                throw UserError("No se pudo escribir en la salida estándar: " +
                                SystemErrorText(n < 0 ? errno : EIO) + ".");
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
};

std::string ReadInput(const std::string& input) {
    int error = 0;
    auto bytes = input == "-" ? ReadWholeDescriptor(STDIN_FILENO, &error) : ReadWholeFile(input, &error);
    if (!bytes) {
        if (input == "-")
            throw UserError("No se pudo leer la entrada estándar: " + SystemErrorText(error) + ".");
        throw UserError("No se pudo leer el archivo de entrada \"" + FullPath(input) +
                        "\": " + SystemErrorText(error) + ".");
    }
    return std::move(*bytes);
}

// The RIF of the company given with --empresa, from --config or the settings file beside the program.
std::string CompanyRif(const RelationCommand& command) {
    std::string path = command.config;
    if (path.empty()) {
        int error = 0;
        const auto self = ProgramFilePath(&error);
        if (!self)
            throw UserError("No se pudo saber dónde está el programa: " + SystemErrorText(error) + ".");
        path = SettingsFilePath(ProgramDirOf(*self, kPathSeparator));
    }
    int error = 0;
    const auto bytes = ReadWholeFile(path, &error);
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

int Run(const std::vector<std::string>& args) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const RelationCommand command =
        ParseRelationCommand(args, today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    if (command.help) {
        std::fputs(kRelationCommandHelp, stdout);
        return 0;
    }
    if (command.version) {
        std::fputs("morvak-retenciones (Morvak Anexo) " MORVAK_VERSION "\n", stdout);
        return 0;
    }

    const std::string rif = command.company ? CompanyRif(command) : command.rif;
    // By --formato, else by the file's extension; standard input and files of any other extension
    // are rows of text, read as the paste reads them.
    std::optional<FileFormat> format =
        command.format.empty() ? (command.input == "-" ? std::nullopt : FormatOfPath(command.input))
                               : FormatOfName(command.format);
    const std::string name =
        command.input == "-" ? "la entrada estándar" : "\"" + FullPath(command.input) + "\"";
    const WithholdingsTable table =
        ReadWithholdings(ReadInput(command.input), format.value_or(FileFormat::Text), command.sheet, name)
            .table;
    const Period& period = command.period;
    if (command.output.empty()) {
        StandardOutputSink sink;
        WriteRelation(table, rif, period.year, period.month, sink);
    } else {
        WriteFileAtomically(command.output, [&](ByteSink& sink) {
            WriteRelation(table, rif, period.year, period.month, sink);
        });
    }
    return 0;
}

// One line on standard error, whatever the message quotes (a code typed with a line break, say).
int Report(std::string_view message, int status) {
    std::string line = "morvak-retenciones: ";
    for (const char c : message) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe must be an error we report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        return Report(e.what(), 2);
    } catch (const UserError& e) {
        return Report(e.what(), 1);
    } catch (const std::bad_alloc&) {
        return Report("No hay memoria suficiente para procesar la entrada.", 1);
    } catch (const std::exception& e) {
        return Report(std::string("Error inesperado: ") + e.what(), 1);
    }
}
