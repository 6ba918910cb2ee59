#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The durable-write floor of some bytes: the least time this disk takes to make them files that
// survive a crash, measured with nothing else done. Each file is written whole to a temporary file
// beside its target in one call, all are flushed from 8 threads at once (the system joins the
// flushes into few commits of its journal), then renamed, then the folder is flushed. This is what
// a program writing the same bytes safely cannot beat; the benchmarks print their times beside it.
// Returns the seconds taken, or a negative number when a call failed.
inline double DurableFloor(const std::vector<std::pair<std::string, std::string>>& files,
                           const std::string& folder) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> fds(files.size(), -1);
    bool failed = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string temporary = folder + "/" + files[i].first + ".tmp";
        fds[i] = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const std::string& bytes = files[i].second;
        if (fds[i] < 0 || ::write(fds[i], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            failed = true;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> flush_failed{false};
    auto flush = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < fds.size();)
            if (fds[i] >= 0 && ::fsync(fds[i]) != 0) flush_failed = true;
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < 8; ++t) threads.emplace_back(flush);
    flush();
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string target = folder + "/" + files[i].first;
        if (::rename((target + ".tmp").c_str(), target.c_str()) != 0) failed = true;
        if (fds[i] >= 0) ::close(fds[i]);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) failed = true;
    if (dir >= 0) ::close(dir);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return failed || flush_failed ? -1 : seconds;
}

// The median of some runs' times.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}
