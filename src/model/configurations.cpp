#include "model/build_state.hpp"

namespace vf::model::detail {

// Configurations, their properties and inheritance.
// This step is not part of the builder yet: it adds no records and no diagnostics.
void normalize_configurations(BuildState&) {}

}  // namespace vf::model::detail
