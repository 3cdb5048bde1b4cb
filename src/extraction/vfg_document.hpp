#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "extraction/semantic_document.hpp"
#include "narrative_ast/document.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_pieces.hpp"

namespace vf::extraction {

// Both trees of one mixed source: the narrative tree and the semantic document.
struct VfgDocument {
    static constexpr const char* kType = "vfg_document";
    narrative::Document narrative_ast;
    SemanticDocument semantic_ast;
};

// Parses a mixed source whole: the narrative first (its errors under the
// context "failed to parse PWZ narrative regions"), then every declaration
// region in order and the identifier check (their errors unchanged). The first
// problem ends the parse.
Result<VfgDocument> parse_vfg(std::string_view source);

// JSON form: "type", "narrative_ast", "semantic_ast".
void write_json(JsonWriter& w, const VfgDocument& document);
// The same text handed to `sink` in pieces of about `piece_size` bytes.
Status write_json_pieces(const VfgDocument& document, const TextSink& sink, std::size_t piece_size = kJsonPieceSize);
std::string to_json_text(const VfgDocument& document);

}  // namespace vf::extraction
