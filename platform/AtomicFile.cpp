#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/UserError.h"

namespace {

int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// A failed system call inside the writer, carried to the one place that cleans up and reports.
struct SystemFailure {
    int error;
    const char* action;  // "escribir", "reemplazar" ...
};

class FileSink : public ByteSink {
  public:
    explicit FileSink(int fd) : fd_(fd) {}
    void Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = FileSystemSeam().write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw SystemFailure{n < 0 ? errno : EIO, "escribir"};
            bytes.remove_prefix(static_cast<std::size_t>(n));
            written_ += static_cast<off_t>(n);
        }
        // Start writing large files to disk while the rest is still produced, so the final flush
        // has little left to wait for. Only a hint: its failure changes nothing.
        if (written_ - kicked_ >= kKickBytes) {
            ::sync_file_range(fd_, kicked_, written_ - kicked_, SYNC_FILE_RANGE_WRITE);
            kicked_ = written_;
        }
    }

  private:
    static constexpr off_t kKickBytes = 8 << 20;
    int fd_;
    off_t written_ = 0;
    off_t kicked_ = 0;
};

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void Fail(const std::string& full, const char* action, int error, bool existed) {
    std::string message = "No se pudo " + std::string(action) + " el archivo " + Quoted(full) + ": " +
                          SystemErrorText(error) + ".";
    if (std::string_view(action) != "crear") {
        message += existed ? " El archivo anterior quedó como estaba." : " No se creó ningún archivo.";
    }
    throw UserError(message);
}

// Large buffers are filled once, front to back: huge pages spare hundreds of thousands of page faults.
// Only a hint, given before the memory is first touched; the kernel may ignore it.
void AdviseHugePages(const void* data, std::size_t size) {
    constexpr std::uintptr_t kHuge = 2 << 20;
    if (size < 4 * kHuge) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void SyncFolderBestEffort(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // makes the rename itself durable; some file systems refuse, which is harmless
    ::close(fd);
}

}  // namespace

FileSystemCalls RealFileSystemCalls() {
    return FileSystemCalls{RealOpen, ::write, ::fsync, ::close, ::rename, ::unlink};
}

FileSystemCalls& FileSystemSeam() {
    static FileSystemCalls calls = RealFileSystemCalls();
    return calls;
}

std::string FullPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
    std::string full = buffer;
    if (full.back() != '/') full += '/';
    return full + path;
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
        default:
            return std::string("error del sistema: ") + std::strerror(error);
    }
}

void WriteFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce) {
    std::string full = FullPath(path);
    struct stat st {};
    // Replace the file a link points to, not the link.
    if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(full.c_str(), nullptr)) {
            full = real;
            std::free(real);
        }
    }
    const bool existed = ::stat(full.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) Fail(full, "crear", EISDIR, existed);
    const std::size_t slash = full.rfind('/');
    const std::string folder = slash == 0 ? "/" : full.substr(0, slash);
    const std::string name = full.substr(slash + 1);
    if (name.empty()) Fail(full, "crear", EISDIR, existed);

    FileSystemCalls& fs = FileSystemSeam();
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // Only the name's start: the suffix would push a name near the 255-byte limit past it.
        temp = folder + "/." + name.substr(0, 200) + ".tmp-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1));
        fd = fs.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) Fail(full, "crear", errno, existed);
    if (existed) ::fchmod(fd, st.st_mode & 07777);  // keep the replaced file's permissions

    auto discard = [&] {
        if (fd >= 0) fs.close(fd);
        fd = -1;
        fs.unlink(temp.c_str());
    };
    try {
        FileSink sink(fd);
        produce(sink);
        if (fs.fsync(fd) != 0) throw SystemFailure{errno, "escribir"};
        const int closing = fs.close(fd);
        fd = -1;
        if (closing != 0) throw SystemFailure{errno, "escribir"};
        if (fs.rename(temp.c_str(), full.c_str()) != 0) throw SystemFailure{errno, "reemplazar"};
    } catch (const SystemFailure& failure) {
        discard();
        // Renaming onto a name that did not exist is, to the user, creating the file.
        const bool first_file = !existed && std::string_view(failure.action) == "reemplazar";
        Fail(full, first_file ? "crear" : failure.action, failure.error, existed);
    } catch (...) {
        discard();
        throw;
    }
    SyncFolderBestEffort(folder);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    WriteFileAtomically(path, [bytes](ByteSink& sink) { sink.Write(bytes); });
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
