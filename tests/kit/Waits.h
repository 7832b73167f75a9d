// Waiting for what a test can see instead of for a moment: a condition polled until it
// holds, and where a thread (of this process or of a child) sleeps in the kernel, for the
// tests that must know that a thread is blocked before they go on.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace kit {

// Polls `condition` until it holds; false when it still does not after `bound`, which is
// there only so that a condition that never comes fails the test instead of hanging it.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

inline std::string TaskFile(pid_t pid, pid_t tid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/" + name);
    std::string line;
    std::getline(in, line);
    return line;
}

// Whether thread `tid` of process `pid` sleeps in a call that waits (state S).
inline bool ThreadSleeps(pid_t pid, pid_t tid) {
    const std::string stat = TaskFile(pid, tid, "stat");
    const size_t close = stat.rfind(')');  // the name in parentheses may hold anything
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

// Whether a thread of process `pid` sleeps in a read from a pipe: the kernel's name for
// where it waits (its wchan: pipe_read, anon_pipe_read or pipe_wait, as kernels have named
// it) says so. Where the kernel names no place ("0"), any sleeping thread counts.
inline bool SomeThreadReadsAPipe(pid_t pid) {
    std::error_code error;  // the process may end meanwhile: then no thread reads
    for (std::filesystem::directory_iterator task("/proc/" + std::to_string(pid) + "/task", error);
         !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
        const auto tid = static_cast<pid_t>(std::stol(task->path().filename().string()));
        if (!ThreadSleeps(pid, tid)) continue;
        const std::string channel = TaskFile(pid, tid, "wchan");
        if (channel == "0" || (channel.find("pipe") != std::string::npos &&
                               channel.find("write") == std::string::npos))
            return true;
    }
    return false;
}

}  // namespace kit
