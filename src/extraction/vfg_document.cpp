/*
 * Parses a mixed source into its narrative tree and its semantic document, and writes both as
 * JSON. The scan splits the source once; the narrative, whose region lines are emptied so line
 * numbers still match, goes to the text parser, then every region's declarations are read in
 * source order, then identifiers are checked across all of them.
 */
#include "extraction/vfg_document.hpp"

#include "extraction/extract.hpp"
#include "extraction/messages.hpp"
#include "extraction/scan.hpp"
#include "parser/parser.hpp"

namespace vf::extraction {

Result<VfgDocument> parse_vfg(std::string_view source) {
    MixedSourceScan scan = scan_mixed_source(source);
    // The narrative is parsed before any region is read, so a narrative error wins even when a
    // region is also broken.
    auto narrative = parser::parse_text(scan.narrative);
    if (!narrative)
        return std::move(narrative).error().context(messages::format(messages::Message::NarrativeParseFailed));
    SemanticDocument semantic;
    yaml::AliasBudget aliases;  // shared by every region of the source
    for (const SemanticRegion& region : scan.regions) {
        // Every region appends to the same vector, so declarations keep source order across
        // regions.
        auto read =
            append_region_declarations(region.text, region.start_line, region.end_line, semantic.declarations, aliases);
        if (!read) return std::move(read).error();
    }
    // Uniqueness is checked only once all regions are read, so a repeated identifier is caught
    // even when its copies sit in different regions.
    if (auto unique = validate_unique_ids(semantic); !unique) return std::move(unique).error();
    return VfgDocument{std::move(narrative).value(), std::move(semantic)};
}

// The narrative tree's nodes and the declarations are records, where a
// piecewise writer cuts its text.
void write_json(JsonWriter& w, const VfgDocument& document) {
    w.begin_object();
    w.member("type", VfgDocument::kType);
    w.key("narrative_ast");
    narrative::write_json(w, document.narrative_ast);
    w.key("semantic_ast");
    write_json(w, document.semantic_ast);
    w.end_object();
}

Status write_json_pieces(const VfgDocument& document, const TextSink& sink, std::size_t piece_size) {
    return write_json_in_pieces(sink, piece_size, [&](JsonWriter& w) { write_json(w, document); });
}

std::string to_json_text(const VfgDocument& document) {
    return json_text([&](JsonWriter& w) { write_json(w, document); });
}

}  // namespace vf::extraction
