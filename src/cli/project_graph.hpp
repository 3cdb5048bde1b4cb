#pragma once

#include "cli/commands.hpp"
#include "support/error.hpp"

namespace vf::cli {

// `project graph`: loads the model (a VFG source, a model document, a build
// envelope, or a recovered model with its recovery report), projects it with
// the filters and aggregation asked for, and writes the projection JSON, the
// text graph and the SVG graph. Prints nothing on success.
Status run_project_graph(const GraphArgs& args);

}  // namespace vf::cli
