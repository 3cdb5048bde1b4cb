#include "model/build_state.hpp"

namespace vf::model::detail {

// Direct alias cycles and type definitions.
// This step is not part of the builder yet: it adds no records and no diagnostics.
void validate_direct_type_cycles(BuildState&) {}
void normalize_type_definitions(BuildState&) {}

}  // namespace vf::model::detail
