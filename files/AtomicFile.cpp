#include "files/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "common/UserError.h"
#include "files/FileSystem.h"

namespace {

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
            const auto n = FileSystemSeam().write(fd_, bytes.data(), bytes.size());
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
    static constexpr std::int64_t kKickBytes = 8 << 20;
    int fd_;
    std::int64_t written_ = 0;
    std::int64_t kicked_ = 0;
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
    std::optional<std::string> full = CurrentFolder();
    if (!full) return path;
    if (full->empty() || full->back() != kPathSeparator) *full += kPathSeparator;
    return *full + path;
}

void WriteFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce) {
    // Replace the file a link points to, not the link.
    const std::string full = FollowLink(FullPath(path));
    const FileFacts target = FileFactsOf(full);
    const bool existed = target.exists;
    if (target.folder) Fail(full, "crear", EISDIR, existed);
    const std::size_t slash = full.rfind(kPathSeparator);
    const std::string folder = slash == 0 ? std::string(1, kPathSeparator) : full.substr(0, slash);
    const std::string name = full.substr(slash + 1);
    if (name.empty()) Fail(full, "crear", EISDIR, existed);

    FileSystemCalls& fs = FileSystemSeam();
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // Only the name's start: the suffix would push a name near the 255-byte limit past it.
        temp = folder + kPathSeparator + "." + name.substr(0, 200) + ".tmp-" +
               std::to_string(ProcessNumber()) + "-" + std::to_string(counter.fetch_add(1));
        fd = CreateNewFile(temp);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) Fail(full, "crear", errno, existed);
    if (existed) SetPermissions(fd, target.permissions);  // keep the replaced file's permissions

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
    SyncFolder(folder);  // makes the rename itself durable
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    WriteFileAtomically(path, [bytes](ByteSink& sink) { sink.Write(bytes); });
}
