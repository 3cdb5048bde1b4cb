// Start-up of the program against a C++ program that does nothing: editors,
// scripts and hooks call the program once per file, so a small command costs
// mostly its start. Runs `--version` and `validate` of a ten-line source as
// fresh processes, interleaved with the trivial program (and with a second
// build when --before or VF_BENCH_BEFORE names one), and prints the median
// wall time and page faults of each, and the gap of `validate` to the floor.
//
//   build/bench/startup_bench [--runs=20] [--warmup=5] [--before=PROGRAM]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSource =
    "Start-up\n"
    "\n"
    "0. Overview\n"
    "\n"
    "A small system, declared in the text.\n"
    "\n"
    "  vfg:\n"
    "    root: small.app\n"
    "\n"
    "  system:\n"
    "    id: small.app\n";

struct Case {
    std::string label;
    std::vector<std::string> args;
    std::vector<double> wall_ms;
    std::vector<long> faults;
};

template <class T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int usage() {
    std::cerr << "usage: startup_bench [--runs=20] [--warmup=5] [--before=PROGRAM]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    int warmup = 5;
    std::string before;
    if (auto chosen = vf::bench::before_program()) before = *chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--runs=", 0) == 0) {
            runs = std::max(1, std::atoi(arg.c_str() + 7));
        } else if (arg.rfind("--warmup=", 0) == 0) {
            warmup = std::max(0, std::atoi(arg.c_str() + 9));
        } else if (arg.rfind("--before=", 0) == 0) {
            before = arg.substr(9);
        } else {
            return usage();
        }
    }

    const fs::path dir = fs::temp_directory_path() / ("vf-startup-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string source = (dir / "small.vfg").string();
    std::ofstream(source) << kSource;

    std::vector<Case> cases;
    cases.push_back({"trivial C++ program", {VF_TRIVIAL_BINARY}, {}, {}});
    auto add_program = [&](const std::string& name, const std::string& program) {
        cases.push_back({name + " --version", {program, "--version"}, {}, {}});
        cases.push_back({name + " validate (11 lines)", {program, "validate", source}, {}, {}});
    };
    add_program("program", vf::bench::measured_program(VF_BINARY));
    if (!before.empty()) add_program("before", before);

    // Interleaved rounds, so that a change in the machine's load falls on
    // every case alike.
    for (int round = 0; round < warmup + runs; ++round) {
        for (Case& c : cases) {
            const auto run = vf::bench::run_child(c.args, vf::bench::ChildOutput::DiscardAll);
            if (!run) {
                std::cerr << "startup_bench: '" << c.args.front() << "' failed (" << c.label << ")\n";
                fs::remove_all(dir);
                return 1;
            }
            if (round < warmup) continue;
            c.wall_ms.push_back(run->wall_seconds * 1e3);
            c.faults.push_back(run->page_faults);
        }
    }
    fs::remove_all(dir);

    std::printf("%-36s %12s %14s\n", "case", "median ms", "median faults");
    for (const Case& c : cases)
        std::printf("%-36s %12.2f %14ld\n", c.label.c_str(), median(c.wall_ms), median(c.faults));
    const double floor = median(cases[0].wall_ms);
    std::printf("validate - trivial: %.2f ms\n", median(cases[2].wall_ms) - floor);
    if (!before.empty()) std::printf("before: validate - trivial: %.2f ms\n", median(cases[4].wall_ms) - floor);
    return 0;
}
