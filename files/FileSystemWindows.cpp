// The file layer's system calls for Windows (see FileSystem.h). Paths arrive as UTF-8 and reach the
// system as UTF-16 through the wide calls, so "Año 2026" stays itself; every file is opened in
// binary mode, so no CR is added or dropped.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>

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
// is on disk, which POSIX gets from syncing the folder.
int RealRename(const char* from, const char* to) {
    if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return Failed(::GetLastError());
}

int RealUnlink(const char* path) { return ::_wunlink(Wide(path).c_str()); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsConsole(int stream, DWORD* mode) {
    const HANDLE handle = HandleOf(stream);
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, mode);
}

}  // namespace

FileSystemCalls RealFileSystemCalls() {
    return FileSystemCalls{RealOpen, RealWrite, RealFsync, ::_close, RealRename, RealUnlink};
}

FileSystemCalls& FileSystemSeam() {
    static FileSystemCalls calls = RealFileSystemCalls();
    return calls;
}

const char kPathSeparator = '\\';
const std::string_view kPathSeparators = "\\/";
const int kQuotaExceeded = 0;
const int kStaleNetworkFile = 0;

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

FileFacts FileFactsOf(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    return FileFacts{true, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, 0};
}

// Windows' access checks ignore a folder's access rights, so ask the only way that is sure: create a
// file there, which the system removes again as it is closed.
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

// Links are rare on Windows and need rights to create; the replace step acts on the name given.
std::string FollowLink(const std::string& path) { return path; }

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

// A new file gets the folder's access rights, as any file the user saves there would.
void SetPermissions(int, unsigned) {}

// The system writes behind on its own; FlushFileBuffers waits for the rest.
void StartWritingToDisk(int, std::int64_t, std::int64_t) {}

void AdviseLargeBlock(void*, std::size_t) {}

// MOVEFILE_WRITE_THROUGH already made the replace durable.
void SyncFolder(const std::string&) {}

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

std::optional<std::string> ReadWholeDescriptor(int fd, int* error) {
    auto failed = [&](int e) -> std::optional<std::string> {
        if (error) *error = e;
        return std::nullopt;
    };
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0) return failed(errno);
    const bool regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    std::string bytes;
    // A regular file's size is known (one byte more, to see the end); pipes grow by doubling.
    bytes.resize(regular ? static_cast<std::size_t>(st.st_size) + 1 : std::size_t{1} << 16);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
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
    bytes.resize(filled);
    return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string& path, int* error) {
    const std::wstring wide = Wide(path);
    // Opening a folder fails with "access denied" here; say what it is.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (error) *error = EISDIR;
        return std::nullopt;
    }
    const int fd = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    auto bytes = ReadWholeDescriptor(fd, error);
    ::_close(fd);
    return bytes;
}
