#include "files/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "common/UserError.h"
#include "files/FileSystem.h"
#include "files/OverlappedFileSink.h"

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void Fail(const std::string& full, WriteStep step, int error, bool existed) {
    std::string message = "No se pudo " + std::string(VerbOf(step)) + " el archivo " + Quoted(full) + ": " +
                          SystemErrorText(error) + ".";
    if (step != WriteStep::kCreate) {
        message += existed ? " El archivo anterior quedó como estaba." : " No se creó ningún archivo.";
    }
    throw UserError(message);
}

}  // namespace

std::string FullPath(const std::string& path) {
    if (path.empty() || IsAbsolutePath(path)) return path;
    return AbsolutePathOf(path).value_or(path);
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
    if (target.folder) Fail(full, WriteStep::kCreate, EISDIR, existed);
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
    if (existed && !target.writable) Fail(full, WriteStep::kReplace, EACCES, existed);
    const std::size_t slash = full.find_last_of(kPathSeparators);
    const std::string folder = slash == 0 ? full.substr(0, 1) : full.substr(0, slash);
    const std::string name = full.substr(slash + 1);
    if (name.empty()) Fail(full, WriteStep::kCreate, EISDIR, existed);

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
    if (fd < 0) Fail(full, WriteStep::kCreate, errno, existed);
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
        if (fs.fsync(fd) != 0) throw SystemFailure{errno, WriteStep::kWrite};
        StopIfInterrupted();
        // Complete and on disk: only now does it get a name, beside the target.
        for (int attempt = 0; temp.empty() && attempt < 100; ++attempt) {
            const std::string candidate = nextName();
            if (NameUnnamedFile(fd, candidate) == 0) {
                temp = candidate;
                mark.Named(temp);
            } else if (errno != EEXIST) {
                throw SystemFailure{errno, WriteStep::kWrite};
            }
        }
        if (temp.empty()) throw SystemFailure{EEXIST, WriteStep::kWrite};
        const int closing = fs.close(fd);
        fd = -1;
        if (closing != 0) throw SystemFailure{errno, WriteStep::kWrite};
        StopIfInterrupted();
        if (fs.rename(temp.c_str(), full.c_str()) != 0) throw SystemFailure{errno, WriteStep::kReplace};
    } catch (const SystemFailure& failure) {
        discard();
        // Renaming onto a name that did not exist is, to the user, creating the file.
        const bool first_file = !existed && failure.step == WriteStep::kReplace;
        Fail(full, first_file ? WriteStep::kCreate : failure.step, failure.error, existed);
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
