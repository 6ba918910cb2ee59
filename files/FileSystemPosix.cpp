// The file layer's system calls for Linux (see FileSystem.h).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "files/AtomicFile.h"
#include "files/FileSystem.h"

namespace {

int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// Large buffers are filled once, front to back: huge pages spare hundreds of thousands of page faults.
// Only a hint, given before the memory is first touched; the kernel may ignore it.
void AdviseHugePages(const void* data, std::size_t size) {
    constexpr std::uintptr_t kHuge = 2 << 20;
    if (size < 4 * kHuge) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

// ---- The calls a write goes through -------------------------------------------------------------

FileSystemCalls RealFileSystemCalls() {
    return FileSystemCalls{RealOpen, ::write, ::fsync, ::close, ::rename, ::unlink};
}

FileSystemCalls& FileSystemSeam() {
    static FileSystemCalls calls = RealFileSystemCalls();
    return calls;
}

// ---- Paths --------------------------------------------------------------------------------------

const char kPathSeparator = '/';
const std::string_view kPathSeparators = "/";

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::optional<std::string> AbsolutePathOf(const std::string& relative) {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
    std::string full = buffer;
    if (full.empty() || full.back() != '/') full += '/';
    return full + relative;
}

std::string FollowLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string target = real;
        std::free(real);
        return target;
    }
    // A link to a name that does not exist (yet): follow it by hand to the last name.
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof buffer) return current;
        std::string target(buffer, static_cast<std::size_t>(n));
        if (target.front() != '/') target = current.substr(0, current.rfind('/') + 1) + target;
        current = target;
    }
    return current;
}

int DescriptorNamedBy(const std::string& path) {
    int fd = -1;
    if (path == "/dev/stdout") {
        fd = STDOUT_FILENO;
    } else if (path == "/dev/stderr") {
        fd = STDERR_FILENO;
    } else {
        for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
            if (!path.starts_with(prefix)) continue;
            const std::string digits = path.substr(prefix.size());
            if (digits.empty() || digits.size() > 6 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return -1;
            fd = std::atoi(digits.c_str());
        }
    }
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1 ? fd : -1;
}

// ---- The running program and its standard streams -----------------------------------------------

std::optional<std::string> ProgramFilePath(int* error) {
    // The kernel's own record of the running file: right however the program was started.
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n < 0 || static_cast<std::size_t>(n) == sizeof buffer) {
        if (error) *error = n < 0 ? errno : ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::uint64_t ProcessNumber() { return static_cast<std::uint64_t>(::getpid()); }

CalendarDate LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    ::localtime_r(&now, &today);
    return CalendarDate{today.tm_year + 1900, today.tm_mon + 1, today.tm_mday};
}

ConfigurationEnvironment UserConfigurationEnvironment() {
    auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    return {variable("XDG_CONFIG_HOME"), variable("HOME")};
}

void PrepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

