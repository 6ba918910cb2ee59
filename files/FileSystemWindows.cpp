// The file layer's system calls for Windows (see FileSystem.h). Paths arrive as UTF-8 and reach the
// system as UTF-16 through the wide calls, so "Año 2026" stays itself; every file is opened in
// binary mode, so no CR is added or dropped.
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <cwctype>
#include <exception>
#include <optional>

#include "files/AtomicFile.h"
#include "files/FileSystem.h"

namespace {

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                          nullptr);
    return utf8;
}

// The errno value closest to a Windows error, so that SystemErrorText has one table for both systems.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_CURRENT_DIRECTORY:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EBUSY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            return EINVAL;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        default:
            return EIO;
    }
}

int Failed(DWORD error) {
    errno = ErrnoOf(error);
    return -1;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int RealOpen(const char* path, int flags, mode_t mode) {
    return ::_wopen(Wide(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
}

ssize_t RealWrite(int fd, const void* data, size_t size) {
    // _write takes an unsigned count; a shorter write is fine, the caller writes the rest.
    const unsigned chunk = size > (1u << 30) ? 1u << 30 : static_cast<unsigned>(size);
    return ::_write(fd, data, chunk);
}

// _commit would do, but says less when it fails.
int RealFsync(int fd) {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    return ::FlushFileBuffers(handle) ? 0 : Failed(::GetLastError());
}

// Windows' rename refuses an existing target; this replaces it, and returns only once the new name
// is on disk, which POSIX gets from syncing the folder. Nor does Windows replace a file anyone has
// open, even only to read it or to see what it is: another run reading the numbering log, or an
// antivirus looking at a file just written, holds it for a moment. That refusal is waited out for
// up to two seconds before it counts.
int RealRename(const char* from, const char* to) {
    const std::wstring source = Wide(from), target = Wide(to);
    DWORD pause = 1;
    for (DWORD waited = 0;; waited += pause, pause = std::min<DWORD>(pause * 2, 100)) {
        if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        const DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || waited >= 2000)
            return Failed(error);
        ::Sleep(pause);
    }
}

int RealUnlink(const char* path) { return ::_wunlink(Wide(path).c_str()); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// What a name is: FILE_TYPE_DISK (a file or a folder), FILE_TYPE_CHAR (a device: NUL, CON, COM1),
// FILE_TYPE_PIPE, or FILE_TYPE_UNKNOWN when it cannot be opened. Opening it asks for no access, so
// nothing is read, written or waited for.
// The names Windows keeps for devices in every folder, with any extension: C:\x\nul.txt is NUL.
bool IsDeviceName(std::wstring_view path) {
    if (path.starts_with(L"\\\\.\\")) return true;  // \\.\pipe\x, \\.\COM1 ...
    const std::size_t slash = path.find_last_of(L"\\/:");
    std::wstring name(path.substr(slash == std::wstring_view::npos ? 0 : slash + 1));
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') name.pop_back();
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" ||
        name == L"CONOUT$")
        return true;
    return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) && name[3] >= L'1' &&
           name[3] <= L'9';
}

DWORD KindOf(const std::wstring& path) {
    if (IsDeviceName(path)) return FILE_TYPE_CHAR;
    const HANDLE handle =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FILE_TYPE_UNKNOWN;
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    return type;
}

bool IsDevice(DWORD kind) { return kind == FILE_TYPE_CHAR || kind == FILE_TYPE_PIPE; }

bool IsConsole(int stream, DWORD* mode) {
    const HANDLE handle = HandleOf(stream);
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, mode);
}

}  // namespace

// ---- The calls a write goes through -------------------------------------------------------------

FileSystemCalls RealFileSystemCalls() {
    return FileSystemCalls{RealOpen, RealWrite, RealFsync, ::_close, RealRename, RealUnlink};
}

FileSystemCalls& FileSystemSeam() {
    static FileSystemCalls calls = RealFileSystemCalls();
    return calls;
}

// ---- Paths --------------------------------------------------------------------------------------

const char kPathSeparator = '\\';
const std::string_view kPathSeparators = "\\/";

// "C:\x" and "C:/x" start at a drive's root, "\\server\share\x" at a share. "\x" (the current
// drive's root) and "C:x" (drive C's current folder) depend on the current folder: not absolute.
bool IsAbsolutePath(std::string_view path) {
    if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return true;
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

std::optional<std::string> AbsolutePathOf(const std::string& relative) {
    const std::wstring wide = Wide(relative);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return std::nullopt;
        if (n < full.size()) {
            full.resize(n);
            return Utf8(full);
        }
        full.resize(n);  // n counts the terminating NUL when the buffer was too small
    }
}

