#pragma once

#include <string>

#include "graph/projection.hpp"
#include "support/error.hpp"
#include "support/json_pieces.hpp"

namespace vf::graph {

// The plain-text graph: the heading, one line per node, then one line per edge,
// in model order. Nothing is escaped; no blank line follows the last edge.
std::string render_text(const GraphProjectionModel& model);

// The same text handed to `sink` in pieces, for large graphs.
Status render_text_pieces(const GraphProjectionModel& model, const TextSink& sink);

}  // namespace vf::graph
