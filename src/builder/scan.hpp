#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "builder/semantic_document.hpp"

namespace vf::builder {

// The two products of scanning a mixed source. `narrative` has exactly as many
// lines as the source, every region line emptied, so narrative line N is
// source line N.
struct MixedSourceScan {
    std::string narrative;
    std::vector<SemanticRegion> regions;
};

// Splits a mixed source into its narrative text and its declaration regions.
// Never fails: every line of any text is either narrative or part of a region.
MixedSourceScan scan_mixed_source(std::string_view source);

// True when `line` is a declaration header under `prefix`: the prefix, then an
// identifier (ASCII letter or underscore, then letters, digits, underscores),
// then a colon as the very last character.
bool is_declaration_header(std::string_view line, std::string_view prefix);

// True when `line` is a numbered heading ("1 Scope", "2. Design", "3.1 Parts"),
// the gate from which declarations count.
bool is_numbered_heading(std::string_view line);

// The lines of a source: cut at each line feed, a carriage return right before
// a line feed dropped with it, no empty line after a final line ending.
std::vector<std::string_view> split_source_lines(std::string_view source);

}  // namespace vf::builder
