// parse-narrative on a generated 20 MB source, next to reading the same file
// and cutting it into lines. Run with --benchmark_min_time=... as needed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "narrative_ast/document.hpp"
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

// The whole parse-narrative work short of the output file: read, parse and
// write the narrative AST JSON text.
void BM_ParseNarrativeCommand(benchmark::State& state) {
    for (auto _ : state) {
        const std::string text = read_source();
        auto document = vf::parser::parse_text(text);
        if (!document) state.SkipWithError(document.error().message().c_str());
        const std::string json = vf::narrative::to_json_text(*document);
        benchmark::DoNotOptimize(json.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().text.size()));
}
BENCHMARK(BM_ParseNarrativeCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
