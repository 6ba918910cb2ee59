#include "files/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/UserError.h"
#include "files/FileSystem.h"
#include "files/OverlappedFileSink.h"

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

std::string FullPath(const std::string& path) {
    if (path.empty() || IsAbsolutePath(path)) return path;
    return AbsolutePathOf(path).value_or(path);
}

namespace {

// Where a write goes, found before anything is created.
struct Target {
    enum class Kind : std::uint8_t { kFile, kInPlace, kDescriptor };
    Kind kind = Kind::kFile;
    std::string full;  // as messages name it
    bool existed = false;
    unsigned permissions = 0;
    int fd = -1;  // kDescriptor: the open descriptor the path names
    std::string folder, name;
};

// Fills target; throws SystemFailure when it can be no plain write's (a folder, a file that may not
// be written), with what is known of it filled in for the message.
void Resolve(const std::string& path, Target& target) {
    const std::string given = FullPath(path);
    // A name for an open descriptor (/dev/stdout) is written through it, as the shell set it up.
    if (const int fd = DescriptorNamedBy(given); fd >= 0) {
        target.kind = Target::Kind::kDescriptor;
        target.full = given;
        target.fd = fd;
        return;
    }
    // Through a link to the file it leads to, as cp writes; a link that leads nowhere yet gets its file.
    target.full = FollowLink(given);
    const FileFacts facts = FileFactsOf(target.full);
    target.existed = facts.exists;
    target.permissions = facts.permissions;
    if (facts.folder) throw SystemFailure{EISDIR, WriteStep::kCreate};
    if (facts.exists && !facts.regular) {  // a FIFO or a device: never swapped for a plain file
        target.kind = Target::Kind::kInPlace;
        return;
    }
    // What a plain write could not open is not replaced behind its back.
    if (facts.exists && !facts.writable) throw SystemFailure{EACCES, WriteStep::kReplace};
    const std::size_t slash = target.full.find_last_of(kPathSeparators);
    target.folder = slash == 0 ? target.full.substr(0, 1) : target.full.substr(0, slash);
    target.name = target.full.substr(slash + 1);
    if (target.name.empty()) throw SystemFailure{EISDIR, WriteStep::kCreate};
}

// The message of a write that failed at step: "No se pudo escribir el archivo "/x/r.xml": no queda
// espacio en el disco." and what became of the file, unless `outcome` says it instead.
std::string FailureText(const Target& target, WriteStep step, int error, const std::string* outcome) {
    // Renaming onto a name that did not exist is, to the user, creating the file.
    if (!target.existed && step == WriteStep::kReplace) step = WriteStep::kCreate;
    std::string message = "No se pudo " + std::string(VerbOf(step)) + " el archivo " + Quoted(target.full) +
                          ": " + SystemErrorText(error) + ".";
    if (outcome != nullptr) return message + " " + *outcome;
    if (step != WriteStep::kCreate)
        message += target.existed ? " El archivo anterior quedó como estaba." : " No se creó ningún archivo.";
    return message;
}

// Turns the exception being handled into the writer's message for target: a failed system call or a
// signal become UserError; anything else (the producer's own error) passes on unchanged.
[[noreturn]] void Report(const Target& target, const std::string* outcome = nullptr) {
    try {
        throw;
    } catch (const SystemFailure& failure) {
        throw UserError(FailureText(target, failure.step, failure.error, outcome));
    } catch (const Interrupted& interrupted) {
        throw UserError("No se escribió el archivo " + Quoted(target.full) + ": " +
                        InterruptionText(interrupted.signal) + ". " +
                        (outcome          ? *outcome
                         : target.existed ? "El archivo anterior quedó como estaba."
                                          : "No se creó ningún archivo."));
    }
}

// Writes into what is there instead of replacing it: a FIFO, a device, an open descriptor. There is
// no old file to keep; a failure leaves what was written so far, as a plain write does.
void WriteInPlace(const Target& target, const std::function<void(ByteSink&)>& produce) {
    const int fd = target.kind == Target::Kind::kDescriptor ? target.fd : OpenInPlace(target.full);
    if (fd < 0)
        throw UserError("No se pudo abrir " + Quoted(target.full) + ": " + SystemErrorText(errno) + ".");
    const bool ours = target.kind == Target::Kind::kInPlace;
    try {
        FileSink sink(fd);
        produce(sink);
    } catch (const SystemFailure& failure) {
        if (ours) FileSystemSeam().close(fd);
        throw UserError("No se pudo escribir en " + Quoted(target.full) + ": " +
                        SystemErrorText(failure.error) + ".");
    } catch (const Interrupted& interrupted) {
        if (ours) FileSystemSeam().close(fd);
        throw UserError("No se terminó de escribir en " + Quoted(target.full) + ": " +
                        InterruptionText(interrupted.signal) + ".");
    } catch (...) {
        if (ours) FileSystemSeam().close(fd);
        throw;
    }
    if (ours && FileSystemSeam().close(fd) != 0)
        throw UserError("No se pudo escribir en " + Quoted(target.full) + ": " + SystemErrorText(errno) +
                        ".");
}

// A new file's content on its way to its target: without a name where the system allows it, else
// under a name no one else uses, beside the target.
struct Temporary {
    explicit Temporary(Target of) : target(std::move(of)) {}
    Target target;
    int fd = -1;
    std::string name;  // "" while it has none
};

std::string TemporaryName(const Target& target) {
    static std::atomic<unsigned> counter{0};
    // Only the name's start: the suffix would push a name near the 255-byte limit past it.
    return target.folder + kPathSeparator + "." + target.name.substr(0, 200) + ".tmp-" +
           std::to_string(ProcessNumber()) + "-" + std::to_string(counter.fetch_add(1));
}

// Throws SystemFailure when no temporary file can be made.
Temporary Create(const Target& target, WriteMark& mark) {
    Temporary t{target};
    t.fd = CreateUnnamedFile(target.folder);
    if (t.fd < 0 && errno == EOPNOTSUPP) {
        for (int attempt = 0; t.fd < 0 && attempt < 100; ++attempt) {
            const std::string candidate = TemporaryName(target);
            t.fd = CreateNewFile(candidate);
            if (t.fd >= 0) t.name = candidate;
            if (t.fd < 0 && errno != EEXIST) break;
        }
        mark.Named(t.name);
    }
    if (t.fd < 0) throw SystemFailure{errno, WriteStep::kCreate};
    if (target.existed) SetPermissions(t.fd, target.permissions);  // keep the replaced file's permissions
    return t;
}

void Fill(Temporary& t, const std::function<void(ByteSink&)>& produce) {
    OverlappedFileSink sink(t.fd);
    produce(sink);
    sink.Finish();
}

// A batch's file, mostly a few kilobytes: gathered in a buffer the batch keeps from file to file and
// handed to the system in one call, instead of a writer's 4 MB buffers for each file, whose first
// touch costs more than the file (the system clears a large page). A file that outgrows the buffer
// goes on through the overlapped writer, as a single file would.
class GatheringSink : public ByteSink {
  public:
    static constexpr std::size_t kGatherBytes = std::size_t{1} << 20;

