// The TOML reader's compiled code lives in this file; the other files that
// include its header see declarations only.
#define TOML_IMPLEMENTATION

#include "support/toml.hpp"

#include <string>

namespace vf {

namespace {

constexpr std::size_t kMaxKeyDots = 1024;

std::string position(const toml::source_position& at) {
    return "line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

// The largest number of dots on one line outside strings and comments. Table
// headers and keys are written on one line; a multi-line string is skipped
// whole.
std::size_t max_dots_per_line(std::string_view text) {
    std::size_t most = 0;
    std::size_t dots = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            dots = 0;
            ++i;
        } else if (c == '#') {
            while (i < n && text[i] != '\n') ++i;
        } else if (c == '"' || c == '\'') {
            const std::string_view triple = c == '"' ? std::string_view("\"\"\"") : std::string_view("'''");
            if (text.substr(i, 3) == triple) {
                i += 3;
                while (i < n && text.substr(i, 3) != triple) i += (c == '"' && text[i] == '\\') ? 2 : 1;
                i += 3;
            } else {
                ++i;
                while (i < n && text[i] != c && text[i] != '\n') i += (c == '"' && text[i] == '\\') ? 2 : 1;
                if (i < n && text[i] == c) ++i;
            }
        } else {
            if (c == '.' && ++dots > most) most = dots;
            ++i;
        }
    }
    return most;
}

}  // namespace

Result<toml::table> parse_toml(std::string_view text) {
    if (max_dots_per_line(text) > kMaxKeyDots) {
        return Error("too many dotted key parts (more than " + std::to_string(kMaxKeyDots) + ")");
    }
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        std::string message(error.description());
        if (error.source().begin) message += " at " + position(error.source().begin);
        return Error(std::move(message));
    }
}

}  // namespace vf
