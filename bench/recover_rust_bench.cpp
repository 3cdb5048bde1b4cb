// `recover rust` as the user runs it: the real program, one fresh process per
// iteration, on the crates that Debian ships as sources under
// /usr/share/cargo/registry (bench/setup_rust_sources.sh installs them). Each
// crate whose recovery succeeds gets a benchmark with its lines, lines per
// second and the process's peak resident memory (the child's own ru_maxrss):
//   build/bench/recover_rust_bench [--registry=DIR]
// The outputs go to a temporary directory; the registry is only read.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "crate_registry.hpp"

namespace {

namespace fs = std::filesystem;

std::string binary() { return vf::bench::measured_program(VF_BINARY); }

// Runs the program to its end with its output discarded; the child's peak
// resident memory in KiB, or nothing when it could not start or failed.
std::optional<long> run_measured(std::vector<std::string> args) {
    const auto run = vf::bench::run_child(std::move(args), vf::bench::ChildOutput::DiscardAll);
    if (!run) return std::nullopt;
    return run->max_rss_kib;
}

std::size_t rust_lines(const fs::path& src) {
    std::size_t lines = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".rs") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        lines += static_cast<std::size_t>(
            std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }
    return lines;
}

struct Crate {
    fs::path dir;
    std::size_t lines = 0;
};

std::vector<std::string> recover_args(const Crate& crate, const fs::path& out) {
    return {binary(),
            "recover",
            "rust",
            crate.dir.string(),
            "-o",
            (out / "model.json").string(),
            "--recovery-json",
            (out / "recovery.json").string()};
}

void run(benchmark::State& state, const Crate& crate, const fs::path& out) {
    long peak_kib = 0;
    for (auto _ : state) {
        const auto rss = run_measured(recover_args(crate, out));
        if (!rss) {
            state.SkipWithError("recover rust failed");
            break;
        }
        peak_kib = std::max(peak_kib, *rss);
    }
    state.counters["lines"] = static_cast<double>(crate.lines);
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(crate.lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MB"] = static_cast<double>(peak_kib) * 1024.0 / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    auto [registry, args] = vf::bench::registry_args(argc, argv);
    char name[] = "/tmp/vf-recover-bench-XXXXXX";
    if (::mkdtemp(name) == nullptr) return 1;
    const fs::path out = name;

    static std::vector<Crate> crates;
    for (const auto& d : vf::bench::crate_directories(registry)) {
        if (!fs::is_directory(d / "src")) continue;
        Crate c{d, rust_lines(d / "src")};
        if (c.lines < 5000) continue;
        // Only crates that recover: some real crates declare one item
        // twice (under exclusive cfg attributes), which the model refuses.
        if (!run_measured(recover_args(c, out))) {
            std::fprintf(stderr, "skipped (recovery fails): %s\n", d.c_str());
            continue;
        }
        crates.push_back(std::move(c));
    }
    if (crates.empty()) {
        std::fprintf(stderr, "no recoverable crate under %s; run bench/setup_rust_sources.sh\n", registry.c_str());
        fs::remove_all(out);
        return 1;
    }
    for (const Crate& c : crates) {
        benchmark::RegisterBenchmark(("recover_rust/" + c.dir.filename().string()).c_str(),
                                     [p = &c, out](benchmark::State& s) { run(s, *p, out); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(out);
    return 0;
}
