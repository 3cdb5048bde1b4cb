#include "cli/handlers.hpp"

namespace vf::cli {

Status run_parse(const ParseArgs&) { return not_available("parse"); }
Status run_parse_narrative(const ParseArgs&) { return not_available("parse-narrative"); }

}  // namespace vf::cli
