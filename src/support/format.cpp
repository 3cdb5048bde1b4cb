/*
 * Fills "{}" holes in a message template from a list of arguments, in one pass over the pattern.
 */
#include "support/format.hpp"

namespace vf {

std::string fill_template(std::string_view pattern, std::span<const std::string_view> args) {
    std::size_t extra = 0;
    for (const auto arg : args) extra += arg.size();
    std::string out;
    out.reserve(pattern.size() + extra);
    auto next = args.begin();
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const auto hole = pattern.find("{}", pos);
        // Stopping here leaves the rest, unused holes included, to the final append: "a{}b{}" with
        // the one argument "X" gives "aXb{}".
        if (hole == std::string_view::npos || next == args.end()) break;
        out.append(pattern, pos, hole - pos);
        out.append(*next++);
        pos = hole + 2;
    }
    out.append(pattern, pos, std::string_view::npos);
    return out;
}

}  // namespace vf
