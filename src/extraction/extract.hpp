#pragma once

#include <cstddef>
#include <string_view>

#include "extraction/semantic_document.hpp"
#include "support/error.hpp"
#include "support/yaml.hpp"

namespace vf::extraction {

// Reads one region's YAML text into its declarations (one per top-level key,
// in written order), each carrying the region's span.
Result<SemanticDocument> build_region(const SemanticRegion& region);

// How extraction keeps the declarations' values.
struct ExtractOptions {
    // When not zero, the bodies of the "relationship" regions take their
    // memory from the JSON arena (up to this many bytes; see json_arena.hpp).
    // For a document that a model build takes apart: the build lets each
    // relationship body go right after reading it, and the bodies' memory
    // then goes back as whole pages instead of staying scattered between the
    // elements' values, where the model's later records would not fit.
    std::size_t relationship_arena_bytes = 0;
};

// The semantic document of a mixed source: its regions read in order, then
// the identifier check. Stops at the first problem.
Result<SemanticDocument> extract_semantics(std::string_view source, const ExtractOptions& options = {});

// The semantic document of a standalone source (declarations only, headers at
// column 0, bodies indented by at least two spaces).
Result<SemanticDocument> extract_standalone(std::string_view source, const ExtractOptions& options = {});

// Fails for the first declaration whose "id" is not a string or is blank, and
// for the first identifier declared twice. Schema-definition kinds and bodies
// without an "id" are skipped.
Status validate_unique_ids(const SemanticDocument& document);

// Appends the declarations of one region to `out` (build_region without the
// intermediate document). The regions of one source share one `budget` of
// alias copies.
Status append_region_declarations(std::string_view text, std::uint64_t start_line, std::uint64_t end_line,
                                  std::vector<SemanticDeclaration>& out, yaml::AliasBudget& budget);

}  // namespace vf::extraction
