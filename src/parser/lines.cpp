#include "parser/lines.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "support/utf8.hpp"

namespace vf::parser {

namespace {

constexpr std::string_view kHeadingPattern = R"(^(\d+(?:\.\d+)*\.?)\s+(.+)$)";
constexpr std::string_view kBulletPattern = R"(^(\s*)-\s+(.+)$)";
constexpr std::string_view kOrderedPattern = R"(^(\d+)\)\s+(.+)$)";
constexpr std::string_view kMetadataPattern = R"(^([A-Za-z][A-Za-z0-9 _-]*):\s*(.*)$)";
constexpr std::string_view kVersionPattern = R"(^v\d{4}\.\d{2}\.\d{2}(?:-\d+)?$)";
constexpr std::string_view kLanguagePattern = R"(^[a-z]{2,8}$)";

Result<Patterns> compile_all() {
    auto heading = Regex::compile(kHeadingPattern);
    if (!heading) return heading.error();
    auto bullet = Regex::compile(kBulletPattern);
    if (!bullet) return bullet.error();
    auto ordered = Regex::compile(kOrderedPattern);
    if (!ordered) return ordered.error();
    auto metadata = Regex::compile(kMetadataPattern);
    if (!metadata) return metadata.error();
    auto version = Regex::compile(kVersionPattern);
    if (!version) return version.error();
    auto language = Regex::compile(kLanguagePattern);
    if (!language) return language.error();
    return Patterns{
        StructuralPatterns{
            LinePattern(std::move(heading).value(), LinePattern::Lead::Digit),
            LinePattern(std::move(bullet).value(), LinePattern::Lead::SpaceOrDash),
            LinePattern(std::move(ordered).value(), LinePattern::Lead::Digit),
        },
        std::move(metadata).value(),
        std::move(version).value(),
        std::move(language).value(),
    };
}

}  // namespace

Lines split_lines(std::string_view text) {
    Lines lines;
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
            return !(first > 0x20 && first < 0x7F) || first == '-';
    }
    return true;
}

Result<const Patterns*> compiled_patterns() {
    static const Result<Patterns> patterns = compile_all();
    if (!patterns) return patterns.error();
    return &patterns.value();
}

}  // namespace vf::parser
