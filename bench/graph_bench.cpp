// project graph, compared in one run:
// - on the generated 20 MB model-shaped source, `project graph --format text`
//   (BM_ProjectGraphTextCommand) against `model` of the same source
//   (BM_ModelCommand): both read, extract, validate and build the model; one
//   writes the build envelope, the other projects and writes the text graph;
// - on a model document of 10,000 elements and 50,000 relationships: read,
//   project and write the text graph and the projection JSON, in this process
//   and as a fresh process of the real binary;
// - the gravity SVG of a model document of 3,000 elements, as a fresh process
//   of the real binary and, when VF_BENCH_BEFORE names another build (say the
//   one before a change), of that build too in the same run; its SVG must be
//   byte for byte the same.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "cli/handlers.hpp"
#include "cli/memory_policy.hpp"
#include "cli/project_graph.hpp"
#include "model/model.hpp"
#include "model_json/model_json.hpp"
#include "model_source.hpp"
#include "support/file_io.hpp"

namespace {

constexpr std::size_t kSourceBytes = 20u * 1024 * 1024;
constexpr std::size_t kElements = 10000;
constexpr std::size_t kRelationships = 50000;

std::string temp_path(const char* pattern) {
    std::string name = std::string("/tmp/") + pattern + "-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) std::abort();
    ::close(fd);
    return name;
}

// The generated source, written once to a temporary file.
struct Source {
    std::string path = temp_path("vf-graph-bench-source");
    std::size_t size = 0;

    Source() {
        const std::string text = vf::bench::generate_model_source(kSourceBytes);
        size = text.size();
        if (!vf::write_file(path, text).ok()) std::abort();
    }
    ~Source() { std::remove(path.c_str()); }
};

const Source& source() {
    static const Source s;
    return s;
}

// A model document of `elements` elements of five kinds, whose names repeat
// every `names` elements (so aggregation merges), and `relationships`
// relationships between them.
std::string model_document_text(std::size_t elements, std::size_t names, std::size_t relationships) {
    using vf::model::ElementKind;
    using vf::model::RelationshipPredicate;
    vf::model::CanonicalSystemModel model;
    const ElementKind kinds[] = {ElementKind::Module, ElementKind::Function, ElementKind::Type,
                                 ElementKind::Requirement, ElementKind::Test};
    for (std::size_t i = 0; i < elements; ++i) {
        vf::model::CanonicalElement element;
        element.kind = i == 0 ? ElementKind(ElementKind::System) : kinds[i % 5];
        element.id = "element." + std::to_string(i);
        element.name = "Name " + std::to_string(i % names);
        model.elements_by_id.insert(element.id, vf::model::ElementRef{i});
        model.elements.push_back(std::move(element));
    }
    const auto predicates = RelationshipPredicate::all();
    std::uint64_t state = 88172645463325252ull;
    for (std::size_t i = 0; i < relationships; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        vf::model::CanonicalRelationship relationship;
        relationship.id = "relationship." + std::to_string(i);
        relationship.predicate = predicates[i % predicates.size()];
        relationship.subject = vf::model::ElementRef{state % elements};
        relationship.object = vf::model::ElementRef{(state >> 20) % elements};
        relationship.subject_id = model.elements[relationship.subject.index].id;
        relationship.object_id = model.elements[relationship.object.index].id;
        model.relationships.push_back(std::move(relationship));
    }
    return vf::model_json::to_json_text(model);
}

std::string model_document_text() { return model_document_text(kElements, 2500, kRelationships); }

// A model document, written once to a temporary file.
struct ModelDocument {
    std::string base = temp_path("vf-graph-bench-model");
    std::string path = base + ".json";
    std::size_t size = 0;

    explicit ModelDocument(const std::string& text) {
        size = text.size();
        if (!vf::write_file(path, text).ok()) std::abort();
    }
    ~ModelDocument() {
        std::remove(path.c_str());
        std::remove(base.c_str());
    }
};

const ModelDocument& model_document() {
    static const ModelDocument d(model_document_text());
    return d;
}

// 3,000 elements of distinct names (3,000 graph nodes) and 3,000 relationships.
const ModelDocument& gravity_document() {
    static const ModelDocument d(model_document_text(3000, 3000, 3000));
    return d;
}

void BM_ModelCommand(benchmark::State& state) {
    const std::string output = source().path + ".canonical_system_model.json";
    for (auto _ : state) {
        auto status = vf::cli::run_model({source().path, vf::cli::OutputFormat::Json, output, false});
        if (!status) state.SkipWithError(status.error().message().c_str());
    }
    std::remove(output.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().size));
}
BENCHMARK(BM_ModelCommand)->Unit(benchmark::kMillisecond);

