#pragma once

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

// The best time of a child process's runs and the highest peak resident memory (ru_maxrss) among them.
struct ChildRuns {
    double seconds = 1e30;
    double peak_mb = 0;

    // Waits for the child pid, started at start, and counts its run. A child that failed ends the
    // benchmark with failure on standard error: its figures would measure something else.
    void Wait(pid_t pid, std::chrono::steady_clock::time_point start, const std::string& failure) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s\n", failure.c_str());
            std::exit(1);
        }
        seconds = std::min(seconds, elapsed);
        peak_mb = std::max(peak_mb, usage.ru_maxrss / 1024.0);
    }
};
