/*
 * Reads the numbered sections that follow the front matter into a flat list of section nodes, each
 * holding its paragraphs, ordered lists and nested bullet lists. run walks the lines and sends
 * each heading through section. section parses the number and checks it against every number
 * accepted so far, then calls body. body sends each non-blank line to ordered_list, bullet_list or
 * a paragraph until the next heading. The numbering map and the root's last child persist across
 * sections, while the scratch vectors are cleared and reused for each body and list.
 */
#include "parser/sections.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>

#include "parser/messages.hpp"
#include "support/utf8.hpp"

namespace vf::parser {

namespace {

using narrative::BulletListNode;
using narrative::ListItemNode;
using narrative::Node;
using narrative::OrderedListNode;
using narrative::ParagraphNode;
using narrative::SectionNode;

// A section's level is stored as std::uint8_t, so a number with more than 255 pieces is rejected
// before the cast in section.
constexpr std::size_t kMaxSectionLevel = std::numeric_limits<std::uint8_t>::max();
constexpr std::size_t kMaxBulletIndent = 4;  // three levels: 0, 2 and 4 spaces

// A section number read as integers; ordered element by element, a shorter
// prefix first. The empty number stands for the document root.
using SectionNumber = std::vector<std::uint64_t>;

std::string join_number(const SectionNumber& number) {
    std::string out;
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (i) out.push_back('.');
        out += std::to_string(number[i]);
    }
    return out;
}

std::string_view trim(std::string_view text) { return utf8::trim(text); }

// The list part of an item id: a letter for the list kind and the list counter.
std::string counter_part(char kind, std::size_t counter) {
    std::string part(1, kind);
    part += std::to_string(counter);
    return part;
}

// One bullet line of a run, before nesting.
struct FlatBulletItem {
    std::string_view text;
    std::size_t level = 0;
    std::uint64_t line = 0;
    std::size_t position = 0;
};

// Lines [first, last) joined with line feeds and trimmed of white space.
std::string join_trimmed(const Lines& lines, std::size_t first, std::size_t last) {
    std::string text = join_lines(lines, first, last);
    const std::string_view trimmed = trim(text);
    if (trimmed.size() != text.size()) return std::string(trimmed);
    return text;
}

class SectionParser {
public:
    SectionParser(const Lines& lines, std::size_t start, const StructuralPatterns& patterns)
        : lines_(lines), start_(start), patterns_(patterns) {}

    Result<std::vector<Node>> run() {
        std::vector<Node> sections;
        std::size_t i = start_;
        while (i < lines_.size()) {
            const std::string_view line = lines_[i];
            if (is_blank(line)) {
                ++i;
                continue;
            }
            // section always returns a heading index or the end, so a non-heading line reaches
            // this test only when run starts on one. An indented line reports ParagraphWhitespace,
            // any other ContentOutsideSections.
            if (!is_heading(i)) {
                return line_error(
                    starts_with_space(line) ? Message::ParagraphWhitespace : Message::ContentOutsideSections, i + 1);
            }
            // Every section, whatever its level, is appended to this one list in source order;
            // nesting is carried only by each node's level.
            auto next = section(i, sections);
            if (!next) return std::move(next).error();
            i = *next;
        }
        return sections;
    }

private:
    bool is_heading(std::size_t i) const { return is_heading_line(lines_, i, start_, patterns_.heading); }

    // Reads the section whose heading is line i; returns the index of the line
    // that ends its body (the next heading or the end of the text).
    Result<std::size_t> section(std::size_t i, std::vector<Node>& sections) {
        std::array<std::string_view, 3> groups;
        // The result goes unchecked because is_heading has already matched this line.
        patterns_.heading.match(lines_[i], groups);
        const std::string_view written = groups[1];
        std::string_view bare = written;
        while (!bare.empty() && bare.back() == '.') bare.remove_suffix(1);

        SectionNumber number;
        std::size_t piece_start = 0;
        for (;;) {
            const auto dot = bare.find('.', piece_start);
            // When no dot remains, dot - piece_start exceeds the rest and substr takes all of it.
            // A piece too large for 64 bits fails with NumberTooLarge, a message that names no
            // line.
            auto piece = parse_decimal_u64(bare.substr(piece_start, dot - piece_start));
            if (!piece) return std::move(piece).error();
            number.push_back(*piece);
            if (dot == std::string_view::npos) break;
            piece_start = dot + 1;
        }
        if (auto checked = accept_number(number, bare, i + 1); !checked) return std::move(checked).error();

        SectionNode node;
        node.number = std::string(written);
        node.title = std::string(trim(groups[2]));
        node.level = static_cast<std::uint8_t>(number.size());
        node.node_id = mk_node_id("sec", {bare});
        node.source = narrative::SourceRef{i + 1};
        auto end = body(i + 1, node.number, node.children);
        if (!end) return end;
        sections.emplace_back(std::move(node));
        return end;
    }

