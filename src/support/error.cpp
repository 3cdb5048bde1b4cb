/*
 * Builds context-wrapped errors; the lvalue overload copies the error and hands the copy to the
 * moving overload.
 */
#include "support/error.hpp"

namespace vf {

Error Error::context(std::string context) const& {
    Error copy = *this;
    return std::move(copy).context(std::move(context));
}

Error Error::context(std::string context) && {
    std::vector<std::string> chain;
    chain.reserve(causes_.size() + 1);
    // The old top message goes first, ahead of its own causes, keeping the chain outermost first.
    chain.push_back(std::move(message_));
    for (auto& cause : causes_) chain.push_back(std::move(cause));
    return Error(std::move(context), std::move(chain));
}

}  // namespace vf
