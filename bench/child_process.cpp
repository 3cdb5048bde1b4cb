/*
 * Picks the builds a benchmark measures from environment variables, and runs a program as a forked
 * child whose wall time, CPU time, peak memory and page faults are read back through wait4. The
 * child gets no input beyond its argument list and the optional silencing of stdout or stderr.
 */
#include "child_process.hpp"

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vf::bench {

std::string measured_program(const char* built) {
    const char* chosen = std::getenv("VF_BENCH_BINARY");
    return chosen != nullptr ? chosen : built;
}

std::optional<std::string> before_program() {
    const char* chosen = std::getenv("VF_BENCH_BEFORE");
    if (chosen == nullptr) return std::nullopt;
    return chosen;
}

namespace {

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

std::optional<ChildRun> run_child(std::vector<std::string> args, ChildOutput output) {
    std::vector<char*> argv;
    // The pointers point into `args`, which this call owns by value, so they stay valid through
    // execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Taken before fork, so the wall time includes fork and exec.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        // A failed redirect exits with 126 and a failed execv with 127; both are nonzero, so the
        // parent returns nothing.
        if (output != ChildOutput::Keep && std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
        if (output == ChildOutput::DiscardAll && std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    ChildRun run;
    run.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    run.max_rss_kib = usage.ru_maxrss;
    // Minor and major faults are added into one count.
    run.page_faults = usage.ru_minflt + usage.ru_majflt;
    return run;
}

}  // namespace vf::bench
