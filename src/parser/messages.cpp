#include "parser/messages.hpp"

#include <span>
#include <vector>

namespace vf::parser {

namespace {

static_assert(std::size(kMessages) == static_cast<std::size_t>(Message::NumberTooLarge) + 1,
              "every message has exactly one row");

constexpr bool rows_in_order() {
    for (std::size_t i = 0; i < std::size(kMessages); ++i) {
        if (static_cast<std::size_t>(kMessages[i].id) != i) return false;
    }
    return true;
}
static_assert(rows_in_order(), "rows follow the order of Message");

std::string fill(Message id, std::span<const std::string_view> args) {
    const std::string_view format = kMessages[static_cast<std::size_t>(id)].format;
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t pos = 0;
    for (const std::string_view arg : args) {
        const auto place = format.find("{}", pos);
        if (place == std::string_view::npos) break;
        out.append(format, pos, place - pos);
        out.append(arg);
        pos = place + 2;
    }
    out.append(format, pos);
    return out;
}

}  // namespace

std::string format_message(Message id, std::initializer_list<std::string_view> args) {
    return fill(id, std::span<const std::string_view>(args.begin(), args.size()));
}

Error line_error(Message id, std::uint64_t line, std::initializer_list<std::string_view> args) {
    const std::string number = std::to_string(line);
    std::vector<std::string_view> all;
    all.reserve(args.size() + 1);
    all.push_back(number);
    all.insert(all.end(), args.begin(), args.end());
    return Error(fill(id, all));
}

}  // namespace vf::parser
