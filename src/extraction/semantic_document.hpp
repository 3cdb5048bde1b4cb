#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_pieces.hpp"
#include "support/source_span.hpp"

namespace vf::extraction {

// One declaration: the region's top-level key as written, its span and its
// body converted to JSON (null when the key has no body).
struct SemanticDeclaration {
    std::string kind;
    SourceSpan source;
    Json value;
};

// The semantic declarations of one source, regions in source order.
struct SemanticDocument {
    static constexpr const char* kType = "vfg_semantic_document";
    std::vector<SemanticDeclaration> declarations;
};

// One declaration region of a mixed source: its lines without the two-space
// envelope joined with "\n" (no final line break), and its line range.
struct SemanticRegion {
    std::string text;
    std::uint64_t start_line = 0;
    std::uint64_t end_line = 0;
};

void write_json(JsonWriter& w, const SemanticDeclaration& declaration);
void write_json(JsonWriter& w, const SemanticDocument& document);
std::string to_json_text(const SemanticDocument& document);

// Writes the same text as to_json_text in consecutive pieces of about
// `piece_size` bytes, so a large document never needs its whole text in
// memory. Stops at the first failure of `sink` and returns it.
Status write_json_pieces(const SemanticDocument& document, const TextSink& sink,
                         std::size_t piece_size = kJsonPieceSize);

}  // namespace vf::extraction
