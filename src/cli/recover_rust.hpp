#pragma once

#include "cli/commands.hpp"
#include "support/error.hpp"

namespace vf::cli {

// `recover rust`: recovers the Cargo package or workspace that PROJECT names,
// writes the recovered model document and the recovery report (by default
// beside the manifest) and prints the recovery summary.
Status run_recover_rust(const RecoverRust& args);

}  // namespace vf::cli