    GatheringSink(int fd, std::string& buffer) : fd_(fd), buffer_(buffer) { buffer_.clear(); }

    void Write(std::string_view bytes) override {
        if (!large_ && buffer_.size() + bytes.size() <= kGatherBytes) {
            StopIfInterrupted();
            buffer_.append(bytes);
            return;
        }
        if (!large_) {
            large_.emplace(fd_);
            large_->Write(buffer_);
        }
        large_->Write(bytes);
    }
    bool DiscardsOnFailure() const override { return true; }

    void Finish() {
        if (large_) {
            large_->Finish();
        } else {
            DiskWriter(fd_).Write(buffer_);
        }
    }

  private:
    int fd_;
    std::string& buffer_;
    std::optional<OverlappedFileSink> large_;
};

void Flush(Temporary& t) {
    StopIfInterrupted();
    if (FileSystemSeam().fsync(t.fd) != 0) throw SystemFailure{errno, WriteStep::kWrite};
}

// Gives a flushed file its target's name. Complete and on disk: only now does it get a name at all.
void Place(Temporary& t, WriteMark& mark) {
    FileSystemCalls& fs = FileSystemSeam();
    StopIfInterrupted();
    for (int attempt = 0; t.name.empty() && attempt < 100; ++attempt) {
        const std::string candidate = TemporaryName(t.target);
        if (NameUnnamedFile(t.fd, candidate) == 0) {
            t.name = candidate;
            mark.Named(t.name);
        } else if (errno != EEXIST) {
            throw SystemFailure{errno, WriteStep::kWrite};
        }
    }
    if (t.name.empty()) throw SystemFailure{EEXIST, WriteStep::kWrite};
    const int closing = fs.close(t.fd);
    t.fd = -1;
    if (closing != 0) throw SystemFailure{errno, WriteStep::kWrite};
    StopIfInterrupted();
    if (fs.rename(t.name.c_str(), t.target.full.c_str()) != 0)
        throw SystemFailure{errno, WriteStep::kReplace};
    t.name.clear();  // it is the target now
}

void Discard(Temporary& t) {
    if (t.fd >= 0) FileSystemSeam().close(t.fd);
    t.fd = -1;
    if (!t.name.empty()) FileSystemSeam().unlink(t.name.c_str());
    t.name.clear();
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce) {
    WriteMark mark;
    Target target;
    try {
        Resolve(path, target);
    } catch (...) {
        Report(target);
    }
    if (target.kind != Target::Kind::kFile) {
        WriteInPlace(target, produce);
        return;
    }
    Temporary t{target};
    try {
        t = Create(target, mark);
        Fill(t, produce);
        Flush(t);
        Place(t, mark);
    } catch (...) {
        Discard(t);
        Report(target);
    }
    SyncFolder(target.folder);  // makes the rename itself durable
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    WriteFileAtomically(path, [bytes](ByteSink& sink) { sink.Write(bytes); });
}

// ---- Many files, flushed together ---------------------------------------------------------------

// ---- Many files, flushed together ---------------------------------------------------------------

namespace {

// How many flushes wait on the disk at once. The system joins flushes that wait together into one
// commit of its journal: on our ext4 test disk under load, 1,000 small files flushed from 8 threads
// took 0.1 to 0.2 s, one after another 3 s, each before the next file was written 8 to 10 s.
constexpr std::size_t kFlushThreads = 8;

// Flushes every file, several at a time; the errno value of each flush that failed, else 0.
std::vector<int> FlushTogether(std::vector<Temporary>& files) {
    std::vector<int> errors(files.size(), 0);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();)
            if (FileSystemSeam().fsync(files[i].fd) != 0) errors[i] = errno;
    };
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = 1; i < std::min(kFlushThreads, files.size()); ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {  // fewer threads, or none: this one flushes the rest
    }
    work();
    for (std::thread& thread : threads) thread.join();
    return errors;
}

