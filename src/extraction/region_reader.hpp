#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "extraction/semantic_document.hpp"
#include "support/error.hpp"
#include "support/yaml.hpp"

namespace vf::extraction {

// Reading one declaration region: the YAML text read as one document, tags
// removed from the top value and from its keys, one declaration per key in
// written order, each value converted to JSON. Errors in this order: the YAML
// reader's (under "invalid VFG semantic YAML at lines {}-{}"), a top value
// that is not a mapping, then per entry a key that is not a string and the
// first conversion problem of its value. Alias copies count against `budget`,
// which the regions of one source share.

// The reference reading: the YAML value tree, then the conversion.
Status append_region_declarations_from_tree(std::string_view text, std::uint64_t start_line, std::uint64_t end_line,
                                            std::vector<SemanticDeclaration>& out, yaml::AliasBudget& budget);

// The same result read straight into JSON values without the intermediate
// tree; a region whose anchors sit on nodes that lose their tags is handed to
// the reference reading.
Status append_region_declarations_direct(std::string_view text, std::uint64_t start_line, std::uint64_t end_line,
                                         std::vector<SemanticDeclaration>& out, yaml::AliasBudget& budget);

}  // namespace vf::extraction
