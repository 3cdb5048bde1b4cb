#pragma once

#include <string_view>

#include "builder/semantic_document.hpp"
#include "support/error.hpp"
#include "support/yaml.hpp"

namespace vf::builder {

// Reads one region's YAML text into its declarations (one per top-level key,
// in written order), each carrying the region's span.
Result<SemanticDocument> build_region(const SemanticRegion& region);

// The semantic document of a mixed source: its regions read in order, then
// the identifier check. Stops at the first problem.
Result<SemanticDocument> extract_semantics(std::string_view source);

// The semantic document of a standalone source (declarations only, headers at
// column 0, bodies indented by at least two spaces).
Result<SemanticDocument> extract_standalone(std::string_view source);

// Fails for the first declaration whose "id" is not a string or is blank, and
// for the first identifier declared twice. Schema-definition kinds and bodies
// without an "id" are skipped.
Status validate_unique_ids(const SemanticDocument& document);

// Appends the declarations of one region to `out` (build_region without the
// intermediate document). The regions of one source share one `budget` of
// alias copies.
Status append_region_declarations(std::string_view text, std::uint64_t start_line, std::uint64_t end_line,
                                  std::vector<SemanticDeclaration>& out, yaml::AliasBudget& budget);

}  // namespace vf::builder
