// Measures the `model` road (extraction, validation, model build, envelope JSON) against
// the `build-semantic` road (extraction, semantic AST JSON) on generated sources
// of about 20 MB: one where each module depends on the one before it, and a
// layered one where each module depends on 3 others across 10 layers.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "builder/extract.hpp"
#include "model_build/builder.hpp"
#include "model_json/model_json.hpp"
#include "model_source.hpp"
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
        auto document = vf::builder::extract_semantics(source());
        if (!document) {
            state.SkipWithError(document.error().message().c_str());
            return;
        }
        std::string json = vf::builder::to_json_text(*document);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().size()));
}

template <Source source>
void BM_Model(benchmark::State& state) {
    for (auto _ : state) {
        auto document = vf::builder::extract_semantics(source());
        if (!document) {
            state.SkipWithError(document.error().message().c_str());
            return;
        }
        if (!vf::validator::Validator::validate(*document).is_valid()) {
            state.SkipWithError("the generated source has validator errors");
            return;
        }
        auto result = vf::model::CanonicalModelBuilder{}.build(*document);
        auto* build = std::get_if<vf::model::CanonicalBuild>(&result);
        if (!build) {
            state.SkipWithError(std::get<vf::model::ModelBuildFailure>(result).display().c_str());
            return;
        }
        std::string json = vf::model::to_json_text(*build);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().size()));
}

// The model build alone, on an extracted document.
template <Source source>
void BM_ModelBuildOnly(benchmark::State& state) {
    const auto document = vf::builder::extract_semantics(source());
    if (!document) {
        state.SkipWithError(document.error().message().c_str());
        return;
    }
    for (auto _ : state) {
        auto result = vf::model::CanonicalModelBuilder{}.build(*document);
        benchmark::DoNotOptimize(result);
    }
}

}  // namespace

BENCHMARK_TEMPLATE(BM_BuildSemantic, chain_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Model, chain_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_ModelBuildOnly, chain_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_BuildSemantic, layered_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Model, layered_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_ModelBuildOnly, layered_source)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
