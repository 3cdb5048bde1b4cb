#include "cli/handlers.hpp"

namespace vf::cli {

Status run_validate(const std::string&, bool, const std::optional<std::string>&, bool) {
    return not_available("validate");
}

}  // namespace vf::cli
