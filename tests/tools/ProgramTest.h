#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/TempFolderTest.h"
#include "tests/tools/RunProgram.h"

// A command-line program run as a user runs it, in a folder of the test's own: standard input from
// a file, standard output and error into files, read back when it ends.

struct Outcome {
    int status = -1;
    std::string out, err;
};

class ProgramTest : public TempFolderTest {
  protected:
    // name: the program's file name in the build's bin folder, without the system's suffix.
    explicit ProgramTest(const std::string& name)
        : program_(std::string(MORVAK_BIN_DIR) + "/" + name + MORVAK_EXE_SUFFIX) {}

    void SetUp() override {
        TempFolderTest::SetUp();
        std::filesystem::create_directory(Path("io"));
    }

    // Runs the program (or another one) as a user would, with stdin_bytes on its standard input.
    Outcome Run(const std::vector<std::string>& args, const std::string& stdin_bytes = "",
                const std::string& program = {}) {
        return Wait(Start(args, stdin_bytes, program));
    }

    // Starts the program as Run does, without waiting for it.
    StartedProgram Start(const std::vector<std::string>& args, const std::string& stdin_bytes = "",
                         const std::string& program = {}) {
        const std::string in = Path("io/stdin"), out = Path("io/stdout"), err = Path("io/stderr");
        WriteFile(in, stdin_bytes);
        const std::string& path = program.empty() ? program_ : program;
        const StartedProgram started = StartProgram(path, args, in, out, err);
        if (started.id == -1) ADD_FAILURE() << "cannot start " << path;
        return started;
    }

    // Waits for a program Start started: its exit status (-1 when a signal ended it) and its output.
    Outcome Wait(StartedProgram program) {
        Outcome outcome;
        if (program.id == -1) return outcome;
        outcome.status = WaitForProgram(program);
        outcome.out = ReadFile(Path("io/stdout"));
        outcome.err = ReadFile(Path("io/stderr"));
        return outcome;
    }

    // The files the program left in the test folder, besides the io folder.
    std::vector<std::string> Names() const {
        auto names = TempFolderTest::Names();
        std::erase(names, "io");
        return names;
    }

    std::string program_;
};
