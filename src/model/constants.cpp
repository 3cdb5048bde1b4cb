#include "model/build_state.hpp"

namespace vf::model::detail {

// Constants and their typed values.
// This step is not part of the builder yet: it adds no records and no diagnostics.
void normalize_constants(BuildState&) {}

}  // namespace vf::model::detail