    // The numbering checks; on success the number is recorded as accepted and
    // as its parent's last child.
    Status accept_number(SectionNumber& number, std::string_view bare, std::uint64_t line) {
        if (number.size() > kMaxSectionLevel) return line_error(Message::SectionNestingTooDeep, line);
        // Pieces compare as integers, so "1.01" is the same number as "1.1" and reports
        // DuplicateSectionNumber with the bare text "1.01".
        if (accepted_.contains(number)) return line_error(Message::DuplicateSectionNumber, line, {bare});
        const std::uint64_t last = number.back();
        number.pop_back();  // now the parent
        // last_child points either at root_last_child_ or into the parent's map entry, so the
        // assignment below records the new sibling in place.
        std::optional<std::uint64_t>* last_child = &root_last_child_;
        if (!number.empty()) {
            const auto parent = accepted_.find(number);
            if (parent == accepted_.end())
                return line_error(Message::MissingParentSection, line, {join_number(number)});
            last_child = &parent->second;
        }
        // Trace: after 1 and 1.1, the heading 1.3 finds 1's last child is 1, expects 2 and fails
        // with a jump. A heading 2.1 before 2 fails because its parent is missing. The first child
        // of 1 must be 1, while the first root may be 0 or 1.
        if (*last_child) {
            // Siblings count up from 0 or 1 one by one, so the largest value is never reached.
            const std::uint64_t expected = **last_child + 1;
            if (last != expected) {
                return line_error(Message::SectionNumberingJump, line,
                                  {std::to_string(expected), std::to_string(last)});
            }
        } else if (number.empty()) {
            if (last > 1) return line_error(Message::FirstRootSection, line);
        } else if (last != 1) {
            return line_error(Message::FirstSubsection, line);
        }
        *last_child = last;
        number.push_back(last);
        accepted_.emplace(number, std::nullopt);
        return {};
    }

    // The section body from line i to the next heading; returns where it ended.
    Result<std::size_t> body(std::size_t i, const std::string& number, std::vector<Node>& children) {
        std::size_t list_counter = 0;
        std::size_t paragraph_counter = 0;
        // Paragraphs end at a blank line, a heading, or a bullet or ordered line, so a list can
        // follow a paragraph with no blank line between them.
        const ParagraphStops stops{&patterns_, start_};
        // ordered_list and bullet_list append their list nodes to body_, so paragraphs and lists
        // stay in source order.
        body_.clear();
        while (i < lines_.size() && !is_heading(i)) {
            const std::string_view line = lines_[i];
            if (is_blank(line)) {
                ++i;
                continue;
            }
            Result<std::size_t> next = i;
            // Ordered is tested before bullet. Both list kinds draw from one list_counter, so an
            // ordered list followed by a bullet list gets counters 0 and 1.
            if (patterns_.ordered.matches(line)) {
                next = ordered_list(i, number, list_counter++);
            } else if (patterns_.bullet.matches(line)) {
                next = bullet_list(i, number, list_counter++);
            } else if (starts_with_space(line)) {
                return line_error(Message::ParagraphWhitespace, i + 1);
            } else {
                const std::size_t end = consume_paragraph_lines(lines_, lines_.size(), i, stops);
                std::string text = join_trimmed(lines_, i, end);
                // A paragraph trimmed to nothing adds no node and takes no counter value. Ids use
                // the number as written, e.g. "p-1.2.-0".
                if (!text.empty()) {
                    body_.emplace_back(
                        ParagraphNode{std::move(text), mk_node_id("p", {number, std::to_string(paragraph_counter++)})});
                }
                next = end;
            }
            if (!next) return next;
            i = *next;
        }
        move_into(body_, children);
        return i;
    }

