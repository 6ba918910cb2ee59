// The file layer's system calls for Linux (see FileSystem.h).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

FileSystemCalls RealFileSystemCalls() {
    return FileSystemCalls{RealOpen, ::write, ::fsync, ::close, ::rename, ::unlink};
}

FileSystemCalls& FileSystemSeam() {
    static FileSystemCalls calls = RealFileSystemCalls();
    return calls;
}

const char kPathSeparator = '/';

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::optional<std::string> CurrentFolder() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
    return std::string(buffer);
}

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

FileFacts FileFactsOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return FileFacts{true, S_ISDIR(st.st_mode), static_cast<unsigned>(st.st_mode & 07777)};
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

std::string FollowLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string target = real;
    std::free(real);
    return target;
}

int CreateNewFile(const std::string& path) {
    return FileSystemSeam().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

void SetPermissions(int fd, unsigned permissions) { ::fchmod(fd, static_cast<mode_t>(permissions)); }

void StartWritingToDisk(int fd, std::int64_t from, std::int64_t size) {
    ::sync_file_range(fd, from, size, SYNC_FILE_RANGE_WRITE);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // some file systems refuse, which is harmless
    ::close(fd);
}

std::string SystemErrorText(int error) {
    switch (error) {
        case ENOENT:
            return "no existe la carpeta o el archivo";
        case ENOTDIR:
            return "una parte de la ruta no es una carpeta";
        case EISDIR:
            return "es una carpeta, no un archivo";
        case EACCES:
        case EPERM:
            return "permiso denegado";
        case EROFS:
            return "el disco es de solo lectura";
        case ENOSPC:
            return "no queda espacio en el disco";
        case EDQUOT:
            return "se agotó la cuota de disco";
        case EIO:
            return "error de entrada o salida del disco";
        case ENAMETOOLONG:
            return "el nombre es demasiado largo";
        case EMFILE:
        case ENFILE:
            return "hay demasiados archivos abiertos";
        case EXDEV:
            return "el archivo temporal y el destino están en discos distintos";
        case EBUSY:
            return "el archivo está en uso";
        case ELOOP:
            return "la ruta tiene demasiados enlaces simbólicos";
        case EFBIG:
            return "el archivo es demasiado grande";
        case EPIPE:
            return "la salida se cerró antes de terminar";
        case ENOMEM:
            return "no hay memoria suficiente";
        case EBADF:
            return "el archivo no está abierto para esta operación";
        case EINVAL:
            return "el sistema no admite la operación con estos valores";
        case EEXIST:
            return "ya existe";
        case ENOTEMPTY:
            return "la carpeta no está vacía";
        case ETXTBSY:
            return "el archivo es un programa en uso";
        case EAGAIN:
            return "el recurso no está disponible por ahora";
        case EINTR:
            return "la operación fue interrumpida";
        case ENXIO:
        case ENODEV:
            return "el dispositivo no existe o no está conectado";
        case ESPIPE:
            return "no se puede saltar dentro de una tubería";
        case EOVERFLOW:
            return "el archivo es demasiado grande para leerlo";
        case ENOSYS:
        case EOPNOTSUPP:
            return "el sistema no admite la operación";
        case EMLINK:
            return "hay demasiados enlaces";
        case ETIMEDOUT:
            return "se agotó el tiempo de espera";
        case ESTALE:
            return "el archivo en la red ya no es válido";
        case ENOTCONN:
        case ECONNRESET:
        case ECONNABORTED:
        case EHOSTUNREACH:
        case ENETDOWN:
        case ENETUNREACH:
            return "se perdió la conexión con la red";
        default:
            // The system's own text would be English: the number lets support look it up.
            return "error del sistema número " + std::to_string(error);
    }
}

std::optional<std::string> ReadWholeDescriptor(int fd, int* error) {
    auto failed = [&](int e) -> std::optional<std::string> {
        if (error) *error = e;
        return std::nullopt;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed(errno);
    if (S_ISDIR(st.st_mode)) return failed(EISDIR);
    std::string bytes;
    // A regular file's size is known: read into one allocation of that size (one byte more, to see
    // the end), and grow only if the file grew meanwhile. Pipes grow by doubling.
    if (S_ISREG(st.st_mode)) {
        bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
        AdviseHugePages(bytes.data(), bytes.capacity());
    }
    bytes.resize(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : std::size_t{1} << 16);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno);
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string& path, int* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    auto bytes = ReadWholeDescriptor(fd, error);
    ::close(fd);
    return bytes;
}
