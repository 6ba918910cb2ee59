#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starting a program as a user's shell would, for the command-line tests. One source per system.

// A started program: its process id on Linux, its process handle on Windows; -1 when none.
struct StartedProgram {
    std::intptr_t id = -1;
};

// Starts program with args, standard input read from the file in and standard output and error
// written to the files out and err (paths in UTF-8). id -1 when it could not be started.
StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& in, const std::string& out, const std::string& err);
// Waits for a started program to end: its exit status, or -1 when a signal ended it (or none was started).
int WaitForProgram(StartedProgram program);

// Interrupting a program in the middle of its write: signals, stopping a process and file-size
// limits exist on Linux only, and kCanInterruptPrograms says whether the calls below work here.
extern const bool kCanInterruptPrograms;
enum class Interruption { CtrlC, Terminate, HangUp, Kill };
// Stops the program at a moment it holds a file open under folder (but not under folder/except),
// so that what is sent before Resume reaches it in the middle of its write, however fast the
// machine writes. False when it got past the write first, or took more than ten seconds to start it.
bool StopWhileWritingIn(StartedProgram program, const std::string& folder, const std::string& except);
// Sends the interruption to a stopped program, then lets it run on.
void InterruptAndResume(StartedProgram program, Interruption interruption);
// Makes the programs started from now on unable to write files larger than bytes; until destroyed.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::int64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    std::int64_t before_ = -1;
};
