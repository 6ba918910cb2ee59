/*
 * Gets a lock by polling the non-blocking TryLockFile with growing pauses, then keeps its
 * descriptor in a move-only object whose destructor releases it; -1 marks an object that holds
 * nothing.
 */
#include "files/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "common/UserError.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"

std::optional<FileLock> FileLock::Acquire(const std::string& path, const Wait& wait) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    bool told = false;
    auto pause = std::chrono::milliseconds(10);
    for (;;) {
        int error = 0;
        const int descriptor = TryLockFile(path, &error);
        if (descriptor >= 0) return FileLock(descriptor);
        if (error != EWOULDBLOCK)
            throw UserError("No se pudo abrir el archivo de bloqueo \"" + FullPath(path) +
                            "\": " + SystemErrorText(error) + ".");
        const auto waited = Clock::now() - start;
        // Checked only after a failed try, so a limit of zero still makes one attempt, and a limit
        // no longer than notice returns without calling waiting.
        if (waited >= wait.limit) return std::nullopt;
        if (!told && waited >= wait.notice) {
            told = true;
            if (wait.waiting) wait.waiting();
        }
        std::this_thread::sleep_for(pause);
        // Pauses run 10, 20, 40, 80, then 100 ms, so the limit can be overrun by about one pause.
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

FileLock::FileLock(FileLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    // Without this test, a self-move would release the lock yet keep its closed descriptor.
    if (this != &other) {
        if (descriptor_ >= 0) UnlockFile(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    if (descriptor_ >= 0) UnlockFile(descriptor_);
}
