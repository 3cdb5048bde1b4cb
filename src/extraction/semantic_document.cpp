/*
 * Writes semantic declarations and whole semantic documents as JSON, either as one string or
 * handed to a sink in pieces. Both forms go through the same write_json overloads, so the
 * piecewise text matches the whole text.
 */
#include "extraction/semantic_document.hpp"

namespace vf::extraction {

void write_json(JsonWriter& w, const SemanticDeclaration& declaration) {
    w.begin_object();
    w.member("kind", declaration.kind);
    w.key("source");
    write_json(w, declaration.source);
    // The converted body goes in as JSON under "value"; a key with no body gives null here.
    w.member_json("value", declaration.value);
    w.end_object();
}

// The declarations are records, where a piecewise writer cuts its text.
void write_json(JsonWriter& w, const SemanticDocument& document) {
    w.begin_object();
    w.member("type", SemanticDocument::kType);
    w.key("declarations").begin_record_array();
    for (const auto& declaration : document.declarations) write_json(w, declaration);
    w.end_array();
    w.end_object();
}

std::string to_json_text(const SemanticDocument& document) {
    return json_text([&](JsonWriter& w) { write_json(w, document); });
}

Status write_json_pieces(const SemanticDocument& document, const TextSink& sink, std::size_t piece_size) {
    return write_json_in_pieces(sink, piece_size, [&](JsonWriter& w) { write_json(w, document); });
}

}  // namespace vf::extraction
