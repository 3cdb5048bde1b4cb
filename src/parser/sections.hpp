#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "narrative_ast/document.hpp"
#include "parser/lines.hpp"
#include "support/error.hpp"

namespace vf::parser {

// The heading line rule: line i is a section heading when the heading pattern
// matches it, a next line exists and is blank, and i is 0, or i is the start
// index of the section parse, or the line before it is blank.
bool is_heading_line(const Lines& lines, std::size_t i, std::size_t section_start, const LinePattern& heading);

// What ends a paragraph besides a blank line. Without patterns only a blank
// line (or the end index) does; with them a heading (judged with the section
// parse's start index), a bullet line and an ordered line do too.
struct ParagraphStops {
    const StructuralPatterns* patterns = nullptr;
    std::size_t section_start = 0;
};

// Gathers one paragraph from `start`; returns the index of the first line not
// taken (the paragraph is lines [start, result)). Lines are taken unchanged.
std::size_t consume_paragraph_lines(const Lines& lines, std::size_t end, std::size_t start,
                                    const ParagraphStops& stops = {});

// The section nodes of the lines from `start` (where the first heading stands,
// or 0 when there is none) to the end, in source order.
Result<std::vector<narrative::Node>> parse_sections(const Lines& lines, std::size_t start,
                                                    const StructuralPatterns& patterns);

// A node id: the prefix, then the non-empty parts (spaces turned into
// underscores), all joined with hyphens.
std::string mk_node_id(std::string_view prefix, std::initializer_list<std::string_view> parts);

// Reads an unsigned 64-bit decimal number made of the digits 0 to 9, failing
// with "invalid digit found in string" or "number too large to fit in target type".
Result<std::uint64_t> parse_decimal_u64(std::string_view text);

}  // namespace vf::parser
