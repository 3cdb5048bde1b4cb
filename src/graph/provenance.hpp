#pragma once

#include <string>
#include <string_view>

#include "graph/projection.hpp"
#include "recovery/report.hpp"

namespace vf::graph {

// "a::b::c" -> "a / b / c".
std::string readable_rust_path(std::string_view rust_path);

// Appends the report's facts to the nodes they are about, as provenance. A node
// looks up its source ids (an aggregated node) or else its own id; each id's
// facts are taken in report order. Facts about no node are ignored.
void attach_recovery_provenance(GraphProjectionModel& model, const recovery::RustRecoveryReport& report);

}  // namespace vf::graph
