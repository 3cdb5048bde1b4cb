// Semantic extraction benchmarks on one large mixed source:
//   (a) YAML reading (libyaml events + value tree) of every region alone,
//   (b) the whole extract_semantics,
//   (c) the whole build-semantic command (file reading, extraction, JSON
//       writing, file writing).
//
//   extraction_bench --source=FILE [benchmark flags]
// FILE is made by generate_mixed_source.py.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/handlers.hpp"
#include "cli/memory_policy.hpp"
#include "extraction/extract.hpp"
#include "extraction/scan.hpp"
#include "support/file_io.hpp"
#include "support/yaml.hpp"

namespace {

std::string g_source_path;
std::string g_source;

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_YamlOfEveryRegion(benchmark::State& state) {
    const auto regions = vf::extraction::scan_mixed_source(g_source).regions;
    for (auto _ : state) {
        std::size_t nodes = 0;
        for (const auto& region : regions) {
            auto value = vf::yaml::parse(region.text);
            if (!value) state.SkipWithError(value.error().message().c_str());
            nodes += value->as_mapping().size();
        }
        benchmark::DoNotOptimize(nodes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_source.size()));
    state.counters["regions"] = static_cast<double>(regions.size());
}

void BM_BuildSemantics(benchmark::State& state) {
    for (auto _ : state) {
        auto document = vf::extraction::extract_semantics(g_source);
        if (!document) state.SkipWithError(document.error().message().c_str());
        benchmark::DoNotOptimize(document->declarations.size());
        // Freeing the result is the caller's business, not the extraction's.
        state.PauseTiming();
        document = vf::extraction::SemanticDocument{};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_source.size()));
}

void BM_BuildSemanticCommand(benchmark::State& state) {
    const std::string output = g_source_path + ".bench.semantic_ast.json";
    for (auto _ : state) {
        auto status = vf::cli::run_build_semantic({g_source_path, output, false});
        if (!status) state.SkipWithError(status.error().message().c_str());
    }
    std::remove(output.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_source.size()));
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}

}  // namespace

BENCHMARK(BM_YamlOfEveryRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSemantics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSemanticCommand)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The commands run here prepare memory as in the program; their trees are
    // torn down, since each runs many times in this process.
    auto policy = vf::cli::MemoryPolicy::one_shot_command();
    policy.leave_trees_to_exit = false;
    vf::cli::set_memory_policy(policy);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--source=", 9) == 0)
            g_source_path = argv[i] + 9;
        else
            args.push_back(argv[i]);
    }
    if (g_source_path.empty()) {
        std::cerr << "usage: extraction_bench --source=FILE [benchmark flags]\n"
                     "FILE is written by bench/generate_mixed_source.py\n";
        return 2;
    }
    auto text = vf::read_text_file(g_source_path);
    if (!text) {
        std::cerr << "cannot read " << g_source_path << ": " << text.error().message() << "\n";
        return 2;
    }
    g_source = std::move(text).value();
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
