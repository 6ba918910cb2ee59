// The lock that makes a read-number-write step one at a time, between threads here as between processes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "files/FileLock.h"
#include "tests/TempFolderTest.h"

namespace {

using namespace std::chrono_literals;

class FileLockTest : public TempFolderTest {};

TEST_F(FileLockTest, ASecondHolderWaitsSaysSoAndGetsItWhenTheFirstLetsGo) {
    const std::string path = Path("numeracion.lock");
    std::optional<FileLock> first = FileLock::Acquire(path, {});
    ASSERT_TRUE(first);
    std::atomic<int> told{0};
    std::atomic<bool> second_has_it{false};
    std::thread second([&] {
        FileLock::Wait wait;
        wait.notice = 50ms;
        wait.waiting = [&] { ++told; };
        std::optional<FileLock> lock = FileLock::Acquire(path, wait);
        second_has_it = lock.has_value();
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(second_has_it);
    EXPECT_EQ(told, 1);  // once, however long the wait
    first.reset();
    second.join();
    EXPECT_TRUE(second_has_it);
    EXPECT_EQ(told, 1);
}

TEST_F(FileLockTest, ALockThatDoesNotComeInTimeGivesNothingAndAMovedOneIsStillHeld) {
    const std::string path = Path("numeracion.lock");
    std::optional<FileLock> held = FileLock::Acquire(path, {});
    ASSERT_TRUE(held);
    FileLock moved = std::move(*held);
    held.reset();  // the moved-from lock lets go of nothing
    FileLock::Wait wait;
    wait.limit = 150ms;
    EXPECT_FALSE(FileLock::Acquire(path, wait));
    // The file stays when the lock goes: removing it would let two holders in.
    { FileLock gone = std::move(moved); }
    EXPECT_TRUE(FileLock::Acquire(path, wait));
    EXPECT_TRUE(std::filesystem::exists(Utf8Path(path)));
}

TEST_F(FileLockTest, ALockFileThatCannotBeOpenedIsAnErrorNamingIt) {
    std::filesystem::create_directory(Utf8Path(Path("carpeta.lock")));
    for (const std::string& name : {std::string("carpeta.lock"), std::string("no-existe/numeracion.lock")})
        EXPECT_TRUE(ThrowsUserError([&] { FileLock::Acquire(Path(name), {}); },
                                    {"archivo de bloqueo", Utf8Of(Utf8Path(name).filename())}))
            << name;
}

}  // namespace
