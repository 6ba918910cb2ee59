// morvak-retenciones: the withholdings window's paste and export, for scripts.
#include <new>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "common/Version.h"
#include "configurar/ProgramDir.h"
#include "configurar/SettingsFile.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "retenciones/InputText.h"
#include "retenciones/RelationCommand.h"
#include "retenciones/RelationFile.h"
#include "retenciones/WithholdingsTable.h"

namespace {

class StandardOutputSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override {
        if (const int error = WriteStandardStream(kStandardOutput, bytes)) {
            throw UserError("No se pudo escribir en la salida estándar: " + SystemErrorText(error) + ".");
        }
    }
};

std::string ReadInput(const std::string& input) {
    int error = 0;
    auto bytes = input == "-" ? ReadWholeDescriptor(kStandardInput, &error) : ReadWholeFile(input, &error);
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
        path = SettingsFilePath(ProgramDirOf(*self, kPathSeparators));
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
    const CalendarDate today = LocalDate();
    const RelationCommand command = ParseRelationCommand(args, today.year, today.month, today.day);
    if (command.help) {
        StandardOutputSink().Write(kRelationCommandHelp);
        return 0;
    }
    if (command.version) {
        StandardOutputSink().Write("morvak-retenciones (Morvak Anexo) " MORVAK_VERSION "\n");
        return 0;
    }

    const std::string rif = command.company ? CompanyRif(command) : command.rif;
    WithholdingsTable table;
    table.PasteText(DecodeInputText(ReadInput(command.input)));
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
    WriteStandardStream(kStandardError, line);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareStandardStreams();
    try {
        return Run(ProgramArguments(argc, argv));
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
