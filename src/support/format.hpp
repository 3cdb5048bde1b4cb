#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vf {

// Fills a message template: each "{}" in `pattern` is replaced, in order, by the
// next argument. Placeholders beyond the arguments stay as written; arguments
// beyond the placeholders are ignored. No other brace is special.
std::string fill_template(std::string_view pattern, std::span<const std::string_view> args);

inline std::string fill_template(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return fill_template(pattern, std::span<const std::string_view>(args.begin(), args.size()));
}

}  // namespace vf
