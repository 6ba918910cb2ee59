#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/ByteSink.h"
#include "files/FileSystem.h"

// The writer's side of WriteFileAtomically: the sinks that hand a producer's bytes to the system,
// and the two ways a write ends early, which the replace step (AtomicFile.cpp) turns into messages.

// The step of a write that failed, as the message names it: "No se pudo crear el archivo ...".
enum class WriteStep : std::uint8_t { kCreate, kWrite, kReplace };
const char* VerbOf(WriteStep step);

// A failed system call inside the writer, carried to the one place that cleans up and reports.
struct SystemFailure {
    int error;
    WriteStep step;
};

// A signal asked the write to stop (see InterruptWritesOnSignals).
struct Interrupted {
    int signal;
};

// Throws Interrupted when a signal asked the write to stop.
void StopIfInterrupted();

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

    void Write(std::string_view bytes);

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
    std::size_t WriteDirect(std::string_view piece);
    void StopDirect();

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
    explicit OverlappedFileSink(int fd);
    // Without Finish (the producer failed): the thread stops after what it is writing, unfinished.
    ~OverlappedFileSink() override;
    OverlappedFileSink(const OverlappedFileSink&) = delete;
    OverlappedFileSink& operator=(const OverlappedFileSink&) = delete;

    void Write(std::string_view bytes) override;

    bool DiscardsOnFailure() const override { return true; }

    // Writes what is left and waits until every byte has reached the system.
    void Finish();

  private:
    // A direct write waits for the disk, so each should be large; the buffers come in large pages,
    // a few page faults each (bench/README.md).
    static constexpr std::size_t kBufferBytes = std::size_t{4} << 20;
    struct FreeBuffer {
        void operator()(char* data) const { FreeWriteBuffer(data); }
    };
    using WriteBuffer = std::unique_ptr<char[], FreeBuffer>;

    void HandOver();
    bool StartThread();
    void Run();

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
