// parse-narrative on a generated 20 MB source, next to reading the same file
// and cutting it into lines (the parser's own first step). Compare the times
// of BM_ReadAndParseText and BM_ParseNarrativeCommand with BM_ReadAndSplitLines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/handlers.hpp"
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

}  // namespace

BENCHMARK_MAIN();
