/*
 * Moves a producer's bytes to a file descriptor through two buffers that the producer and one
 * worker thread swap. Write copies into the buffer being filled; when it is full, HandOver
 * publishes it in pending_ and turns to the other, while Run writes it through DiskWriter and
 * clears pending_. The mutex guards pending_, its size, failure_ and stopping_. Finish must come
 * last, since the destructor drops whatever is still buffered.
 */
#include "files/OverlappedFileSink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

const char* VerbOf(WriteStep step) {
    switch (step) {
        case WriteStep::kCreate:
            return "crear";
        case WriteStep::kWrite:
            return "escribir";
        case WriteStep::kReplace:
            return "reemplazar";
    }
    return "escribir";
}

void StopIfInterrupted() {
    if (const int signal = WriteInterruption()) throw Interrupted{signal};
}

void DiskWriter::Write(std::string_view bytes) {
    if (direct_) {
        // Rounds down to the alignment, which must be a power of two: with 4096, a piece of 10000
        // bytes gives 8192 to write directly and leaves 1808 for the loop below.
        const std::size_t whole = bytes.size() & ~(kDirectWriteAlignment - 1);
        bytes.remove_prefix(WriteDirect(bytes.substr(0, whole)));
        // An odd length is the file's last piece: it goes through the cache like a small file.
        if (!bytes.empty()) StopDirect();
    }
    while (!bytes.empty()) {
        StopIfInterrupted();
        const auto n = FileSystemSeam().write(fd_, bytes.data(), std::min(bytes.size(), kCallBytes));
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, and repeating it could loop forever, so it is
        // reported as EIO.
        if (n <= 0) throw SystemFailure{n < 0 ? errno : EIO, WriteStep::kWrite};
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

std::size_t DiskWriter::WriteDirect(std::string_view piece) {
    std::size_t done = 0;
    while (direct_ && done < piece.size()) {
        StopIfInterrupted();
        const auto n = FileSystemSeam().write(fd_, piece.data() + done, piece.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EINVAL) {
            StopDirect();
            break;
        }
        if (n <= 0) throw SystemFailure{n < 0 ? errno : EIO, WriteStep::kWrite};
        done += static_cast<std::size_t>(n);
        written_ += n;
        kicked_ = written_;  // nothing of it waits in the cache
        // After an odd count neither the file position nor the next address is aligned, so the
        // loop must end here and Write sends the rest through the cache.
        if (static_cast<std::size_t>(n) % kDirectWriteAlignment != 0) StopDirect();
    }
    return done;
}

void DiskWriter::StopDirect() {
    if (direct_) StopDirectWrites(fd_);
    direct_ = false;
}

OverlappedFileSink::OverlappedFileSink(int fd)
    : disk_(fd), buffers_{WriteBuffer(static_cast<char*>(AllocateWriteBuffer(kBufferBytes)))} {
    if (!buffers_[0]) throw std::bad_alloc();
    filling_ = buffers_[0].get();
}

OverlappedFileSink::~OverlappedFileSink() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so that Run cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    ready_.notify_one();
    // The join keeps the buffers alive until the thread has let go of them; destroying a joinable
    // std::thread would also end the program.
    if (thread_.joinable()) thread_.join();
}

void OverlappedFileSink::Write(std::string_view bytes) {
    StopIfInterrupted();
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kBufferBytes - filled_);
        std::memcpy(filling_ + filled_, bytes.data(), n);
        filled_ += n;
        bytes.remove_prefix(n);
        // Handing over at once keeps filled_ below kBufferBytes on entry to the loop, so each turn
        // copies at least one byte.
        if (filled_ == kBufferBytes) HandOver();
    }
}

void OverlappedFileSink::Finish() {
    if (!thread_.joinable()) {
        disk_.Write({filling_, filled_});
    } else {
        if (filled_ > 0) HandOver();
        std::unique_lock<std::mutex> lock(mutex_);
        // Run clears pending_ after a failure too, so this wait ends either way and failure_ tells
        // which it was.
        done_.wait(lock, [&] { return pending_ == nullptr; });
        if (failure_) std::rethrow_exception(failure_);
    }
    filled_ = 0;
}

void OverlappedFileSink::HandOver() {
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
    // The other buffer is free: the wait above saw the thread finish with it.
    filling_ = filling_ == buffers_[0].get() ? buffers_[1].get() : buffers_[0].get();
    filled_ = 0;
}

bool OverlappedFileSink::StartThread() {
    try {
        buffers_[1] = WriteBuffer(static_cast<char*>(AllocateWriteBuffer(kBufferBytes)));
        if (!buffers_[1]) return false;
        // Must come before the thread starts, because disk_ has no lock and belongs to the thread
        // from then on.
        disk_.GoDirect();
        thread_ = std::thread([this] { Run(); });
        return true;
    } catch (const std::exception&) {  // no thread: the caller writes instead
        return false;
    }
}

void OverlappedFileSink::Run() {
    for (;;) {
        std::string_view bytes;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] { return pending_ != nullptr || stopping_; });
            // Tested before pending_ is taken, so a buffer handed over but not yet begun is
            // dropped when stopping.
            if (stopping_) return;
            bytes = {pending_, pending_size_};
        }
        std::exception_ptr failure;
        try {
            // Written without the lock, so the producer can go on filling the other buffer
            // meanwhile.
            disk_.Write(bytes);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Both change under one lock: whoever sees pending_ empty also sees the failure of
            // that write.
            pending_ = nullptr;
            failure_ = failure;
        }
        done_.notify_one();
        // failure_ stays set after the thread ends, so later calls to HandOver or Finish throw it
        // again instead of waiting for a thread that is gone.
        if (failure) return;
    }
}
