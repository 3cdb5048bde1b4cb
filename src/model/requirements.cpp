#include "model/build_state.hpp"

namespace vf::model::detail {

// Requirements, constraints and tests.
// This step is not part of the builder yet: it adds no records and no diagnostics.
void normalize_requirements_constraints_tests(BuildState&) {}

}  // namespace vf::model::detail
