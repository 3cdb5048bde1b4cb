#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/semantic_document.hpp"
#include "support/error.hpp"

namespace vf::extraction {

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

// Visits the regions of a mixed source in order, as scan_mixed_source finds
// them, without keeping them: the region handed to `on_region` is reused for
// the next one. Stops at the first failure of `on_region` and returns it.
// When `narrative` is given it receives the narrative text.
using RegionVisitor = std::function<Status(const SemanticRegion&)>;
Status for_each_mixed_region(std::string_view source, std::string* narrative, const RegionVisitor& on_region);

// Visits the regions of a standalone source: headers at column 0, body lines
// indented by at least two spaces and kept as written, blank lines between
// regions skipped. Any other line fails with "expected VFG declaration header
// at line {}"; regions before it have been visited by then.
Status for_each_standalone_region(std::string_view source, const RegionVisitor& on_region);

// The lines of a source: cut at each line feed, a carriage return right before
// a line feed dropped with it, no empty line after a final line ending.
std::vector<std::string_view> split_source_lines(std::string_view source);

}  // namespace vf::extraction
