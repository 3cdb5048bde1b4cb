#include "model/build_state.hpp"

namespace vf::model::detail {

// Element versions, packages and deployments.
// This step is not part of the builder yet: it adds no records and no diagnostics.
void normalize_element_versions(BuildState&) {}
void normalize_packages_and_deployments(BuildState&) {}

}  // namespace vf::model::detail
