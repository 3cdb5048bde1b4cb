#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/regex.hpp"

namespace vf::parser {

// The narrative text cut at every line feed; index k is source line k + 1. A
// final line feed yields a last, empty line.
using Lines = std::vector<std::string_view>;

Lines split_lines(std::string_view text);

// Lines [first, last) joined with line feeds.
std::string join_lines(const Lines& lines, std::size_t first, std::size_t last);

// True when nothing but Unicode white space is on the line.
bool is_blank(std::string_view line);

// True when the line's first character is a space (U+0020).
inline bool starts_with_space(std::string_view line) { return !line.empty() && line.front() == ' '; }

// A pattern matched against one whole line, with a test of the line's first
// byte that rules out most lines before the regex runs. Lines are parts of a
// text already checked to be valid UTF-8.
class LinePattern {
public:
    // What the pattern's first character can be.
    enum class Lead {
        Digit,        // a Unicode decimal digit
        SpaceOrDash,  // Unicode white space or '-'
    };

    LinePattern(Regex regex, Lead lead) : regex_(std::move(regex)), lead_(lead) {}

    bool matches(std::string_view line) const {
        return may_match(line) && regex_.matches(line, Regex::Subject::known_valid);
    }
    bool match(std::string_view line, std::span<std::string_view> groups) const {
        return may_match(line) && regex_.match(line, groups, Regex::Subject::known_valid);
    }

private:
    bool may_match(std::string_view line) const;

    Regex regex_;
    Lead lead_;
};

// The three structural patterns of sections and lists.
struct StructuralPatterns {
    LinePattern heading;  // group 1 the number as written, group 2 the title
    LinePattern bullet;   // group 1 the indentation, group 2 the item text
    LinePattern ordered;  // group 1 the item number, group 2 the item text
};

// Every pattern of the narrative parser.
struct Patterns {
    StructuralPatterns structure;
    Regex metadata;  // a cover line without its leading spaces: group 1 key, group 2 value
    Regex version;   // the trimmed Version value
    Regex language;  // the trimmed Language value
};

// The patterns, compiled on first use and shared by every later parse.
Result<const Patterns*> compiled_patterns();

}  // namespace vf::parser
