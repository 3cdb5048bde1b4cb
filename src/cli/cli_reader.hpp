#pragma once

#include "cli/arg_parser.hpp"
#include "cli/invocation.hpp"
#include "support/error.hpp"

namespace vf::cli {

// Turns a parse result into the chosen command, ready to run. The parser
// guarantees what is read here; a guard that fires returns its message as an
// error.
Result<Invocation> read_command(const CommandSpec& root, const Matches& matches);

}  // namespace vf::cli
