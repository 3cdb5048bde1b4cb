/*
 * Splits a text into line views and provides the compiled regex patterns that the parser matches
 * lines and cover values against. compiled_patterns compiles the six pattern texts once and gives
 * every caller a pointer to the same Patterns. LinePattern pairs each structural regex with a test
 * of the line's first byte, so most lines never reach the regex. split_lines, join_lines and
 * is_blank are the line-level helpers that the cover and section readers build on.
 */
#include "parser/lines.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "support/utf8.hpp"

namespace vf::parser {

namespace {

// Each pattern is matched against a whole line or value.
enum PatternIndex { kHeading, kBullet, kOrdered, kMetadata, kVersion, kLanguage, kPatternCount };
// The order must follow PatternIndex, because compile_all picks each compiled regex out by its
// enum value; reordering one list without the other would swap patterns.
constexpr std::array<std::string_view, kPatternCount> kPatternTexts = {
    R"(^(\d+(?:\.\d+)*\.?)\s+(.+)$)",          // heading: number as written, title
    R"(^(\s*)-\s+(.+)$)",                      // bullet: indentation, item text
    R"(^(\d+)\)\s+(.+)$)",                     // ordered: item number, item text
    R"(^([A-Za-z][A-Za-z0-9 _-]*):\s*(.*)$)",  // metadata: key, value
    R"(^v\d{4}\.\d{2}\.\d{2}(?:-\d+)?$)",      // version
    R"(^[a-z]{2,8}$)",                         // language
};

// Compiles the texts in table order and returns the error of the first one that fails. On success
// the three line patterns get the lead test that fits their first character, and the other three
// stay plain Regex objects for trimmed values.
Result<Patterns> compile_all() {
    std::vector<Regex> compiled;
    for (const std::string_view text : kPatternTexts) {
        auto regex = Regex::compile(text);
        if (!regex) return std::move(regex).error();
        compiled.push_back(std::move(regex).value());
    }
    return Patterns{
        StructuralPatterns{
            LinePattern(std::move(compiled[kHeading]), LinePattern::Lead::Digit),
            LinePattern(std::move(compiled[kBullet]), LinePattern::Lead::SpaceOrDash),
            LinePattern(std::move(compiled[kOrdered]), LinePattern::Lead::Digit),
        },
        std::move(compiled[kMetadata]),
        std::move(compiled[kVersion]),
        std::move(compiled[kLanguage]),
    };
}

}  // namespace

Lines split_lines(std::string_view text) {
    Lines lines;
    // Reserves one slot per line feed plus one for the text after the last, so the vector never
    // grows. An empty text still yields one empty line.
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t pos = 0;
    for (;;) {
        const void* found = text.size() > pos ? std::memchr(text.data() + pos, '\n', text.size() - pos) : nullptr;
        if (!found) break;
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    lines.push_back(text.substr(pos));
    return lines;
}

std::string join_lines(const Lines& lines, std::size_t first, std::size_t last) {
    std::string text;
    if (first >= last) return text;
    // The size is the separators plus the line lengths: lines {"ab","c"} give 1 + 2 + 1 = 4. The
    // early return keeps last - first - 1 from wrapping around.
    std::size_t size = last - first - 1;
    for (std::size_t i = first; i < last; ++i) size += lines[i].size();
    text.reserve(size);
    for (std::size_t i = first; i < last; ++i) {
        if (i != first) text.push_back('\n');
        text.append(lines[i]);
    }
    return text;
}

bool is_blank(std::string_view line) {
    if (line.empty()) return true;
    const auto first = static_cast<unsigned char>(line.front());
    if (first > 0x20 && first < 0x7F) return false;  // a visible ASCII character
    return utf8::is_blank(line);
}

bool LinePattern::may_match(std::string_view line) const {
    if (line.empty()) return false;
    const auto first = static_cast<unsigned char>(line.front());
    if (first >= 0x80) return true;  // non-ASCII: only the regex can tell
    switch (lead_) {
        case Lead::Digit:
            return first >= '0' && first <= '9';
        case Lead::SpaceOrDash:
            // Passes a space, a control byte, DEL or '-', so an indented bullet like "  - x" still
            // reaches the regex while a line that starts with a letter does not.
            return !(first > 0x20 && first < 0x7F) || first == '-';
    }
    return true;
}

Result<const Patterns*> compiled_patterns() {
    // A function-local static is initialised once, even under concurrent first calls. A compile
    // failure is kept too, so every later call returns that same error.
    static const Result<Patterns> patterns = compile_all();
    if (!patterns) return patterns.error();
    return &patterns.value();
}

}  // namespace vf::parser
