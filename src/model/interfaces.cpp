#include "model/build_state.hpp"

namespace vf::model::detail {

// Interfaces: providers, exposed functions and implementations.
// This step is not part of the builder yet: it adds no records and no diagnostics.
void normalize_interfaces(BuildState&) {}

}  // namespace vf::model::detail