// What became of the batch's files when one failed, after `written` of them were put in place.
std::string BatchOutcome(std::size_t written) {
    const std::string text = written == 0 ? "No se escribió ninguno de los archivos"
                             : written == 1
                                 ? "Se escribió el archivo anterior; este y los siguientes no se escribieron"
                                 : "Se escribieron los " + std::to_string(written) +
                                       " archivos anteriores; este y los siguientes no se escribieron";
    return text + " (los que ya existían quedaron como estaban).";
}

bool IsInterruption(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Interrupted&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

struct AtomicFileBatch::State {
    // The whole batch is one write to the signals, to its end: released inside a handler before
    // the failure is thrown, it would raise a signal that stopped the batch instead of reporting it.
    std::optional<WriteMark> mark;
    std::vector<Temporary> waiting;
    std::string gathered;  // a small file's bytes, before its one write
    std::size_t written = 0;
    bool closed = false;  // finished, or failed

    void PlaceWaiting();
    // Called while the failure of target's write is handled: puts the files before it in place and
    // reports it.
    [[noreturn]] void FailAfterPlacing(const Target& target);
    // Drops the files waiting; the batch takes no more.
    void Abandon();
};

AtomicFileBatch::AtomicFileBatch(std::size_t group)
    : state_(std::make_unique<State>()), group_(std::max<std::size_t>(group, 1)) {
    state_->mark.emplace();
}

AtomicFileBatch::~AtomicFileBatch() { state_->Abandon(); }

std::size_t AtomicFileBatch::Written() const { return state_->written; }

void AtomicFileBatch::Add(const std::string& path, const std::function<void(ByteSink&)>& produce) {
    if (state_->closed) throw std::logic_error("AtomicFileBatch::Add after Finish or a failure");
    Target target;
    try {
        Resolve(path, target);
    } catch (...) {
        state_->FailAfterPlacing(target);
    }
    if (target.kind != Target::Kind::kFile) {  // written into in its turn, after the files before it
        try {
            state_->PlaceWaiting();
            WriteInPlace(target, produce);
        } catch (...) {
            state_->Abandon();
            throw;
        }
        ++state_->written;
        return;
    }
    Temporary t{target};
    try {
        t = Create(target, *state_->mark);
        GatheringSink sink(t.fd, state_->gathered);
        produce(sink);
        sink.Finish();
    } catch (...) {
        Discard(t);
        state_->FailAfterPlacing(target);
    }
    StartWritingToDisk(t.fd, 0, 0);  // the disk may start on it now; the flush comes with the group's
    state_->waiting.push_back(std::move(t));
    if (state_->waiting.size() < group_) return;
    try {
        state_->PlaceWaiting();
    } catch (...) {
        state_->Abandon();
        throw;
    }
}

void AtomicFileBatch::Add(const std::string& path, std::string_view bytes) {
    Add(path, [bytes](ByteSink& sink) { sink.Write(bytes); });
}

void AtomicFileBatch::Finish() {
    if (state_->closed) throw std::logic_error("AtomicFileBatch::Finish after Finish or a failure");
    try {
        state_->PlaceWaiting();
    } catch (...) {
        state_->Abandon();
        throw;
    }
    state_->closed = true;
    state_->mark.reset();  // a signal that came too late to stop the batch takes its effect now
}

void AtomicFileBatch::State::FailAfterPlacing(const Target& target) {
    const std::exception_ptr failure = std::current_exception();
    // The files before this one are put in place, as if each had been written alone, unless a signal
    // asked to stop: then nothing more is done.
    const bool interrupted = IsInterruption(failure);
    if (!interrupted) {
        try {
            PlaceWaiting();
        } catch (...) {
            Abandon();
            throw;  // a file before this one failed: the first failure in order is the one reported
        }
    }
    // The message names the first file not written: after a signal, the first of those waiting.
    const Target first = interrupted && !waiting.empty() ? waiting.front().target : target;
    Abandon();
    const std::string outcome = BatchOutcome(written);
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        Report(first, &outcome);
    }
}

void AtomicFileBatch::State::PlaceWaiting() {
    std::vector<Temporary>& files = waiting;
    if (files.empty()) return;
    const std::vector<int> errors = FlushTogether(files);
    std::vector<std::string> folders;
    auto syncFolders = [&] {
        for (const std::string& folder : folders) SyncFolder(folder);  // makes the renames durable
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            if (errors[i] != 0) throw SystemFailure{errors[i], WriteStep::kWrite};
            Place(files[i], *mark);
        } catch (...) {
            // Those before it stay in place; it and those after it go, their old files untouched.
            const Target target = files[i].target;
            for (std::size_t k = i; k < files.size(); ++k) Discard(files[k]);
            files.clear();
            syncFolders();
            const std::string outcome = BatchOutcome(written);
            Report(target, &outcome);
        }
        ++written;
        if (std::find(folders.begin(), folders.end(), files[i].target.folder) == folders.end())
            folders.push_back(files[i].target.folder);
    }
    files.clear();
    syncFolders();
}

void AtomicFileBatch::State::Abandon() {
    for (Temporary& t : waiting) Discard(t);
    waiting.clear();
    closed = true;
}
