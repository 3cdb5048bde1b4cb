#include "model/build_state.hpp"

namespace vf::model::detail {

// Dependency graph analysis.
// This step is not part of the builder yet: it adds no records and no diagnostics.
void analyze_dependency_graph(BuildState&) {}

}  // namespace vf::model::detail
