#include "cli/handlers.hpp"

namespace vf::cli {

Status run_validate(const std::string&, bool, const std::optional<std::string>&, bool) {
    return not_available("validate");
}
Status run_analyze(const std::string&, bool, const std::optional<std::string>&, bool) {
    return not_available("analyze");
}
Status run_model(const std::string&, bool, const std::optional<std::string>&, bool) { return not_available("model"); }

}  // namespace vf::cli
