// Writing the build envelope of the 20 MB generated source against reading it
// back (parsing the text and reading the records), in one run.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "extraction/extract.hpp"
#include "model_build/builder.hpp"
#include "model_json/model_json.hpp"
#include "model_json/model_json_read.hpp"
#include "model_json/model_json_text.hpp"
#include "model_source.hpp"
#include "support/json_parse.hpp"

namespace {

// The generated source is extracted and built once, on first call; a failed extraction is turned
// into a default ModelBuildFailure so both outcomes share one result type, and any failure makes
// this return null.
const vf::model::CanonicalBuild* build() {
    static const auto result = [] {
        const std::string source = vf::bench::generate_model_source(20u << 20);
        auto document = vf::extraction::extract_semantics(source);
        if (!document) return vf::model_build::ModelBuildResult(vf::model_build::ModelBuildFailure{});
        return vf::model_build::CanonicalModelBuilder{}.build(*document);
    }();
    return std::get_if<vf::model::CanonicalBuild>(&result);
}

const std::string& envelope_text() {
    // Empty when the build failed; made once, so every read benchmark reads the same text.
    static const std::string text = build() ? vf::model_json::to_json_text(*build()) : std::string();
    return text;
}

void BM_WriteEnvelope(benchmark::State& state) {
    if (!build()) {
        state.SkipWithError("the generated source does not build");
        return;
    }
    for (auto _ : state) {
        // The string is freed at the end of each iteration, so both its allocation and its release
        // are timed.
        std::string text = vf::model_json::to_json_text(*build());
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * envelope_text().size()));
}

// Parse the whole tree and read it, the tree and the records dropped inside the loop.
void BM_ReadEnvelope(benchmark::State& state) {
    if (!build()) {
        state.SkipWithError("the generated source does not build");
        return;
    }
    for (auto _ : state) {
        // A parse failure ends the benchmark with the parser's message, and a read failure with
        // the reader's.
        auto tree = vf::parse_json(envelope_text());
        if (!tree) {
            state.SkipWithError(tree.error().message().c_str());
            return;
        }
        auto read = vf::model_json::build_from_json(*tree);
        if (!read) {
            state.SkipWithError(read.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * envelope_text().size()));
}

// The text read record by record (the road of a written document).
void BM_ReadEnvelopeText(benchmark::State& state) {
    if (!build()) {
        state.SkipWithError("the generated source does not build");
        return;
    }
    for (auto _ : state) {
        auto read = vf::model_json::read_model_json_text(envelope_text());
        // The read result is a variant; only its ModelJsonTextError alternative stops the run.
        if (auto* error = std::get_if<vf::model_json::ModelJsonTextError>(&read)) {
            state.SkipWithError(error->error.message().c_str());
            return;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * envelope_text().size()));
}

// The two halves of reading through the tree.
void BM_ParseEnvelope(benchmark::State& state) {
    // The tree is neither checked nor read, so this times parsing and freeing alone.
    for (auto _ : state) {
        auto tree = vf::parse_json(envelope_text());
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * envelope_text().size()));
}

void BM_ReadRecordsFromTree(benchmark::State& state) {
    // Parsed once outside the loop, so only build_from_json, reading the same tree each time, is
    // timed.
    auto tree = vf::parse_json(envelope_text());
    if (!tree) {
        state.SkipWithError(tree.error().message().c_str());
        return;
    }
    for (auto _ : state) {
        auto read = vf::model_json::build_from_json(*tree);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * envelope_text().size()));
}

}  // namespace

// Each runs for at least two seconds; writing comes first, then the record-by-record text road,
// then the tree road whole and in its two halves.
BENCHMARK(BM_WriteEnvelope)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadEnvelopeText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadEnvelope)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseEnvelope)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadRecordsFromTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
