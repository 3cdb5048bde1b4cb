#include "model/build_state.hpp"

namespace vf::model::detail {

// Requirement coverage analysis.
// This step is not part of the builder yet: it adds no records and no diagnostics.
void analyze_requirement_coverage(BuildState&) {}

}  // namespace vf::model::detail
