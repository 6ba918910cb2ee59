/*
 * Checks the texts a user reads when something fails. The first test holds thrown values of
 * unrelated types as exception_ptr, passes them to ErrorMessageOf and compares the whole line; the
 * second walks through errno numbers and requires a Spanish phrase from SystemErrorText. The two
 * meet in the system errors, where the line ends with such a phrase.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "common/TextEncoding.h"
#include "common/UserError.h"
#include "files/AtomicFile.h"
#include "files/ErrorMessage.h"
#include "files/FileSystem.h"
#include "retenciones/RelationCommand.h"

namespace {

// make_exception_ptr keeps the type E as it was passed, so one table can hold library errors, the
// program's own errors and even an int.
template <class E>
std::exception_ptr Thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

// Whatever is thrown, the user reads one Spanish line, with file names shown safely.
TEST(ErrorMessageOf, EveryKindOfErrorGivesTheUserASpanishLine) {
    // FullPath puts the current folder before "x"; dropping that last letter leaves the folder
    // with its separator, as "/tmp/x" gives "/tmp/".
    const std::string here = FullPath("x");
    const std::string folder = here.substr(0, here.size() - 1);
    struct Case {
        const char* what;
        std::exception_ptr error;
        std::string line;
    };
    // In the expected lines a byte that is not UTF-8 appears as four plain characters, \xF1, and a
    // line break as \n, which keeps the message on one line. The category counts too: number 1 of
    // the stream category is only quoted, since as an errno it would mean EPERM.
    std::vector<Case> cases = {
        {"user error", Thrown(UserError("La celda no sirve.")), "La celda no sirve."},
        {"usage error", Thrown(UsageError("Falta --rif.")), "Falta --rif."},
        {"user error naming a file that is not UTF-8",
         Thrown(UserError("No se pudo leer el archivo \"/datos/a\xF1o.txt\":\nno existe.")),
         "No se pudo leer el archivo \"/datos/a\\xF1o.txt\":\\nno existe."},
        {"memory", Thrown(std::bad_alloc()), "No hay memoria suficiente para terminar la operación."},
        {"system error", Thrown(std::system_error(EBADF, std::generic_category(), "write")),
         "Error del sistema: el archivo no está abierto para esta operación."},
        {"error of another category", Thrown(std::system_error(std::make_error_code(std::io_errc::stream))),
         "Error del sistema: error número 1."},
        {"anything else from the library", Thrown(std::out_of_range("basic_string::at")),
         "Error inesperado: basic_string::at"},
        {"not an exception at all", Thrown(42), "Error inesperado de tipo desconocido."},
        {"nothing", std::exception_ptr(), "Error inesperado de tipo desconocido."},
    };
    // Linux only: its system category carries errno values, and its names may be bytes that are not
    // UTF-8. Windows' system category carries its own numbers, and its names are always Unicode.
    if (kPathSeparator == '/') {
        cases.push_back({"system error of the system category",
                         Thrown(std::system_error(ENOSPC, std::system_category())),
                         "Error del sistema: no queda espacio en el disco."});
        cases.push_back({"file-system error, relative name",
                         Thrown(std::filesystem::filesystem_error(
                             "remove", "a\xE1.ini", std::make_error_code(std::errc::permission_denied))),
                         "Error del sistema con \"" + folder + "a\\xE1.ini\": permiso denegado."});
    }
    for (const auto& c : cases) EXPECT_EQ(ErrorMessageOf(c.error), c.line) << c.what;
}

// The system's own texts are English ("Bad file descriptor"): none may reach the user.
TEST(SystemErrorText, IsSpanishForEveryErrorNumber) {
    // Starts at 1 because errno 0 means no error.
    for (int error = 1; error < 134; ++error) {
        const std::string text = SystemErrorText(error);
        // Copied into a string because strerror may reuse its buffer on the next call.
        const std::string english = std::strerror(error);
        EXPECT_FALSE(text.empty()) << error;
        EXPECT_TRUE(IsValidUtf8(text)) << error;
        EXPECT_EQ(text.find(english), std::string::npos) << error << ": " << text;
    }
    EXPECT_EQ(SystemErrorText(EBADF), "el archivo no está abierto para esta operación");
    // A number without a phrase of its own still gives Spanish text, with the number in it.
    EXPECT_EQ(SystemErrorText(4095), "error del sistema número 4095");
}

}  // namespace
