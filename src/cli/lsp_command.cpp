#include "cli/lsp_command.hpp"

#include "lsp/server.hpp"

namespace vf::cli {

// Standard input and output carry bytes unchanged on the platforms this builds
// for, so no mode switch is needed before the server takes them over.
Status run_lsp(const LspArgs&) { return lsp::run_stdio(); }

}  // namespace vf::cli