void BM_ProjectGraphTextCommand(benchmark::State& state) {
    vf::cli::GraphArgs args;
    args.input = source().path;
    args.format = vf::cli::GraphFormat::Text;
    args.o = source().path + ".graph.txt";
    for (auto _ : state) {
        auto status = vf::cli::run_project_graph(args);
        if (!status) state.SkipWithError(status.error().message().c_str());
    }
    std::remove(args.o->c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().size));
}
BENCHMARK(BM_ProjectGraphTextCommand)->Unit(benchmark::kMillisecond);

// Read the model document, project (state.range(0): aggregation), write the
// text graph and the projection JSON.
void BM_ProjectGraphModelJson(benchmark::State& state) {
    vf::cli::GraphArgs args;
    args.input = model_document().path;
    args.format = vf::cli::GraphFormat::Text;
    args.o = model_document().path + ".graph.txt";
    args.projection_json = model_document().path + ".projection.json";
    args.aggregate_names = state.range(0) != 0 ? vf::cli::GraphAggregation::On : vf::cli::GraphAggregation::Off;
    for (auto _ : state) {
        auto status = vf::cli::run_project_graph(args);
        if (!status) state.SkipWithError(status.error().message().c_str());
    }
    std::remove(args.o->c_str());
    std::remove(args.projection_json->c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * model_document().size));
}
BENCHMARK(BM_ProjectGraphModelJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

bool run_process(std::vector<std::string> args) { return vf::bench::run_child(std::move(args)).has_value(); }

// The same as a fresh process of the real binary.
void BM_ProjectGraphModelJsonProcess(benchmark::State& state) {
    const std::string text = model_document().path + ".process.graph.txt";
    const std::string json = model_document().path + ".process.projection.json";
    for (auto _ : state) {
        if (!run_process({VF_BINARY, "project", "graph", model_document().path, "--format", "text", "-o", text,
                          "--projection-json", json})) {
            state.SkipWithError("project graph failed");
        }
    }
    std::remove(text.c_str());
    std::remove(json.c_str());
}
BENCHMARK(BM_ProjectGraphModelJsonProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The gravity SVG of the 3,000-element document as a fresh process:
// state.range(0) 0 measures the program (VF_BENCH_BINARY, else this build),
// 1 the build VF_BENCH_BEFORE names (and checks that it draws the same
// document as the program). The counter child_cpu_ms is the child's user plus
// system time per run.
void BM_GravitySvgProcess(benchmark::State& state) {
    const std::string program = vf::bench::measured_program(VF_BINARY);
    const auto before = vf::bench::before_program();
    if (state.range(0) == 1 && !before) {
        state.SkipWithError("set VF_BENCH_BEFORE to another build to compare");
        return;
    }
    const std::string binary = state.range(0) == 1 ? *before : program;
    const auto draw = [](const std::string& build, const std::string& svg) {
        return vf::bench::run_child({build, "project", "graph", gravity_document().path, "--format", "svg", "--layout",
                                     "gravity", "--svg-output", svg},
                                    vf::bench::ChildOutput::DiscardStdout);
    };
    const std::string svg = gravity_document().path + ".measured.svg";
    double cpu_seconds = 0;
    for (auto _ : state) {
        const auto run = draw(binary, svg);
        if (!run) {
            state.SkipWithError("project graph failed");
            break;
        }
        cpu_seconds += run->cpu_seconds;
    }
    if (state.range(0) == 1) {
        const std::string mine = gravity_document().path + ".this-build.svg";
        const bool drawn = draw(program, mine).has_value();
        const auto expected = vf::read_text_file(mine);
        const auto actual = vf::read_text_file(svg);
        if (!drawn || !expected || !actual || *expected != *actual) {
            state.SkipWithError("the two builds drew different SVG documents");
        }
        std::remove(mine.c_str());
    }
    std::remove(svg.c_str());
    state.counters["child_cpu_ms"] =
        1000 * cpu_seconds / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.SetLabel(binary);
}
BENCHMARK(BM_GravitySvgProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The commands run here prepare memory as in the program; their trees are
    // torn down, since each runs many times in this process.
    auto policy = vf::cli::MemoryPolicy::one_shot_command();
    policy.leave_trees_to_exit = false;
    vf::cli::set_memory_policy(policy);
    // graph_bench --write-model PATH: writes the model document and ends (to time the binary by hand).
    if (argc == 3 && std::string(argv[1]) == "--write-model")
        return vf::write_file(argv[2], model_document_text()).ok() ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
