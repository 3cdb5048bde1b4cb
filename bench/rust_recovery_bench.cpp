// Parse plus item recovery over real Rust code bases: the crates that Debian
// ships as sources under /usr/share/cargo/registry (bench/setup_rust_sources.sh
// installs syn, regex-syntax, regex, serde and nom).
//   build/bench/rust_recovery_bench [--registry=DIR]
// One benchmark per crate and one over all of them; counters give lines and
// bytes per second. Files the parser rejects are counted, not timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "crate_registry.hpp"
#include "recovery/item_recovery.hpp"
#include "recovery/rust_source.hpp"
#include "support/file_io.hpp"

namespace {

namespace fs = std::filesystem;

// `path` is relative to the crate directory and is passed to recovery as the file's location.
struct SourceFile {
    std::string path;
    std::string text;
};

// `lines` and `bytes` add up only the files that were read and parsed, so the rates cover exactly
// the timed text.
struct Crate {
    std::string name;
    std::vector<SourceFile> files;
    std::size_t lines = 0;
    std::size_t bytes = 0;
};

// Paths are sorted because directory iteration order is unspecified; sorting makes the file order,
// and so the recovery input, the same on every run. Unreadable files are dropped silently;
// unparsable ones are reported on stderr.
Crate load_crate(const fs::path& dir) {
    Crate crate{dir.filename().string(), {}, 0, 0};
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".rs") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        auto text = vf::read_text_file(p.string());
        if (!text.ok()) continue;
        // This parse only filters out rejected files; the timed loop parses each file again.
        auto parsed = vf::recovery::parse_rust_source(*text);
        if (!parsed.ok()) {
            std::fprintf(stderr, "skipped (not parsed): %s: %s\n", p.c_str(), parsed.error().message().c_str());
            continue;
        }
        crate.lines += static_cast<std::size_t>(std::count(text->begin(), text->end(), '\n'));
        crate.bytes += text->size();
        crate.files.push_back({fs::relative(p, dir).string(), std::move(*text)});
    }
    return crate;
}

// The totals are summed once, outside the timed loop. Each iteration starts with empty
// collections, so facts do not pile up across iterations. Every file of every crate feeds the same
// collections, and pending impls are resolved once, after all files, so that impls from different
// files can be joined.
void run(benchmark::State& state, const std::vector<const Crate*>& crates) {
    std::size_t lines = 0;
    std::size_t bytes = 0;
    for (const Crate* c : crates) {
        lines += c->lines;
        bytes += c->bytes;
    }
    std::size_t facts = 0;
    for (auto _ : state) {
        vf::recovery::RecoveryCollections collections;
        for (const Crate* c : crates) {
            for (const SourceFile& f : c->files) {
                auto parsed = vf::recovery::parse_rust_source(f.text);
                if (!parsed.ok()) state.SkipWithError(parsed.error().message().c_str());
                auto recovered = vf::recovery::recover_items(*parsed, parsed->top_level, {c->name, "bench", {}, f.path},
                                                             collections);
                if (!recovered.ok()) state.SkipWithError(recovered.error().message().c_str());
            }
        }
        vf::recovery::resolve_pending_impls(collections);
        // Holds the count from the last iteration, which is the one reported.
        facts = collections.facts.size();
        benchmark::DoNotOptimize(collections);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["facts"] = static_cast<double>(facts);
    // An iteration-invariant rate multiplies the line count by the iterations and divides by the
    // elapsed time, which gives lines per second.
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace

int main(int argc, char** argv) {
    auto [registry, args] = vf::bench::registry_args(argc, argv);
    // Static, and never grown after the pointers below are taken, so the `Crate` addresses
    // captured by the registered lambdas stay valid while the benchmarks run.
    static std::vector<Crate> crates;
    for (const auto& d : vf::bench::crate_directories(registry)) {
        Crate c = load_crate(d);
        // Crates below 5,000 parsed lines are left out.
        if (c.lines >= 5000) crates.push_back(std::move(c));
    }
    if (crates.empty()) {
        std::fprintf(stderr, "no crate sources under %s; run bench/setup_rust_sources.sh\n", registry.c_str());
        return 1;
    }
    std::vector<const Crate*> all;
    for (const Crate& c : crates) {
        all.push_back(&c);
        benchmark::RegisterBenchmark(("parse_and_recover/" + c.name).c_str(), [p = &c](benchmark::State& s) {
            run(s, {p});
        })->Unit(benchmark::kMillisecond);
    }
    // Registered after the per-crate benchmarks; the lambda holds its own copy of the pointer
    // list.
    benchmark::RegisterBenchmark("parse_and_recover/all", [all](benchmark::State& s) {
        run(s, all);
    })->Unit(benchmark::kMillisecond);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
