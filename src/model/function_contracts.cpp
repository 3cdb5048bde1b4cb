#include "model/build_state.hpp"

namespace vf::model::detail {

// Function contracts.
// This step is not part of the builder yet: it adds no records and no diagnostics.
void normalize_function_contracts(BuildState&) {}

}  // namespace vf::model::detail
