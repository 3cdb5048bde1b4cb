#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "builder/semantic_document.hpp"
#include "narrative_ast/document.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

namespace vf::builder {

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
// `reserve` is the expected text size, when known (it saves regrowing a large text).
std::string to_json_text(const VfgDocument& document, std::size_t reserve = 0);

}  // namespace vf::builder
