/*
 * Serializes a graph projection model to JSON through the shared JsonWriter. write_json opens the
 * top object, writes the type, then the node array and the edge array, and hands each element to
 * the helpers in the anonymous namespace. to_json_text gathers the whole text in one string, while
 * write_json_pieces runs the same write_json through the piecewise writer with kJsonPieceSize, so
 * both paths produce the same text.
 */
#include "graph/projection.hpp"

namespace vf::graph {

namespace {

void write_provenance(JsonWriter& w, const GraphNodeProvenance& entry) {
    w.begin_object();
    w.member("canonical_id", entry.canonical_id);
    w.member("readable_path", entry.readable_path);
    w.member("source_file", entry.source_file);
    // An absent span leaves out the source_span key altogether instead of writing a null, so a
    // reader must treat a missing key as no span.
    if (entry.source_span) {
        w.key("source_span");
        recovery::write_span(w, *entry.source_span);
    }
    w.member("evidence_kind", entry.evidence_kind);
    w.member("rust_path", entry.rust_path);
    w.end_object();
}

void write_node(JsonWriter& w, const GraphNode& node) {
    w.begin_object();
    w.member("id", node.id);
    w.member("kind", node.kind);
    if (node.name) w.member("name", *node.name);
    // The default multiplicity is not written, so a missing key means 1, and a single-element node
    // stays as short as possible.
    if (node.multiplicity != 1) w.member("multiplicity", node.multiplicity);
    // Empty source_ids and provenance are left out in the same way, which keeps the output of an
    // unaggregated projection without recovery facts down to id, kind and name.
    if (!node.source_ids.empty()) {
        w.key("source_ids").begin_array();
        for (const auto& id : node.source_ids) w.string(id);
        w.end_array();
    }
    if (!node.provenance.empty()) {
        w.key("provenance").begin_array();
        for (const auto& entry : node.provenance) write_provenance(w, entry);
        w.end_array();
    }
    w.end_object();
}

void write_edge(JsonWriter& w, const GraphEdge& edge) {
    w.begin_object();
    w.member("id", edge.id);
    w.member("subject", edge.subject);
    w.member("predicate", edge.predicate);
    w.member("object", edge.object);
    w.end_object();
}

}  // namespace

// The nodes and edges are records, where a piecewise writer cuts its text.
void write_json(JsonWriter& w, const GraphProjectionModel& model) {
    w.begin_object();
    w.member("type", model.type);
    w.key("nodes").begin_record_array();
    for (const auto& node : model.nodes) write_node(w, node);
    w.end_array();
    w.key("edges").begin_record_array();
    for (const auto& edge : model.edges) write_edge(w, edge);
    w.end_array();
    w.end_object();
}

std::string to_json_text(const GraphProjectionModel& model) {
    return json_text([&](JsonWriter& w) { write_json(w, model); });
}

Status write_json_pieces(const GraphProjectionModel& model, const TextSink& sink) {
    return write_json_in_pieces(sink, kJsonPieceSize, [&](JsonWriter& w) { write_json(w, model); });
}

}  // namespace vf::graph
