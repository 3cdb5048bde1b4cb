/*
 * Builds a line-tagged error: the line number in decimal fills the template's first place, and the
 * caller's arguments fill the rest in order.
 */
#include "parser/messages.hpp"

#include <vector>

namespace vf::parser {

Error line_error(MessageId id, std::uint64_t line, std::span<const std::string_view> args) {
    const std::string number = std::to_string(line);
    std::vector<std::string_view> all;
    all.reserve(args.size() + 1);
    all.push_back(number);
    all.insert(all.end(), args.begin(), args.end());
    return Error(fill_template(kMessages.text(id), all));
}

}  // namespace vf::parser
