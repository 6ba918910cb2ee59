#include "files/ErrorMessage.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "common/TextEncoding.h"
#include "common/UserError.h"
#include "files/AtomicFile.h"

namespace {

// errno values are what both the generic and the system category carry on the systems we build for.
std::string SystemErrorWords(const std::error_code& code) {
    if (code.category() == std::generic_category() || code.category() == std::system_category())
        return SystemErrorText(code.value());
    return "error número " + std::to_string(code.value());
}

std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserError& e) {
        return e.what();
    } catch (const std::bad_alloc&) {
        return "No hay memoria suficiente para terminar la operación.";
    } catch (const std::filesystem::filesystem_error& e) {
        if (e.path1().empty()) return "Error del sistema: " + SystemErrorWords(e.code()) + ".";
        return "Error del sistema con \"" + FullPath(e.path1().string()) +
               "\": " + SystemErrorWords(e.code()) + ".";
    } catch (const std::system_error& e) {
        return "Error del sistema: " + SystemErrorWords(e.code()) + ".";
    } catch (const std::exception& e) {
        // Not written for the user, but the words help whoever hears of it.
        return std::string("Error inesperado: ") + e.what();
    } catch (...) {
        return "Error inesperado de tipo desconocido.";
    }
}

}  // namespace

std::string ErrorMessageOf(std::exception_ptr error) {
    if (!error) return "Error inesperado de tipo desconocido.";
    return ShownText(MessageOf(error));
}
