// Ctrl+C during a batch of files, as the command line handles it (InterruptWritesOnSignals).
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "tests/TempFolderTest.h"

namespace {

class AtomicFileBatchSignal : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        for (int i = 0; i < 4; ++i) sigaction(kSignals[i], nullptr, &before_[i]);
        InterruptWritesOnSignals();
    }
    void TearDown() override {
        for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &before_[i], nullptr);
        TempFolderTest::TearDown();
    }
    static constexpr int kSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
    struct sigaction before_[4]{};
};

// The files put in place stay; those still waiting go with the one interrupted, and the message names
// the first of them, not the one being written.
TEST_F(AtomicFileBatchSignal, CtrlCDropsTheWaitingFilesAndNamesTheFirstNotWritten) {
    WriteFile(Path("f3.pdf"), "anterior 3");
    const std::string message = ErrorOf([&] {
        AtomicFileBatch batch(3);
        for (int i = 0; i < 7; ++i) {
            batch.Add(Path("f" + std::to_string(i) + ".pdf"), [&](ByteSink& sink) {
                if (i == 4) std::raise(SIGINT);
                sink.Write("nuevo " + std::to_string(i));
            });
        }
        batch.Finish();
    });
    EXPECT_EQ(message,
              "No se escribió el archivo \"" + Path("f3.pdf") +
                  "\": se interrumpió con Ctrl+C (SIGINT). Se escribieron los 3 archivos anteriores; "
                  "este y los siguientes no se escribieron (los que ya existían quedaron como estaban).");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadFile(Path("f" + std::to_string(i) + ".pdf")), "nuevo " + std::to_string(i));
    EXPECT_EQ(ReadFile(Path("f3.pdf")), "anterior 3");
    EXPECT_EQ(Names(), (std::vector<std::string>{"f0.pdf", "f1.pdf", "f2.pdf", "f3.pdf"}));
    EXPECT_EQ(WriteInterruption(), 0);  // taken by the batch's end, not left for the next write
}

}  // namespace
