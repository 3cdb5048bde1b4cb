#pragma once

#include "cli/commands.hpp"
#include "support/error.hpp"

namespace vf::cli {

// `init`: creates a project directory from one of the starter trees stored in
// the program and, for the Rust template, names its source after the directory
// and writes its manifest. Prints nothing on success.
Status run_init(const InitArgs& args);

}  // namespace vf::cli
