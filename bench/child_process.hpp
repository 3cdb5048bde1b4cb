#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vf::bench {

// What a finished child process cost: wall seconds, user plus system CPU
// seconds, its peak resident memory in KiB and the page faults it took.
struct ChildRun {
    double wall_seconds = 0;
    double cpu_seconds = 0;
    long max_rss_kib = 0;
    long page_faults = 0;
};

enum class ChildOutput { Keep, DiscardStdout, DiscardAll };

// Runs `args` (args[0] is the program's path) to its end; nothing when it
// could not start or did not exit with status 0.
std::optional<ChildRun> run_child(std::vector<std::string> args, ChildOutput output = ChildOutput::Keep);

// The program a benchmark measures: the build VF_BENCH_BINARY names when set,
// else `built`, the one built beside the benchmark.
std::string measured_program(const char* built);

// A second build measured in the same run for comparison (say the one before
// a change): the one VF_BENCH_BEFORE names, if any.
std::optional<std::string> before_program();

}  // namespace vf::bench
