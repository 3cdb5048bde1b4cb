#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "docs/page.hpp"
#include "extraction/semantic_document.hpp"
#include "narrative_ast/document.hpp"
#include "support/error.hpp"
#include "support/json_pieces.hpp"

namespace vf::docs {

// The FINAL narrative document with one YAML code block per semantic
// declaration, and the semantic document as it was handed in.
struct DocumentationProjectionModel {
    static constexpr const char* kType = "vfg_documentation_projection_model";
    narrative::Document narrative_ast;
    extraction::SemanticDocument semantic_ast;
};

struct DocumentationProjector {
    // Inserts every declaration into the section it was written in. Never fails.
    static DocumentationProjectionModel from_models(narrative::Document narrative,
                                                    extraction::SemanticDocument semantic);
    // The page of the model's narrative document (file-system resolver).
    static std::string render_html(const DocumentationProjectionModel& model, RenderProfile profile);
    // The same page as pieces, for writing without joining; the page's
    // templates are kept in `templates`.
    static PageParts render_html_parts(const DocumentationProjectionModel& model, RenderProfile profile,
                                       Templates& templates);
    // Both documents of a mixed source, then from_models.
    static Result<DocumentationProjectionModel> project(std::string_view source);
};

// The code block that shows one declaration.
narrative::CodeBlockNode declaration_code_block(const extraction::SemanticDeclaration& declaration);

// Appends `block` to the top-level section whose heading line is the last at
// or above `line` (the later one on a tie), or to the end of `nodes` when no
// section qualifies.
void insert_into_source_section(std::vector<narrative::Node>& nodes, narrative::CodeBlockNode block,
                                std::uint64_t line);

void write_json(JsonWriter& w, const DocumentationProjectionModel& model);
Status write_json_pieces(const DocumentationProjectionModel& model, const TextSink& sink,
                         std::size_t piece_size = kJsonPieceSize);
std::string to_json_text(const DocumentationProjectionModel& model);

}  // namespace vf::docs
