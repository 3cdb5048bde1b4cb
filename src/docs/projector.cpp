/*
 * Turns a parsed mixed source into a documentation model: each semantic declaration becomes a YAML
 * code block attached to the top-level section whose heading line most closely precedes the
 * declaration's start line. SectionIndex records those heading lines once, and place consults it
 * for each block; from_models depends on appends never shifting top-level positions. The model
 * then renders through the page-profile functions or is written as JSON, whole or in pieces.
 */
#include "docs/projector.hpp"

#include <algorithm>

#include "extraction/vfg_document.hpp"
#include "support/utf8.hpp"
#include "support/yaml_write.hpp"

namespace vf::docs {

namespace {

using namespace narrative;

// Top-level sections with a heading line, in document order, so that placing
// every declaration costs a binary search instead of a walk over the document.
struct SectionIndex {
    // Positions index into the same vector given at construction and point only at SectionNodes
    // that carry a source line.
    std::vector<std::pair<std::uint64_t, std::size_t>> lines;  // (heading line, node position)
    // Stays true while heading lines never decrease (ties included); a single decrease switches
    // find to the linear scan.
    bool sorted = true;

    explicit SectionIndex(const std::vector<Node>& nodes) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (const auto* s = nodes[i].get_if<SectionNode>(); s != nullptr && s->source) {
                if (!lines.empty() && s->source->line < lines.back().first) sorted = false;
                lines.emplace_back(s->source->line, i);
            }
        }
    }

    // The position of the section that receives a declaration starting at
    // `line`: the greatest heading line at or above it, the later on a tie.
    std::optional<std::size_t> find(std::uint64_t line) const {
        if (sorted) {
            auto it = std::upper_bound(lines.begin(), lines.end(), line,
                                       [](std::uint64_t l, const auto& entry) { return l < entry.first; });
            if (it == lines.begin()) return std::nullopt;
            return std::prev(it)->second;
        }
        std::optional<std::size_t> best;
        std::uint64_t best_line = 0;
        for (const auto& [l, pos] : lines) {
            // `l >= best_line` lets a later entry win a tie, matching the result of the sorted
            // path.
            if (l <= line && (!best || l >= best_line)) {
                best = pos;
                best_line = l;
            }
        }
        return best;
    }
};

void place(std::vector<Node>& nodes, const SectionIndex& index, CodeBlockNode block, std::uint64_t line) {
    if (const auto pos = index.find(line)) {
        // as<SectionNode> holds because the index stores only section positions.
        nodes[*pos].as<SectionNode>().children.emplace_back(std::move(block));
    } else {
        nodes.emplace_back(std::move(block));
    }
}

}  // namespace

CodeBlockNode declaration_code_block(const extraction::SemanticDeclaration& declaration) {
    auto yaml = yaml::write_single_entry_mapping(declaration.kind, declaration.value);
    // On a YAML failure the block still gets content, "<kind>: <unrenderable>".
    std::string content = yaml ? std::move(yaml).value() : declaration.kind + ": <unrenderable>";
    // Trims trailing whitespace in place, including the writer's final newline.
    content.resize(utf8::trim_end(content).size());
    CodeBlockNode block;
    block.language = "yaml";
    block.content = std::move(content);
    block.caption = "VFG " + declaration.kind + " declaration";
    block.node_id = "semantic-" + declaration.kind + "-" + std::to_string(declaration.source.start_line) + "-" +
                    std::to_string(declaration.source.end_line);
    RenderHints hints;
    hints.emplace("semantic_kind", Json(declaration.kind));
    hints.emplace("source_end_line", Json(declaration.source.end_line));
    hints.emplace("source_start_line", Json(declaration.source.start_line));
    block.render_hints = std::move(hints);
    return block;
}

void insert_into_source_section(std::vector<Node>& nodes, CodeBlockNode block, std::uint64_t line) {
    // Builds a fresh index on each call; from_models shares one index across all its declarations.
    place(nodes, SectionIndex(nodes), std::move(block), line);
}

DocumentationProjectionModel DocumentationProjector::from_models(Document narrative,
                                                                 extraction::SemanticDocument semantic) {
    // Appending code blocks changes no top-level position (blocks that find no
    // section go after every section), so one index serves all declarations.
    const SectionIndex index(narrative.children);
    // Blocks go into each section's children in declaration order, after the children already
    // there.
    for (const auto& declaration : semantic.declarations) {
        place(narrative.children, index, declaration_code_block(declaration), declaration.source.start_line);
    }
    return DocumentationProjectionModel{std::move(narrative), std::move(semantic)};
}

std::string DocumentationProjector::render_html(const DocumentationProjectionModel& model, RenderProfile profile) {
    return render_html_profile(model.narrative_ast, profile);
}

PageParts DocumentationProjector::render_html_parts(const DocumentationProjectionModel& model, RenderProfile profile,
                                                    Templates& templates) {
    return render_html_profile_parts(model.narrative_ast, profile, templates);
}

Result<DocumentationProjectionModel> DocumentationProjector::project(std::string_view source) {
    auto parsed = extraction::parse_vfg(source);
    // The parse error is returned with a projection context added.
    if (!parsed) return std::move(parsed).error().context("failed to parse VFG source for documentation projection");
    return from_models(std::move(parsed->narrative_ast), std::move(parsed->semantic_ast));
}

// The narrative tree's nodes and the declarations are records, where a
// piecewise writer cuts its text.
void write_json(JsonWriter& w, const DocumentationProjectionModel& model) {
    w.begin_object();
    // Writes the keys type, narrative_ast and semantic_ast in that order.
    w.member("type", DocumentationProjectionModel::kType);
    w.key("narrative_ast");
    write_json(w, model.narrative_ast);
    w.key("semantic_ast");
    extraction::write_json(w, model.semantic_ast);
    w.end_object();
}

Status write_json_pieces(const DocumentationProjectionModel& model, const TextSink& sink, std::size_t piece_size) {
    return write_json_in_pieces(sink, piece_size, [&](JsonWriter& w) { write_json(w, model); });
}

std::string to_json_text(const DocumentationProjectionModel& model) {
    return json_text([&](JsonWriter& w) { write_json(w, model); });
}

}  // namespace vf::docs