// Links are rare on Windows and need rights to create; the replace step acts on the name given.
std::string FollowLink(const std::string& path) { return path; }

// Windows names no open descriptor; the console's names mean standard output when that is the
// console. Any other device (NUL, a console behind a redirected output) is opened by OpenInPlace.
int DescriptorNamedBy(const std::string& path) {
    std::string name = path;
    if (name.starts_with("\\\\.\\")) name.erase(0, 4);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    if (name != "CON" && name != "CONOUT$") return -1;
    DWORD mode = 0;
    return IsConsole(kStandardOutput, &mode) ? kStandardOutput : -1;
}

// ---- The running program and its standard streams -----------------------------------------------

std::optional<std::string> ProgramFilePath(int* error) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            if (error) *error = ErrnoOf(::GetLastError());
            return std::nullopt;
        }
        if (n < path.size()) {
            path.resize(n);
            return Utf8(path);
        }
        if (path.size() >= 32768) {  // the longest path Windows has
            if (error) *error = ENAMETOOLONG;
            return std::nullopt;
        }
        path.resize(path.size() * 2);
    }
}

std::uint64_t ProcessNumber() { return ::GetCurrentProcessId(); }

CalendarDate LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    ::localtime_s(&today, &now);
    return CalendarDate{today.tm_year + 1900, today.tm_mon + 1, today.tm_mday};
}

ConfigurationEnvironment UserConfigurationEnvironment() {
    auto variable = [](const wchar_t* name) -> std::optional<std::string> {
        const wchar_t* value = ::_wgetenv(name);
        return value ? std::optional<std::string>(Utf8(value)) : std::nullopt;
    };
    return {variable(L"LOCALAPPDATA"), variable(L"USERPROFILE")};
}

void PrepareStandardStreams() {
    // Text mode would turn CR LF into LF on input (a pasted table loses its row ends) and add CRs to
    // the file's CR LF on output.
    ::_setmode(kStandardInput, _O_BINARY);
    ::_setmode(kStandardOutput, _O_BINARY);
    ::_setmode(kStandardError, _O_BINARY);
}

