// SVG graph layouts and writing on generated graph projections:
//   build/bench/svg_bench
// Gravity is quadratic per step (180 steps over every pair of nodes); the
// hierarchy layout and the SVG writing are linear.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "graph/layout.hpp"
#include "graph/svg_graph.hpp"

namespace {

using vf::graph::GraphEdge;
using vf::graph::GraphNode;
using vf::graph::GraphProjectionModel;

// A system over modules of about 20 elements each; every element is contained
// by its module and a third of them use an element of the next module.
GraphProjectionModel generated_model(std::size_t nodes) {
    static const char* const kKinds[] = {"type", "function", "interface", "constant", "test", "requirement"};
    GraphProjectionModel model;
    model.nodes.reserve(nodes);
    model.nodes.push_back(GraphNode{"sys", "system", "sys", 1, {}, {}});
    std::string module;
    std::size_t module_index = 0;
    for (std::size_t i = 1; i < nodes; ++i) {
        if (i % 20 == 1) {
            module = "sys.m" + std::to_string(module_index++);
            model.nodes.push_back(GraphNode{module, "module", module, 1, {}, {}});
            model.edges.push_back(GraphEdge{"c" + std::to_string(i), "sys", "contains", module});
            continue;
        }
        const std::string id = module + ".e" + std::to_string(i);
        model.nodes.push_back(GraphNode{id, kKinds[i % 6], "e" + std::to_string(i), 1, {}, {}});
        model.edges.push_back(GraphEdge{"c" + std::to_string(i), module, "contains", id});
        if (i % 3 == 0 && i + 20 < nodes) {
            model.edges.push_back(GraphEdge{"u" + std::to_string(i), id, "uses",
                                            "sys.m" + std::to_string(module_index) + ".e" + std::to_string(i + 20)});
        }
    }
    return model;
}

void BM_GravityLayout(benchmark::State& state) {
    const auto model = generated_model(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vf::graph::layout_nodes_gravity(model));
    state.counters["nodes"] = static_cast<double>(model.nodes.size());
    state.counters["edges"] = static_cast<double>(model.edges.size());
}
BENCHMARK(BM_GravityLayout)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HierarchyLayout(benchmark::State& state) {
    const auto model = generated_model(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vf::graph::layout_nodes_hierarchy(model));
}
BENCHMARK(BM_HierarchyLayout)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Layout and the whole document, edges and labels drawn.
void BM_HierarchySvg(benchmark::State& state) {
    const auto model = generated_model(static_cast<std::size_t>(state.range(0)));
    vf::graph::SvgRenderOptions options;
    options.edges = vf::graph::SvgEdges::On;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string svg = vf::graph::render_svg_with_options(model, options);
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_HierarchySvg)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
