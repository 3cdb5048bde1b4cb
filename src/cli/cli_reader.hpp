#pragma once

#include "cli/arg_parser.hpp"
#include "cli/commands.hpp"
#include "support/error.hpp"

namespace vf::cli {

// Turns a parse result into the command record. The parser guarantees what is
// read here; a guard that fires returns its message as an error.
Result<Cli> read_cli(const Matches& matches);

}  // namespace vf::cli