    Result<std::size_t> ordered_list(std::size_t i, const std::string& number, std::size_t counter) {
        const std::string list_part = counter_part('o', counter);
        std::uint64_t expected = 1;
        std::array<std::string_view, 3> groups;
        items_.clear();
        for (; i < lines_.size(); ++i) {
            const std::string_view line = lines_[i];
            // A blank line, a heading or an unindented non-item line ends the list, but an
            // indented line inside it is an error.
            if (is_blank(line) || is_heading(i)) break;
            if (starts_with_space(line)) return line_error(Message::OrderedListColumn, i + 1);
            if (!patterns_.ordered.match(line, groups)) break;
            auto value = parse_decimal_u64(groups[1]);
            if (!value) return std::move(value).error();
            // Items must count 1, 2, 3 in order: "1)" followed by "3)" reports expected 2, got 3.
            if (*value != expected) {
                return line_error(Message::OrderedListSequence, i + 1,
                                  {std::to_string(expected), std::to_string(*value)});
            }
            items_.push_back(ListItemNode{std::string(trim(groups[2])),
                                          {},
                                          mk_node_id("li", {number, list_part, std::to_string(items_.size())})});
            ++expected;
        }
        OrderedListNode list;
        move_into(items_, list.items);
        list.node_id = mk_node_id("ol", {number, std::to_string(counter)});
        body_.emplace_back(std::move(list));
        return i;
    }

    Result<std::size_t> bullet_list(std::size_t i, const std::string& number, std::size_t counter) {
        flat_.clear();
        std::array<std::string_view, 3> groups;
        for (; i < lines_.size(); ++i) {
            const std::string_view line = lines_[i];
            // An ordered line ends a bullet run, so body can start an ordered list right after it.
            if (is_blank(line) || is_heading(i) || patterns_.ordered.matches(line)) break;
            if (!patterns_.bullet.match(line, groups)) break;
            const std::size_t indent = groups[1].size();
            // Odd indents are tested before depth, so 3 spaces report BulletIndentStep and 6
            // report BulletDepth; only 0, 2 and 4 pass, as levels 0, 1 and 2.
            if (indent % 2 != 0) return line_error(Message::BulletIndentStep, i + 1);
            if (indent > kMaxBulletIndent) return line_error(Message::BulletDepth, i + 1);
            const std::size_t level = indent / 2;
            // The run's first item is not checked here. If it is indented, build_nested_items
            // reports InvalidBulletStructure for it.
            if (!flat_.empty() && level > flat_.back().level + 1) return line_error(Message::BulletLevelJump, i + 1);
            // position is the item's index in the whole run, so ids number all levels together: "-
            // a", "  - b", "- c" get indexes 0, 1 and 2.
            flat_.push_back({trim(groups[2]), level, i + 1, flat_.size()});
        }
        const Nesting nesting{flat_, number, counter_part('b', counter)};
        BulletListNode list;
        auto built = build_nested_items(nesting, 0, 0, list.items);
        if (!built) return std::move(built).error();
        list.node_id = mk_node_id("bl", {number, std::to_string(counter)});
        body_.emplace_back(std::move(list));
        return i;
    }

    struct Nesting {
        const std::vector<FlatBulletItem>& flat;
        const std::string& number;
        std::string list_part;
    };

    // Number of items at `level` from `position` up to the first item of a
    // lower level: the size of the item list built there.
    static std::size_t count_level(const std::vector<FlatBulletItem>& flat, std::size_t level, std::size_t position) {
        std::size_t count = 0;
        // Counting stops at the first item shallower than level and passes over deeper ones:
        // levels 0, 1, 1, 0 counted at level 0 from position 0 give 2.
        for (; position < flat.size() && flat[position].level >= level; ++position) {
            if (flat[position].level == level) ++count;
        }
        return count;
    }

