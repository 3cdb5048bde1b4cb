#pragma once

#include "cli/commands.hpp"
#include "support/error.hpp"

namespace vf::cli {

Status run_project_graph(const GraphArgs& args);

}  // namespace vf::cli
