#include "files/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "common/UserError.h"
#include "files/FileSystem.h"

namespace {

// A failed system call inside the writer, carried to the one place that cleans up and reports.
struct SystemFailure {
    int error;
    const char* action;  // "escribir", "reemplazar" ...
};

// A signal asked the write to stop (see InterruptWritesOnSignals).
struct Interrupted {
    int signal;
};

void StopIfInterrupted() {
    if (const int signal = WriteInterruption()) throw Interrupted{signal};
}

// Marks a write for the signal handling, to its end however it ends.
class WriteMark {
  public:
    WriteMark() { BeginWrite(""); }
    ~WriteMark() { EndWrite(); }
    void Named(const std::string& temporary) { BeginWrite(temporary); }
    WriteMark(const WriteMark&) = delete;
    WriteMark& operator=(const WriteMark&) = delete;
};

// Hands bytes to the system with the seam's write, retrying what a call leaves over. A signal that
// asked to stop is seen before each call.
class DiskWriter {
  public:
    explicit DiskWriter(int fd) : fd_(fd) {}

    // From here on, whole aligned pieces go to the disk directly where the file system allows it
    // (FileSystem.h); the caller's pieces must then start aligned in memory.
    void GoDirect() { direct_ = written_ % kDirectWriteAlignment == 0 && StartDirectWrites(fd_); }

    void Write(std::string_view bytes) {
        if (direct_) {
            const std::size_t whole = bytes.size() & ~(kDirectWriteAlignment - 1);
            bytes.remove_prefix(WriteDirect(bytes.substr(0, whole)));
            // An odd length is the file's last piece: it goes through the cache like a small file.
            if (!bytes.empty()) StopDirect();
        }
        while (!bytes.empty()) {
            StopIfInterrupted();
            const auto n = FileSystemSeam().write(fd_, bytes.data(), std::min(bytes.size(), kCallBytes));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw SystemFailure{n < 0 ? errno : EIO, "escribir"};
            bytes.remove_prefix(static_cast<std::size_t>(n));
            written_ += n;
        }
        // Start writing large files to disk while the rest is still produced, so the final flush
        // has little left to wait for. Only a hint: its failure changes nothing.
        if (written_ - kicked_ >= kKickBytes) {
            StartWritingToDisk(fd_, kicked_, written_ - kicked_);
            kicked_ = written_;
        }
    }

  private:
    // At most this much per call through the cache. Larger calls were measured to cost more, not
    // less: on Linux 6.18 in our virtual machine, copying a call of 256 KB or more into the page
    // cache took ten times as long per byte as 64 KB calls did (bench/README.md).
    static constexpr std::size_t kCallBytes = std::size_t{64} << 10;
    static constexpr std::int64_t kKickBytes = 8 << 20;

    // Writes what it can of an aligned piece directly, in one call where the system takes it all;
    // gives the count written. A file system that takes the flag but refuses the write (EINVAL), or
    // a call that stops at an odd count, ends direct writing: the caller writes the rest the
    // ordinary way.
    std::size_t WriteDirect(std::string_view piece) {
        std::size_t done = 0;
        while (direct_ && done < piece.size()) {
            StopIfInterrupted();
            const auto n = FileSystemSeam().write(fd_, piece.data() + done, piece.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EINVAL) {
                StopDirect();
                break;
            }
            if (n <= 0) throw SystemFailure{n < 0 ? errno : EIO, "escribir"};
            done += static_cast<std::size_t>(n);
            written_ += n;
            kicked_ = written_;  // nothing of it waits in the cache
            if (static_cast<std::size_t>(n) % kDirectWriteAlignment != 0) StopDirect();
        }
        return done;
    }

    void StopDirect() {
        if (direct_) StopDirectWrites(fd_);
        direct_ = false;
    }

    int fd_;
    bool direct_ = false;
    std::int64_t written_ = 0;
    std::int64_t kicked_ = 0;
};

// Writes straight through, each Write a system call: for FIFOs, devices and standard output, where
// a reader may be waiting for every line and Ctrl+C must reach a write blocked on a slow reader.
class FileSink : public ByteSink {
  public:
    explicit FileSink(int fd) : disk_(fd) {}
    void Write(std::string_view bytes) override { disk_.Write(bytes); }