std::vector<std::string> ProgramArguments(int, char**) {
    // argv holds the arguments in the ANSI code page, where a name like "Año" may already be lost.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    if (!wide) return args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

int WriteStandardStream(int stream, std::string_view text) {
    DWORD mode = 0;
    if (IsConsole(stream, &mode)) {
        // A console shows UTF-16 text whatever its code page; bytes would come out as "AÃ±o".
        const std::wstring wide = Wide(text);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD written = 0;
            const DWORD chunk = rest.size() > 8192 ? 8192 : static_cast<DWORD>(rest.size());
            if (!::WriteConsoleW(HandleOf(stream), rest.data(), chunk, &written, nullptr) || written == 0)
                return ErrnoOf(::GetLastError());
            rest.remove_prefix(written);
        }
        return 0;
    }
    while (!text.empty()) {
        const ssize_t n = RealWrite(stream, text.data(), text.size());
        if (n <= 0) return n < 0 ? errno : EIO;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// ---- Files and folders, before a write ----------------------------------------------------------

FileFacts FileFactsOf(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    const bool device = IsDevice(KindOf(wide));
    FileFacts facts;
    // Devices may have no attributes to give, and are written into in place.
    if (attributes == INVALID_FILE_ATTRIBUTES) return device ? FileFacts{true, false, false, true, 0} : facts;
    facts.exists = true;
    facts.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = !facts.folder && !device;
    // The read-only attribute is what refuses a plain write here; a folder's rights are not asked.
    facts.writable = !facts.folder && !(attributes & FILE_ATTRIBUTE_READONLY);
    return facts;
}

// Windows' access checks ignore a folder's access rights, so ask the only way that is sure: create a
// file there, which the system removes again as it is closed.
bool SameExistingFile(const std::string& a, const std::string& b) {
    // A file is its volume and its index there; opening for no access at all reads them.
    auto identity = [](const std::string& path) -> std::optional<std::array<DWORD, 3>> {
        const HANDLE handle =
            ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(handle, &info);
        ::CloseHandle(handle);
        if (!known) return std::nullopt;
        return std::array<DWORD, 3>{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    };
    const auto first = identity(a);
    return first && first == identity(b);
}

bool CanCreateFilesIn(const std::string& folder) {
    const DWORD attributes = ::GetFileAttributesW(Wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    std::string probe = folder;
    if (probe.find_last_of(kPathSeparators) + 1 != probe.size()) probe += kPathSeparator;
    probe += ".morvak-prueba-" + std::to_string(ProcessNumber());
    const HANDLE handle = ::CreateFileW(Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

bool CreateFolders(const std::string& folder, int* error) {
    // Each prefix that ends before a separator, then the whole. A drive ("C:") or a share's server
    // cannot be made, so a prefix's failure counts only if the folder is missing in the end.
    int failure = 0;
    for (std::size_t end = folder.find_first_of(kPathSeparators, 1);;
         end = folder.find_first_of(kPathSeparators, end + 1)) {
        const std::string prefix = folder.substr(0, end);
        if (!prefix.empty() && ::_wmkdir(Wide(prefix).c_str()) != 0 && errno != EEXIST) failure = errno;
        if (end == std::string::npos) break;
    }
    const DWORD attributes = ::GetFileAttributesW(Wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (error) *error = failure != 0 ? failure : ENOTDIR;
        return false;
    }
    return true;
}

int OpenInPlace(const std::string& path) {
    // No truncation: a device has nothing to empty.
    return ::_wopen(Wide(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

// ---- Writing a file -----------------------------------------------------------------------------

int CreateNewFile(const std::string& path) {
    const int fd = FileSystemSeam().open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == ENOENT) {
        // Windows says "path not found" also when a file stands where a folder should; the nearest
        // part of the path that exists tells which it is.
        std::string part = path;
        for (std::size_t end; (end = part.find_last_of(kPathSeparators)) != std::string::npos && end > 0;) {
            part.resize(end);
            const DWORD attributes = ::GetFileAttributesW(Wide(part).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) continue;
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = ENOTDIR;
            break;
        }
    }
    return fd;
}

// A file without a name is a Linux facility; the writer falls back to a named temporary file.
int CreateUnnamedFile(const std::string&) {
    errno = EOPNOTSUPP;
    return -1;
}

int NameUnnamedFile(int, const std::string&) {
    errno = EOPNOTSUPP;
    return -1;
}

// A new file gets the folder's access rights, as any file the user saves there would.
void SetPermissions(int, unsigned) {}

// The system writes behind on its own; FlushFileBuffers waits for the rest.
void StartWritingToDisk(int, std::int64_t, std::int64_t) {}

// Unbuffered writes exist only for files opened so (FILE_FLAG_NO_BUFFERING): not for one already open.
bool StartDirectWrites(int) { return false; }

void StopDirectWrites(int) {}

void* AllocateWriteBuffer(std::size_t size) {
    return _aligned_malloc((size + kDirectWriteAlignment - 1) & ~(kDirectWriteAlignment - 1),
                           kDirectWriteAlignment);
}

void FreeWriteBuffer(void* data) { _aligned_free(data); }

// MOVEFILE_WRITE_THROUGH already made the replace durable.
void SyncFolder(const std::string&) {}

// ---- Signals during a write ---------------------------------------------------------------------

namespace {
std::atomic<bool> g_writing{false};
std::atomic<int> g_interruption{0};
HANDLE g_no_write = nullptr;  // signalled while no write is under way

// The console's events arrive on a thread of their own. During a write the first one only asks the
// writer to stop; otherwise, and when sent twice, the process ends as it always would (a named
// temporary file is then left: Windows cannot remove a file the writer holds open).
BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int signal = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGBREAK : SIGTERM;
    int none = 0;
    if (!g_writing || !g_interruption.compare_exchange_strong(none, signal)) return FALSE;
    // Closing the console ends the process as soon as this returns: give the writer time to clean up.
    if (signal == SIGTERM && g_no_write) ::WaitForSingleObject(g_no_write, 4000);
    return TRUE;
}
}  // namespace

void InterruptWritesOnSignals() {
    if (!g_no_write) g_no_write = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    // A program started with Ctrl+C ignored never sees it here either, as on Linux.
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void IgnoreFileSizeLimitSignal() {}

void BeginWrite(const std::string&) {
    if (g_no_write) ::ResetEvent(g_no_write);
    g_writing = true;
}

void EndWrite() {
    g_writing = false;
    const int signal = g_interruption.exchange(0);
    if (g_no_write) ::SetEvent(g_no_write);
    // An event that came too late to stop a write that then succeeded takes its usual effect now.
    if (signal != 0 && std::uncaught_exceptions() == 0) ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

int WriteInterruption() { return g_interruption; }

std::string InterruptionText(int signal) {
    switch (signal) {
        case SIGINT:
            return "se interrumpió con Ctrl+C";
        case SIGBREAK:
            return "se interrumpió con Ctrl+Pausa";
        case SIGTERM:
            return "se cerró la consola o se apagó el equipo";
        default:
            return "llegó la señal " + std::to_string(signal);
    }
}

// ---- Locks --------------------------------------------------------------------------------------

int TryLockFile(const std::string& path, int* error) {
    // Shared for reading, writing and deleting, so that the lock file itself never stands in anyone's way.
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = ErrnoOf(::GetLastError());
        return -1;
    }
    int failure = 0;
    OVERLAPPED at{};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        failure = kNotAPlainFile;
    } else if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD e = ::GetLastError();
        failure = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? EWOULDBLOCK : ErrnoOf(e);
    }
    if (failure == 0) {
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
        if (fd >= 0) return fd;
        failure = EMFILE;
    }
    ::CloseHandle(handle);
    *error = failure;
    return -1;
}

// Closing the handle lets go of the lock.
void UnlockFile(int lock) { ::_close(lock); }

// ---- Memory -------------------------------------------------------------------------------------

void AdviseLargeBlock(void*, std::size_t) {}

// ---- Error numbers ------------------------------------------------------------------------------

const int kQuotaExceeded = 0;
const int kStaleNetworkFile = 0;

// An errno value no system call gives.
const int kNotAPlainFile = 10000;

// ---- Reading whole files ------------------------------------------------------------------------

std::optional<std::string> ReadWholeDescriptor(int fd, int* error, std::size_t maxBytes) {
    auto failed = [&](int e) -> std::optional<std::string> {
        if (error) *error = e;
        return std::nullopt;
    };
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0) return failed(errno);
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) return failed(EISDIR);
    const bool regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    std::string bytes;
    // A regular file's size is known (one byte more, to see the end); pipes grow by doubling.
    const std::size_t most = maxBytes + 1;  // one byte past the limit tells "too much"
    bytes.resize(regular ? std::min(static_cast<std::size_t>(st.st_size), maxBytes) + 1
                         : std::min(std::size_t{1} << 16, most));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= most) return failed(EFBIG);
            bytes.resize(std::min(bytes.size() * 2, most));
        }
        const std::size_t room = bytes.size() - filled;
        const int n =
            ::_read(fd, bytes.data() + filled, room > (1u << 30) ? 1u << 30 : static_cast<unsigned>(room));
        if (n < 0) {
            // A pipe whose writer has gone is its end, not an error.
            if (errno == EPIPE || ::GetLastError() == ERROR_BROKEN_PIPE) break;
            return failed(errno);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > maxBytes) return failed(EFBIG);
    bytes.resize(filled);
    return bytes;
}

namespace {
// Opening a folder fails with "access denied" here; say what it is.
int OpenForReading(const std::wstring& path, int* error) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (error) *error = EISDIR;
        return -1;
    }
    // Shared for deleting too (which _wopen does not ask), so that a file being replaced at that
    // moment, whose rename holds it with delete access, is read rather than refused.
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error) *error = ErrnoOf(::GetLastError());
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        if (error) *error = EMFILE;
    }
    return fd;
}
}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, int* error, std::size_t maxBytes) {
    const int fd = OpenForReading(Wide(path), error);
    if (fd < 0) return std::nullopt;
    auto bytes = ReadWholeDescriptor(fd, error, maxBytes);
    ::_close(fd);
    return bytes;
}

std::optional<std::string> ReadPlainFile(const std::string& path, int* error) {
    const std::wstring wide = Wide(path);
    // A device (CON waits for typing) or a pipe is refused before it is opened for reading.
    if (IsDevice(KindOf(wide))) {
        if (error) *error = kNotAPlainFile;
        return std::nullopt;
    }
    const int fd = OpenForReading(wide, error);
    if (fd < 0) return std::nullopt;
    auto bytes = ReadWholeDescriptor(fd, error);
    ::_close(fd);
    return bytes;
}
