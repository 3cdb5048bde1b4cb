// parse-narrative on a generated 20 MB source, next to reading the same file
// and cutting it into lines (the parser's own first step). Compare, in one run:
// - in this process: BM_ReadAndParseText and BM_ParseNarrativeCommand with
//   BM_ReadAndSplitLines (warm heap, memory reused from iteration to iteration);
// - as fresh processes: BM_ParseNarrativeProcess (the real binary) with
//   BM_ReadAndSplitProcess (this program reading and splitting the file), where
//   each process pays for touching its memory the first time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"
#include "cli/handlers.hpp"
#include "cli/memory_policy.hpp"
#include "narrative_generator.hpp"
#include "parser/lines.hpp"
#include "parser/parser.hpp"
#include "support/file_io.hpp"

namespace {

constexpr std::size_t kSourceBytes = 20u * 1024 * 1024;

// The generated source, written once to a temporary file.
struct Source {
    std::string path;
    std::string text;

    Source() {
        text = vf::bench::generate_narrative(kSourceBytes);
        char name[] = "/tmp/vf-narrative-bench-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) std::abort();
        ::close(fd);
        path = name;
        if (!vf::write_file(path, text).ok()) std::abort();
    }
    ~Source() { std::remove(path.c_str()); }
};

const Source& source() {
    static const Source s;
    return s;
}

std::string read_source() {
    auto text = vf::read_text_file(source().path);
    if (!text) std::abort();
    return std::move(text).value();
}

// Baseline: read the file and cut it into lines.
void BM_ReadAndSplitLines(benchmark::State& state) {
    for (auto _ : state) {
        const std::string text = read_source();
        const auto lines = vf::parser::split_lines(text);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().text.size()));
}
BENCHMARK(BM_ReadAndSplitLines)->Unit(benchmark::kMillisecond);

// Read the file and parse the narrative into its tree.
void BM_ReadAndParseText(benchmark::State& state) {
    for (auto _ : state) {
        const std::string text = read_source();
        auto document = vf::parser::parse_text(text);
        if (!document) state.SkipWithError(document.error().message().c_str());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().text.size()));
}
BENCHMARK(BM_ReadAndParseText)->Unit(benchmark::kMillisecond);

// The parse-narrative command itself: read, scan, parse, write the narrative
// AST JSON file.
void BM_ParseNarrativeCommand(benchmark::State& state) {
    const std::string output = source().path + ".narrative_ast.json";
    for (auto _ : state) {
        auto status = vf::cli::run_parse_narrative({source().path, output});
        if (!status) state.SkipWithError(status.error().message().c_str());
    }
    std::remove(output.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().text.size()));
}
BENCHMARK(BM_ParseNarrativeCommand)->Unit(benchmark::kMillisecond);

// Runs a program to its end; false when it could not start or failed.
bool run_process(std::vector<std::string> args) { return vf::bench::run_child(std::move(args)).has_value(); }

std::string self_path;

// A fresh process that reads the source and splits it into lines.
void BM_ReadAndSplitProcess(benchmark::State& state) {
    for (auto _ : state) {
        if (!run_process({self_path, "--read-and-split", source().path})) state.SkipWithError("read-and-split failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().text.size()));
}
BENCHMARK(BM_ReadAndSplitProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The real binary: vellumforge parse-narrative SOURCE OUTPUT.
void BM_ParseNarrativeProcess(benchmark::State& state) {
    const std::string output = source().path + ".process.narrative_ast.json";
    for (auto _ : state) {
        if (!run_process({VF_BINARY, "parse-narrative", source().path, "-o", output}))
            state.SkipWithError("parse-narrative failed");
    }
    std::remove(output.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().text.size()));
}
BENCHMARK(BM_ParseNarrativeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The commands run here prepare memory as in the program; their trees are
    // torn down, since each runs many times in this process.
    auto policy = vf::cli::MemoryPolicy::one_shot_command();
    policy.leave_trees_to_exit = false;
    vf::cli::set_memory_policy(policy);
    // The child of BM_ReadAndSplitProcess.
    if (argc == 3 && std::string_view(argv[1]) == "--read-and-split") {
        auto text = vf::read_text_file(argv[2]);
        if (!text) return 1;
        const auto lines = vf::parser::split_lines(*text);
        return lines.empty() ? 1 : 0;
    }
    self_path = "/proc/self/exe";
    char resolved[4096];
    const ssize_t n = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n > 0) self_path.assign(resolved, static_cast<std::size_t>(n));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