    // The items of one level of a bullet run, from `position`; returns the
    // position of the first item not taken. Levels are at most 2, so this
    // recurses at most three calls deep whatever the input.
    Result<std::size_t> build_nested_items(const Nesting& nesting, std::size_t level, std::size_t position,
                                           std::vector<ListItemNode>& items) {
        const auto& flat = nesting.flat;
        items.reserve(count_level(flat, level, position));
        while (position < flat.size()) {
            const FlatBulletItem& item = flat[position];
            if (item.level < level) break;
            // A deeper item can be met here only as a run's first item indented past level 0,
            // because bullet_list already refused jumps of more than one level.
            if (item.level > level) return line_error(Message::InvalidBulletStructure, item.line);
            ListItemNode& node = items.emplace_back(
                ListItemNode{std::string(item.text),
                             {},
                             mk_node_id("li", {nesting.number, nesting.list_part, std::to_string(item.position)})});
            ++position;
            // Only an item exactly one level deeper opens a child list. The recursion returns at
            // the next item that is at this level or shallower.
            if (position < flat.size() && flat[position].level == level + 1) {
                auto next = build_nested_items(nesting, level + 1, position, node.children);
                if (!next) return next;
                position = *next;
            }
        }
        return position;
    }

    // Moves the gathered elements into an exactly sized list; the scratch list
    // keeps its capacity for the next use.
    template <class T>
    static void move_into(std::vector<T>& scratch, std::vector<T>& target) {
        target.reserve(target.size() + scratch.size());
        for (auto& element : scratch) target.push_back(std::move(element));
        scratch.clear();
    }

    const Lines& lines_;
    const std::size_t start_;
    const StructuralPatterns& patterns_;
    // Every accepted number with the last child accepted under it.
    std::map<SectionNumber, std::optional<std::uint64_t>> accepted_;
    std::optional<std::uint64_t> root_last_child_;
    // Scratch lists reused from section to section.
    std::vector<Node> body_;
    std::vector<ListItemNode> items_;
    std::vector<FlatBulletItem> flat_;
};

}  // namespace

bool is_heading_line(const Lines& lines, std::size_t i, std::size_t section_start, const LinePattern& heading) {
    if (!heading.matches(lines[i])) return false;
    // A heading needs a blank next line, so a heading on the very last line never counts. A text
    // ending in a line feed supplies that empty last line.
    if (i + 1 >= lines.size() || !is_blank(lines[i + 1])) return false;
    return i == 0 || i == section_start || is_blank(lines[i - 1]);
}

// The start line is tested too, so starting on a stop line returns start. When stops carries no
// patterns, only a blank line or end stops the scan.
std::size_t consume_paragraph_lines(const Lines& lines, std::size_t end, std::size_t start,
                                    const ParagraphStops& stops) {
    std::size_t i = start;
    for (; i < end; ++i) {
        const std::string_view line = lines[i];
        if (is_blank(line)) break;
        if (!stops.patterns) continue;
        if (i < lines.size() && is_heading_line(lines, i, stops.section_start, stops.patterns->heading)) break;
        if (stops.patterns->bullet.matches(line) || stops.patterns->ordered.matches(line)) break;
    }
    return i;
}

Result<std::vector<narrative::Node>> parse_sections(const Lines& lines, std::size_t start,
                                                    const StructuralPatterns& patterns) {
    return SectionParser(lines, start, patterns).run();
}

std::string mk_node_id(std::string_view prefix, std::initializer_list<std::string_view> parts) {
    std::size_t size = prefix.size();
    // Each non-empty part adds its length plus one dash, and empty parts are left out with no
    // dash, so the reserve is exact.
    for (const std::string_view part : parts) size += part.empty() ? 0 : part.size() + 1;
    std::string id;
    id.reserve(size);
    id.append(prefix);
    for (const std::string_view part : parts) {
        if (part.empty()) continue;
        id.push_back('-');
        const std::size_t start = id.size();
        id.append(part);
        // Spaces become underscores only inside parts, never in the prefix: prefix "p" with parts
        // "a b" and "0" gives "p-a_b-0".
        std::replace(id.begin() + static_cast<std::ptrdiff_t>(start), id.end(), ' ', '_');
    }
    return id;
}

Result<std::uint64_t> parse_decimal_u64(std::string_view text) {
    if (text.empty()) return parse_error(Message::EmptyNumber);
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (const char c : text) {
        // Only ASCII digits are accepted, with no sign or white space.
        if (c < '0' || c > '9') return parse_error(Message::InvalidDigit);
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // This keeps value * 10 + digit within 64 bits. For "18446744073709551616" the last step
        // has value 1844674407370955161 and digit 6, above (2^64 - 1 - 6) / 10 =
        // 1844674407370955160, so it fails; a final 5 would pass.
        if (value > (kMax - digit) / 10) return parse_error(Message::NumberTooLarge);
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace vf::parser
