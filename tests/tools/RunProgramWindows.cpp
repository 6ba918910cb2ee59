#include <windows.h>

#include "tests/tools/RunProgram.h"

namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// One argument quoted so that CommandLineToArgvW gives it back unchanged: backslashes double only
// where a quote follows them.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// Shared for writing too: Wine may report a program ended before its copies of these handles are
// closed, and the next program's output files are the same files.
HANDLE Open(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

namespace {

StartedProgram TryStartProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& in, const std::string& out, const std::string& err) {
    std::wstring line;
    AppendQuoted(line, Wide(program));
    for (const auto& a : args) {
        line += L' ';
        AppendQuoted(line, Wide(a));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Open(in, false);
    startup.hStdOutput = Open(out, true);
    startup.hStdError = Open(err, true);
    PROCESS_INFORMATION process{};
    const bool started = startup.hStdInput != INVALID_HANDLE_VALUE &&
                         startup.hStdOutput != INVALID_HANDLE_VALUE &&
                         startup.hStdError != INVALID_HANDLE_VALUE &&
                         CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!started) return {};
    CloseHandle(process.hThread);
    return StartedProgram{reinterpret_cast<std::intptr_t>(process.hProcess)};
}

}  // namespace

StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& in, const std::string& out, const std::string& err) {
    // Under Wine a start now and then fails for a moment (seen once in a few hundred); a few more
    // tries tell that from a program that cannot start at all.
    StartedProgram started;
    for (int attempt = 0; attempt < 20 && started.id == -1; ++attempt) {
        if (attempt > 0) Sleep(50);
        started = TryStartProgram(program, args, in, out, err);
    }
    return started;
}

int WaitForProgram(StartedProgram program) {
    if (program.id == -1) return -1;
    const auto process = reinterpret_cast<HANDLE>(program.id);
    WaitForSingleObject(process, INFINITE);
    DWORD status = 0;
    const bool exited = GetExitCodeProcess(process, &status);
    CloseHandle(process);
    return exited ? static_cast<int>(status) : -1;
}

// Windows has no signals to send, no way to stop a process at a chosen moment and no file-size
// limit; the calls below do nothing, and the tests that need them say so.
const bool kCanInterruptPrograms = false;

bool StopWhileWritingIn(StartedProgram, const std::string&, const std::string&) { return false; }

void InterruptAndResume(StartedProgram, Interruption) {}

FileSizeLimit::FileSizeLimit(std::int64_t) {}

FileSizeLimit::~FileSizeLimit() {}
