#include "files/ErrorMessage.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "common/TextEncoding.h"
#include "common/UserError.h"
#include "files/AtomicFile.h"

namespace {

// The generic category carries errno values; the system category carries the system's own numbers
// (errno's on Linux, GetLastError's on Windows), whose generic condition is the errno value.
std::string SystemErrorWords(const std::error_code& code) {
    const std::error_condition condition = code.default_error_condition();
    if (condition.category() == std::generic_category()) return SystemErrorText(condition.value());
    return "error número " + std::to_string(code.value());
}

// The path's UTF-8 text: the narrow form would be in the ANSI code page on Windows.
std::string ShownPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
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
        return "Error del sistema con \"" + FullPath(ShownPath(e.path1())) +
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