int WriteStandardStream(int stream, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(stream, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// ---- Files and folders, before a write ----------------------------------------------------------

FileFacts FileFactsOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return FileFacts{true, S_ISDIR(st.st_mode), S_ISREG(st.st_mode),
                     ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0,
                     static_cast<unsigned>(st.st_mode & 07777)};
}

bool SameExistingFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool CanCreateFilesIn(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool CreateFolders(const std::string& folder, int* error) {
    // Each prefix that ends before a separator, then the whole: "/a/b" makes "/a", then "/a/b".
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string prefix = folder.substr(0, end);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = errno;
            return false;
        }
        if (end == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = ENOTDIR;
        return false;
    }
    return true;
}

int OpenInPlace(const std::string& path) {
    // No O_TRUNC: a FIFO or a device has nothing to empty. A FIFO waits for its reader, as cp does.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR && WriteInterruption() == 0);
    return fd;
}

// ---- Writing a file -----------------------------------------------------------------------------

int CreateNewFile(const std::string& path) {
    return FileSystemSeam().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int CreateUnnamedFile(const std::string& folder) {
    const int fd = FileSystemSeam().open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Kernels without it say EISDIR (the folder itself), file systems without it EOPNOTSUPP.
    if (fd < 0 && (errno == EISDIR || errno == EINVAL || errno == EOPNOTSUPP)) errno = EOPNOTSUPP;
    return fd;
}

int NameUnnamedFile(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

void SetPermissions(int fd, unsigned permissions) { ::fchmod(fd, static_cast<mode_t>(permissions)); }

void StartWritingToDisk(int fd, std::int64_t from, std::int64_t size) {
    ::sync_file_range(fd, from, size, SYNC_FILE_RANGE_WRITE);
}

bool StartDirectWrites(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // The system refuses (EINVAL) where the file system has no direct writes, tmpfs for one.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_DIRECT) == 0;
}

void StopDirectWrites(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_DIRECT);
}

void* AllocateWriteBuffer(std::size_t size) {
    // Aligned to a large page, so that the hint can cover the whole buffer: four page faults for a
    // buffer of 8 MB instead of two thousand.
    constexpr std::size_t kHuge = 2 << 20;
    void* data = std::aligned_alloc(size >= kHuge ? kHuge : kDirectWriteAlignment,
                                    (size + kDirectWriteAlignment - 1) & ~(kDirectWriteAlignment - 1));
    if (data != nullptr && size >= kHuge) ::madvise(data, size & ~(kHuge - 1), MADV_HUGEPAGE);
    return data;
}

void FreeWriteBuffer(void* data) { std::free(data); }

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // some file systems refuse, which is harmless
    ::close(fd);
}

// ---- Signals during a write ---------------------------------------------------------------------

namespace {
// Atomics, not volatile: the writer's second thread reads them too, and the handler may run on
// either thread. Lock-free, so the handler may touch them.
std::atomic<int> g_writing{0};
std::atomic<int> g_interruption{0};
std::atomic<int> g_has_named{0};
static_assert(std::atomic<int>::is_always_lock_free);
char g_named[PATH_MAX + 1];

void OnWriteSignal(int signal) {
    int none = 0;
    if (g_writing && g_interruption.compare_exchange_strong(none, signal)) {
        return;  // the writer stops at its next step and cleans up
    }
    if (g_has_named) ::unlink(g_named);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}
}  // namespace

void InterruptWritesOnSignals() {
    struct sigaction action {};
    action.sa_handler = OnWriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a write blocked in the kernel returns and sees the signal
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void BeginWrite(const std::string& namedTemporary) {
    g_has_named = 0;
    if (!namedTemporary.empty() && namedTemporary.size() < sizeof g_named) {
        std::memcpy(g_named, namedTemporary.c_str(), namedTemporary.size() + 1);
        g_has_named = 1;
    }
    g_writing = 1;
}

void EndWrite() {
    g_writing = 0;
    g_has_named = 0;
    const int signal = g_interruption.exchange(0);
    // A signal that came too late to stop a write that then succeeded takes its usual effect now.
    if (signal != 0 && std::uncaught_exceptions() == 0) ::raise(signal);
}

int WriteInterruption() { return g_interruption; }

std::string InterruptionText(int signal) {
    switch (signal) {
        case SIGINT:
            return "se interrumpió con Ctrl+C (SIGINT)";
        case SIGTERM:
            return "se pidió terminar el programa (SIGTERM)";
        case SIGHUP:
            return "se cerró la terminal (SIGHUP)";
        default:
            return "llegó la señal " + std::to_string(signal);
    }
}

// ---- Locks --------------------------------------------------------------------------------------

int TryLockFile(const std::string& path, int* error) {
    // O_NONBLOCK: a FIFO put in the lock's place is refused below instead of waited on.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    struct stat st {};
    int failure = 0;
    if (::fstat(fd, &st) != 0)
        failure = errno;
    else if (!S_ISREG(st.st_mode))
        failure = S_ISDIR(st.st_mode) ? EISDIR : kNotAPlainFile;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        failure = errno == EAGAIN ? EWOULDBLOCK : errno;
    if (failure == 0) return fd;
    ::close(fd);
    *error = failure;
    return -1;
}

void UnlockFile(int lock) { ::close(lock); }

// ---- Memory -------------------------------------------------------------------------------------

void AdviseLargeBlock(void* data, std::size_t size) { AdviseHugePages(data, size); }

// ---- Error numbers ------------------------------------------------------------------------------

const int kQuotaExceeded = EDQUOT;
const int kStaleNetworkFile = ESTALE;
const int kNotAPlainFile = EMEDIUMTYPE;

// ---- Reading whole files ------------------------------------------------------------------------

std::optional<std::string> ReadWholeDescriptor(int fd, int* error, std::size_t maxBytes) {
    auto failed = [&](int e) -> std::optional<std::string> {
        if (error) *error = e;
        return std::nullopt;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed(errno);
    if (S_ISDIR(st.st_mode)) return failed(EISDIR);
    std::string bytes;
    // A regular file's size is known: read into one allocation of that size (one byte more, to see
    // the end), and grow only if the file grew meanwhile.
    const std::size_t most = maxBytes + 1;  // one byte past the limit tells "too much"
    if (!S_ISREG(st.st_mode)) {
        // A pipe or a device is read in blocks joined once at its end: growing one buffer by doubling
        // would hold the old and the new one at once, one and a half times the limit for an endless
        // input (/dev/zero) before it is refused.
        std::vector<std::string> blocks;
        std::size_t total = 0;
        for (;;) {
            if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
                if (total >= most) return failed(EFBIG);
                blocks.emplace_back();
                blocks.back().reserve(std::min(std::max(total, std::size_t{1} << 16), most - total));
            }
            std::string& block = blocks.back();
            const std::size_t at = block.size();
            block.resize(block.capacity());
            const ssize_t n = ::read(fd, block.data() + at, block.size() - at);
            block.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return failed(errno);
            if (n == 0) break;
            total += static_cast<std::size_t>(n);
        }
        if (total > maxBytes) return failed(EFBIG);
        if (blocks.size() == 1) return std::move(blocks.front());
        bytes.reserve(total);
        for (std::string& block : blocks) {
            bytes.append(block);
            std::string().swap(block);
        }
        return bytes;
    }
    {
        const std::size_t size = std::min(static_cast<std::size_t>(st.st_size), maxBytes) + 1;
        bytes.reserve(size);
        AdviseHugePages(bytes.data(), bytes.capacity());
        bytes.resize(size);
    }
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= most) return failed(EFBIG);
            bytes.resize(std::min(bytes.size() * 2, most));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno);
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > maxBytes) return failed(EFBIG);
    bytes.resize(filled);
    return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string& path, int* error, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    auto bytes = ReadWholeDescriptor(fd, error, maxBytes);
    ::close(fd);
    return bytes;
}

std::optional<std::string> ReadPlainFile(const std::string& path, int* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) != 0) {
        if (error) *error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        if (error) *error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        if (error) *error = kNotAPlainFile;
    } else {
        bytes = ReadWholeDescriptor(fd, error);
    }
    ::close(fd);
    return bytes;
}
