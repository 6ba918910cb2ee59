#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// An exclusive lock on a file, held while the object lives: between the processes of one machine, and
// of several where the file system passes locks on (a shared folder whose server keeps them). The
// file is made when missing and never removed, since removing it would let two holders in at once.
class FileLock {
  public:
    struct Wait {
        // How long to try before giving up.
        std::chrono::milliseconds limit{std::chrono::minutes(2)};
        // Called once when the lock has not come after `notice`, so that a user knows why nothing moves.
        std::function<void()> waiting;
        std::chrono::milliseconds notice{std::chrono::seconds(1)};
    };
    // The lock on path, waiting for another holder up to wait.limit: nothing when it does not come in
    // that time. Throws UserError naming the file when it cannot be opened, or is a FIFO or a device.
    static std::optional<FileLock> Acquire(const std::string& path, const Wait& wait);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    explicit FileLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};