  private:
    DiskWriter disk_;
};

// The temporary file's sink. Producing the bytes and handing them to the system overlap instead of
// taking turns: the producer fills one large buffer while a second thread writes the other. A file
// that fits in one buffer is written by the caller at the end, with no thread; a larger one goes to
// the disk directly where the file system allows it, so that the disk works while the rest is
// produced and the final flush finds little left to write.
// A failure on the thread (a full disk, a signal) is thrown to the producer at its next hand-over or
// in Finish, as the same exception it would have met writing itself.
class OverlappedFileSink : public ByteSink {
  public:
    explicit OverlappedFileSink(int fd)
        : disk_(fd), buffers_{WriteBuffer(static_cast<char*>(AllocateWriteBuffer(kBufferBytes)))} {
        if (!buffers_[0]) throw std::bad_alloc();
        filling_ = buffers_[0].get();
    }
    // Without Finish (the producer failed): the thread stops after what it is writing, unfinished.
    ~OverlappedFileSink() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    OverlappedFileSink(const OverlappedFileSink&) = delete;
    OverlappedFileSink& operator=(const OverlappedFileSink&) = delete;

    void Write(std::string_view bytes) override {
        StopIfInterrupted();
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), kBufferBytes - filled_);
            std::memcpy(filling_ + filled_, bytes.data(), n);
            filled_ += n;
            bytes.remove_prefix(n);
            if (filled_ == kBufferBytes) HandOver();
        }
    }

    bool DiscardsOnFailure() const override { return true; }

    // Writes what is left and waits until every byte has reached the system.
    void Finish() {
        if (!thread_.joinable()) {
            disk_.Write({filling_, filled_});
        } else {
            if (filled_ > 0) HandOver();
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&] { return pending_ == nullptr; });
            if (failure_) std::rethrow_exception(failure_);
        }
        filled_ = 0;
    }

  private:
    // A direct write waits for the disk, so each should be large; the buffers come in large pages,
    // a few page faults each (bench/README.md).
    static constexpr std::size_t kBufferBytes = std::size_t{4} << 20;
    struct FreeBuffer {
        void operator()(char* data) const { FreeWriteBuffer(data); }
    };
    using WriteBuffer = std::unique_ptr<char[], FreeBuffer>;

    void HandOver() {
        if (!thread_.joinable() && !StartThread()) {  // no thread to be had: write in turns, as before
            disk_.Write({filling_, filled_});
            filled_ = 0;
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return pending_ == nullptr; });
        if (failure_) std::rethrow_exception(failure_);
        pending_ = filling_;
        pending_size_ = filled_;
        lock.unlock();
        ready_.notify_one();
        filling_ = filling_ == buffers_[0].get() ? buffers_[1].get() : buffers_[0].get();
        filled_ = 0;
    }

    bool StartThread() {
        try {
            buffers_[1] = WriteBuffer(static_cast<char*>(AllocateWriteBuffer(kBufferBytes)));
            if (!buffers_[1]) return false;
            disk_.GoDirect();
            thread_ = std::thread([this] { Run(); });
            return true;
        } catch (const std::exception&) {  // no thread: the caller writes instead
            return false;
        }
    }

    void Run() {
        for (;;) {
            std::string_view bytes;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [&] { return pending_ != nullptr || stopping_; });
                if (stopping_) return;
                bytes = {pending_, pending_size_};
            }
            std::exception_ptr failure;
            try {
                disk_.Write(bytes);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                pending_ = nullptr;
                failure_ = failure;
            }
            done_.notify_one();
            if (failure) return;
        }
    }

    DiskWriter disk_;  // used by one thread at a time: the producer's until the thread starts
    WriteBuffer buffers_[2];
    char* filling_;  // the producer's buffer
    std::size_t filled_ = 0;

    std::mutex mutex_;
    std::condition_variable ready_;  // a buffer was handed over, or stopping_ was set
    std::condition_variable done_;   // the thread wrote pending_, or failed
    const char* pending_ = nullptr;  // the thread's buffer, until written
    std::size_t pending_size_ = 0;
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::thread thread_;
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

}  // namespace

std::string FullPath(const std::string& path) {
    if (path.empty() || IsAbsolutePath(path)) return path;
    return AbsolutePathOf(path).value_or(path);
}

