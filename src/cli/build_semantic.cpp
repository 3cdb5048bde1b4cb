#include "cli/handlers.hpp"

namespace vf::cli {

Status run_build_semantic(const BuildSemanticArgs&) { return not_available("build-semantic"); }

}  // namespace vf::cli
