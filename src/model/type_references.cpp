#include "model/build_state.hpp"

namespace vf::model::detail {

// Type-reference collection and resolution.
// This step is not part of the builder yet: it adds no records and no diagnostics.
void collect_type_references(BuildState&) {}

}  // namespace vf::model::detail
