// Measures the `model` road (extraction, validation, model build, envelope JSON) against
// the `build-semantic` road (extraction, semantic AST JSON) on generated sources
// of about 20 MB: one where each module depends on the one before it, and a
// layered one where each module depends on 3 others across 10 layers.
//
// BM_CommandProcess runs the real binary's build-semantic, analyze and model on
// the chain source written to a file, one fresh process per iteration, and
// reports each command's peak resident memory (the child's own ru_maxrss, from
// wait4) in MB and as a multiple of the source size:
//   build/bench/model_bench --benchmark_filter=CommandProcess
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "child_process.hpp"
#include "extraction/extract.hpp"
#include "model_build/builder.hpp"
#include "model_json/model_json.hpp"
#include "model_source.hpp"
#include "support/file_io.hpp"
#include "validator/validator.hpp"

namespace {

const std::string& chain_source() {
    static const std::string text = vf::bench::generate_model_source(20u << 20);
    return text;
}

const std::string& layered_source() {
    static const std::string text =
        vf::bench::generate_model_source(20u << 20, {.dependencies_per_module = 3, .layers = 10});
    return text;
}

using Source = const std::string& (*)();

template <Source source>
void BM_BuildSemantic(benchmark::State& state) {
    for (auto _ : state) {
        auto document = vf::extraction::extract_semantics(source());
        if (!document) {
            state.SkipWithError(document.error().message().c_str());
            return;
        }
        std::string json = vf::extraction::to_json_text(*document);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().size()));
}

template <Source source>
void BM_Model(benchmark::State& state) {
    for (auto _ : state) {
        auto document = vf::extraction::extract_semantics(source());
        if (!document) {
            state.SkipWithError(document.error().message().c_str());
            return;
        }
        if (!vf::validator::Validator::validate(*document).is_valid()) {
            state.SkipWithError("the generated source has validator errors");
            return;
        }
        auto result = vf::model_build::CanonicalModelBuilder{}.build(*document);
        auto* build = std::get_if<vf::model::CanonicalBuild>(&result);
        if (!build) {
            state.SkipWithError(std::get<vf::model_build::ModelBuildFailure>(result).display().c_str());
            return;
        }
        // The envelope in pieces, as the command writes it.
        std::size_t bytes = 0;
        const auto written = vf::model_json::write_json_pieces(*build, [&bytes](std::string_view piece) {
            bytes += piece.size();
            return vf::Status{};
        });
        benchmark::DoNotOptimize(bytes);
        if (!written) state.SkipWithError(written.error().message().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().size()));
}

// The model build alone, on an extracted document.
template <Source source>
void BM_ModelBuildOnly(benchmark::State& state) {
    const auto document = vf::extraction::extract_semantics(source());
    if (!document) {
        state.SkipWithError(document.error().message().c_str());
        return;
    }
    for (auto _ : state) {
        auto result = vf::model_build::CanonicalModelBuilder{}.build(*document);
        benchmark::DoNotOptimize(result);
    }
}

// The chain source written once to a temporary file, removed at exit.
struct SourceFile {
    std::string path;

    SourceFile() {
        char name[] = "/tmp/vf-model-bench-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) std::abort();
        ::close(fd);
        path = name;
        if (!vf::write_file(path, chain_source()).ok()) std::abort();
    }
    ~SourceFile() { std::remove(path.c_str()); }
};

const SourceFile& source_file() {
    static const SourceFile file;
    return file;
}

// Runs the program to its end with its output discarded; the child's peak
// resident memory in KiB, or nothing when it could not start or failed.
std::optional<long> run_measured(std::vector<std::string> args) {
    const auto run = vf::bench::run_child(std::move(args), vf::bench::ChildOutput::DiscardStdout);
    if (!run) return std::nullopt;
    return run->max_rss_kib;
}

std::string binary() { return vf::bench::measured_program(VF_BINARY); }

const char* const kCommands[] = {"build-semantic", "analyze", "model"};

// vellumforge COMMAND SOURCE -o OUTPUT, as a fresh process.
void BM_CommandProcess(benchmark::State& state) {
    const std::string command = kCommands[state.range(0)];
    state.SetLabel(command);
    const std::string& path = source_file().path;
    const std::string output = path + "." + command + ".json";
    long peak_kib = 0;
    for (auto _ : state) {
        const auto rss = run_measured({binary(), command, path, "-o", output});
        if (!rss) {
            state.SkipWithError((command + " failed").c_str());
            break;
        }
        peak_kib = std::max(peak_kib, *rss);
    }
    std::remove(output.c_str());
    const double source_bytes = static_cast<double>(chain_source().size());
    state.counters["peak_rss_MB"] = static_cast<double>(peak_kib) * 1024.0 / 1e6;
    state.counters["rss_per_source_byte"] = static_cast<double>(peak_kib) * 1024.0 / source_bytes;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chain_source().size()));
}

}  // namespace

BENCHMARK(BM_CommandProcess)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_TEMPLATE(BM_BuildSemantic, chain_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Model, chain_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_ModelBuildOnly, chain_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_BuildSemantic, layered_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Model, layered_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_ModelBuildOnly, layered_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