std::string SystemErrorText(int error) {
    // Numbers only some systems have; 0 where the system has none.
    if (error == kNotAPlainFile) return "no es un archivo común, sino una tubería o un dispositivo";
    if (error != 0 && error == kQuotaExceeded) return "se agotó la cuota de disco";
    if (error != 0 && error == kStaleNetworkFile) return "el archivo en la red ya no es válido";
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

namespace {

// Writes into what is there instead of replacing it: a FIFO, a device, an open descriptor. There is
// no old file to keep; a failure leaves what was written so far, as a plain write does.
void WriteInPlace(const std::string& full, int fd, const std::function<void(ByteSink&)>& produce) {
    WriteMark mark;
    try {
        FileSink sink(fd);
        produce(sink);
    } catch (const SystemFailure& failure) {
        throw UserError("No se pudo escribir en " + Quoted(full) + ": " + SystemErrorText(failure.error) +
                        ".");
    } catch (const Interrupted& interrupted) {
        throw UserError("No se terminó de escribir en " + Quoted(full) + ": " +
                        InterruptionText(interrupted.signal) + ".");
    }
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce) {
    const std::string given = FullPath(path);
    // A name for an open descriptor (/dev/stdout) is written through it, as the shell set it up.
    if (const int fd = DescriptorNamedBy(given); fd >= 0) {
        WriteInPlace(given, fd, produce);
        return;
    }
    // Through a link to the file it leads to, as cp writes; a link that leads nowhere yet gets its file.
    const std::string full = FollowLink(given);
    const FileFacts target = FileFactsOf(full);
    const bool existed = target.exists;
    if (target.folder) Fail(full, "crear", EISDIR, existed);
    if (existed && !target.regular) {  // a FIFO or a device: never swapped for a plain file
        const int fd = OpenInPlace(full);
        if (fd < 0) throw UserError("No se pudo abrir " + Quoted(full) + ": " + SystemErrorText(errno) + ".");
        try {
            WriteInPlace(full, fd, produce);
        } catch (...) {
            FileSystemSeam().close(fd);
            throw;
        }
        if (FileSystemSeam().close(fd) != 0) {
            throw UserError("No se pudo escribir en " + Quoted(full) + ": " + SystemErrorText(errno) + ".");
        }
        return;
    }
    // What a plain write could not open is not replaced behind its back.
    if (existed && !target.writable) Fail(full, "reemplazar", EACCES, existed);
    const std::size_t slash = full.find_last_of(kPathSeparators);
    const std::string folder = slash == 0 ? full.substr(0, 1) : full.substr(0, slash);
    const std::string name = full.substr(slash + 1);
    if (name.empty()) Fail(full, "crear", EISDIR, existed);

    FileSystemCalls& fs = FileSystemSeam();
    static std::atomic<unsigned> counter{0};
    // Only the name's start: the suffix would push a name near the 255-byte limit past it.
    auto nextName = [&] {
        return folder + kPathSeparator + "." + name.substr(0, 200) + ".tmp-" +
               std::to_string(ProcessNumber()) + "-" + std::to_string(counter.fetch_add(1));
    };
    WriteMark mark;
    std::string temp;  // the temporary file's name, once it has one
    int fd = CreateUnnamedFile(folder);
    if (fd < 0 && errno == EOPNOTSUPP) {
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            const std::string candidate = nextName();
            fd = CreateNewFile(candidate);
            if (fd >= 0) temp = candidate;
            if (fd < 0 && errno != EEXIST) break;
        }
        mark.Named(temp);
    }
    if (fd < 0) Fail(full, "crear", errno, existed);
    if (existed) SetPermissions(fd, target.permissions);  // keep the replaced file's permissions

    auto discard = [&] {
        if (fd >= 0) fs.close(fd);
        fd = -1;
        if (!temp.empty()) fs.unlink(temp.c_str());
    };
    try {
        {
            OverlappedFileSink sink(fd);
            produce(sink);
            sink.Finish();
        }
        StopIfInterrupted();
        if (fs.fsync(fd) != 0) throw SystemFailure{errno, "escribir"};
        StopIfInterrupted();
        // Complete and on disk: only now does it get a name, beside the target.
        for (int attempt = 0; temp.empty() && attempt < 100; ++attempt) {
            const std::string candidate = nextName();
            if (NameUnnamedFile(fd, candidate) == 0) {
                temp = candidate;
                mark.Named(temp);
            } else if (errno != EEXIST) {
                throw SystemFailure{errno, "escribir"};
            }
        }
        if (temp.empty()) throw SystemFailure{EEXIST, "escribir"};
        const int closing = fs.close(fd);
        fd = -1;
        if (closing != 0) throw SystemFailure{errno, "escribir"};
        StopIfInterrupted();
        if (fs.rename(temp.c_str(), full.c_str()) != 0) throw SystemFailure{errno, "reemplazar"};
    } catch (const SystemFailure& failure) {
        discard();
        // Renaming onto a name that did not exist is, to the user, creating the file.
        const bool first_file = !existed && std::string_view(failure.action) == "reemplazar";
        Fail(full, first_file ? "crear" : failure.action, failure.error, existed);
    } catch (const Interrupted& interrupted) {
        discard();
        throw UserError(
            "No se escribió el archivo " + Quoted(full) + ": " + InterruptionText(interrupted.signal) +
            (existed ? ". El archivo anterior quedó como estaba." : ". No se creó ningún archivo."));
    } catch (...) {
        discard();
        throw;
    }
    SyncFolder(folder);  // makes the rename itself durable
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    WriteFileAtomically(path, [bytes](ByteSink& sink) { sink.Write(bytes); });
}
