#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/model.hpp"

namespace vf::cli {

// The ten-line text summary of `model --format text`, without a final line break.
std::string model_summary_text(const model::CanonicalBuild& build);

// Counts of requirement coverage entries: all of them and those whose flag of
// that name is true.
struct CoverageSummary {
    std::size_t total = 0;
    std::size_t satisfied = 0;
    std::size_t verified = 0;
    std::size_t covered = 0;
};

// Counts of the dependency graph, with the unused modules as element ids.
struct DependencySummary {
    std::size_t edges = 0;
    std::size_t nodes = 0;
    std::vector<std::string> unused_modules;
};

// The figures of `analyze`: the root and the sizes of the model's lists.
struct AnalysisSummary {
    std::string root_id;
    std::size_t elements = 0;
    std::size_t relationships = 0;
    std::size_t interfaces = 0;
    std::size_t functions = 0;
    std::size_t type_definitions = 0;
    std::size_t constants = 0;
    std::size_t configurations = 0;
    std::size_t requirements = 0;
    std::size_t constraints = 0;
    std::size_t tests = 0;
    std::size_t packages = 0;
    std::size_t deployments = 0;
    CoverageSummary requirement_coverage;
    DependencySummary dependency_graph;
};

// Counts the build's lists; unused modules are resolved to their ids (a
// reference that names no element is skipped).
AnalysisSummary analysis_summary(const model::CanonicalBuild& build);

// The six-line text report of `analyze`, without a final line break.
std::string analysis_summary_text(const AnalysisSummary& summary);

// The `AnalysisSummary` as pretty JSON.
std::string analysis_summary_json(const AnalysisSummary& summary);

}  // namespace vf::cli
