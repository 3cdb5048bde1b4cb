/*
 * Splits a mixed source into lines, finds the first numbered heading, and from there on turns each
 * two-space-indented declaration header plus its four-space-indented body into a region while
 * every other line becomes narrative. Region text loses the two-space envelope, and each region
 * line is replaced by an empty narrative line, so narrative and source keep the same line numbers.
 * Lines before the heading are always narrative, even when they look like headers. The header and
 * heading tests are stand-alone predicates that the scan calls line by line.
 */
#include "builder/scan.hpp"

#include <cstddef>

#include "support/utf8.hpp"

namespace vf::builder {

namespace {

// Every region line loses this envelope, so a body line "    a: 1" becomes "  a: 1" and stays
// indented under its header.
constexpr std::string_view kEnvelope = "  ";
constexpr std::string_view kBodyIndent = "    ";

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Index of the first non-empty line at or after `from`, or lines.size().
std::size_t next_non_empty(const std::vector<std::string_view>& lines, std::size_t from) {
    while (from < lines.size() && lines[from].empty()) ++from;
    return from;
}

}  // namespace

std::vector<std::string_view> split_source_lines(std::string_view source) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Empty input gives no lines, and "a\n" gives only ["a"]; a carriage return not followed by a
    // line feed stays in the line.
    while (start < source.size()) {
        const std::size_t lf = source.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(source.substr(start));
            break;
        }
        std::size_t end = lf;
        // The end > start test keeps an empty line from looking at the last character of the line
        // before it.
        if (end > start && source[end - 1] == '\r') --end;
        lines.push_back(source.substr(start, end - start));
        start = lf + 1;
    }
    return lines;
}

bool is_declaration_header(std::string_view line, std::string_view prefix) {
    // At least one character must follow the prefix; with prefix "  ", "  node_1:" passes with
    // name "node_1", while "  :" and "  node: " fail.
    if (line.size() <= prefix.size() || !line.starts_with(prefix)) return false;
    if (line.back() != ':') return false;
    const std::string_view name = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (name.empty()) return false;
    // The first character must be a letter or an underscore, which also rules
    // out white space right after the prefix.
    if (!is_ascii_letter(name.front()) && name.front() != '_') return false;
    for (const char c : name) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_') return false;
    }
    return true;
}

bool is_numbered_heading(std::string_view line) {
    if (line.empty()) return false;
    std::size_t pos = 0;
    // A line opening with white space, decoded as one UTF-8 code point, is never a heading.
    if (utf8::is_white_space(utf8::decode(line, pos))) return false;
    // The number must be followed by a space, so "1" alone or "1\tScope" is not a heading.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    std::string_view number = line.substr(0, space);
    while (!number.empty() && number.back() == '.') number.remove_suffix(1);
    if (number.empty()) return false;
    bool piece_empty = true;
    for (const char c : number) {
        if (c == '.') {
            if (piece_empty) return false;
            piece_empty = true;
        } else if (is_ascii_digit(c)) {
            piece_empty = false;
        } else {
            return false;
        }
    }
    return !piece_empty;
}

MixedSourceScan scan_mixed_source(std::string_view source) {
    const std::vector<std::string_view> lines = split_source_lines(source);
    MixedSourceScan scan;
    // The narrative is never longer than the source: each separator it writes is one character,
    // and region lines are emptied.
    scan.narrative.reserve(source.size() + 1);

    // When no heading exists the gate is past the end and the whole source is narrative, with no
    // regions.
    std::size_t gate = 0;
    while (gate < lines.size() && !is_numbered_heading(lines[gate])) ++gate;

    // Narrative lines are appended with a line feed before every line but the first.
    std::size_t narrative_lines = 0;
    auto add_narrative = [&](std::string_view line) {
        if (narrative_lines++ > 0) scan.narrative.push_back('\n');
        scan.narrative.append(line);
    };

    std::size_t i = 0;
    while (i < lines.size()) {
        if (i < gate || !is_declaration_header(lines[i], kEnvelope)) {
            add_narrative(lines[i]);
            ++i;
            continue;
        }
        SemanticRegion region;
        // Line numbers are one-based and inclusive at both ends.
        region.start_line = i + 1;
        region.text.append(lines[i].substr(kEnvelope.size()));
        // Each region line adds one empty narrative line, keeping the line counts equal.
        add_narrative({});
        std::size_t last = i;
        ++i;
        while (i < lines.size()) {
            const std::string_view line = lines[i];
            if (line.starts_with(kBodyIndent)) {
                region.text.push_back('\n');
                region.text.append(line.substr(kEnvelope.size()));
                add_narrative({});
                last = i;
                ++i;
                continue;
            }
            // Any other non-empty line, such as the next header or narrative text, ends the
            // region.
            if (!line.empty()) break;
            // A run of empty lines stays in the region only when the next
            // non-empty line continues the body.
            const std::size_t next = next_non_empty(lines, i);
            // Body, blank, blank, "    more" keeps both blanks in the region; body, blank, "text"
            // ends it at the body, and the outer loop gives the blank to the narrative.
            if (next == lines.size() || !lines[next].starts_with(kBodyIndent)) break;
            for (; i < next; ++i) {
                region.text.push_back('\n');
                add_narrative({});
            }
            // The loop resumes at `next`, a body line, which then moves `last` onward.
            last = next - 1;
        }
        region.end_line = last + 1;
        scan.regions.push_back(std::move(region));
    }
    // The line split drops the empty line after a final line ending, so it is restored here to
    // keep the narrative ending like the source.
    if (!source.empty() && source.back() == '\n') scan.narrative.push_back('\n');
    return scan;
}

}  // namespace vf::builder
