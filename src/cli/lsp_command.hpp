#pragma once

#include "cli/commands.hpp"
#include "support/error.hpp"

namespace vf::cli {

// `lsp`: serves one editor over standard input and output until it sends
// "exit" or closes the input. A reading or writing error ends the command.
Status run_lsp(const LspArgs& args);

}  // namespace vf::cli
