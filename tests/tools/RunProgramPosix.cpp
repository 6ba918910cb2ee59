/*
 * Starts a program with its standard streams tied to files, and lets a test freeze it in
 * mid-write, send it a signal and collect its exit status. The process id travels inside
 * StartedProgram from StartProgram through StopWhileWritingIn and InterruptAndResume to
 * WaitForProgram, which reaps the child and therefore comes last. FileSizeLimit works on this
 * process's own limit, so it has to be alive when the program is started.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <system_error>

#include "tests/tools/RunProgram.h"

extern char** environ;

StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& in, const std::string& out, const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end in a null pointer; its entries borrow the strings of program and
    // args, which outlive the spawn call.
    argv.push_back(nullptr);
    pid_t pid;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number and leaves pid unspecified on failure, hence the
    // explicit -1.
    return StartedProgram{started == 0 ? pid : -1};
}

int WaitForProgram(StartedProgram program) {
    if (program.id < 0) return -1;
    int status = 0;
    if (waitpid(static_cast<pid_t>(program.id), &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const bool kCanInterruptPrograms = true;

namespace {

// Whether the program holds a file open under folder, outside folder/except.
bool HoldsFileIn(pid_t pid, const std::string& folder, const std::string& except) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        // The added slash keeps a sibling such as /tmp/ab from matching the folder /tmp/a.
        if (target.starts_with(folder + "/") && !target.starts_with(folder + "/" + except + "/")) return true;
    }
    return false;
}

bool HasEnded(pid_t pid) {
    // Zeroed because waitid with WNOHANG also returns 0 when nothing has ended; si_pid then stays
    // 0.
    siginfo_t info{};
    // WNOWAIT: a program that ended is left for WaitForProgram to collect.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

}  // namespace

bool StopWhileWritingIn(StartedProgram program, const std::string& folder, const std::string& except) {
    const auto pid = static_cast<pid_t>(program.id);
    if (pid <= 0) return false;
    // 50000 rounds with a 200 microsecond pause give the program at least ten seconds to open a
    // file.
    for (int i = 0; i < 50000; ++i) {
        if (HoldsFileIn(pid, folder, except)) {
            kill(pid, SIGSTOP);
            siginfo_t info{};
            // SIGSTOP takes effect some time after kill returns. WEXITED keeps this wait from
            // hanging if the program ends first.
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOWAIT) != 0 ||
                info.si_code != CLD_STOPPED)
                return false;
            // The file may have been closed before the stop took hold; only this look, at a frozen
            // process, counts.
            if (HoldsFileIn(pid, folder, except)) return true;
            kill(pid, SIGCONT);
            return false;
        }
        if (HasEnded(pid)) return false;
        usleep(200);
    }
    return false;
}

void InterruptAndResume(StartedProgram program, Interruption interruption) {
    const auto pid = static_cast<pid_t>(program.id);
    switch (interruption) {
        case Interruption::CtrlC:
            kill(pid, SIGINT);
            break;
        case Interruption::Terminate:
            kill(pid, SIGTERM);
            break;
        case Interruption::HangUp:
            kill(pid, SIGHUP);
            break;
        case Interruption::Kill:
            kill(pid, SIGKILL);
            break;
    }
    // A stopped process acts on SIGINT, SIGTERM or SIGHUP only once it is continued.
    kill(pid, SIGCONT);
}

FileSizeLimit::FileSizeLimit(std::int64_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    before_ = static_cast<std::int64_t>(limit.rlim_cur);
    // Only the soft limit changes, so the destructor can raise it again without privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);  // started programs inherit it
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(before_);
    setrlimit(RLIMIT_FSIZE, &limit);
}
