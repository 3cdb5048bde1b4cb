#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "recovery/report.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_pieces.hpp"

namespace vf::graph {

// The graph projection model: a flat, deterministic list of nodes and edges made
// from a Canonical System Model. Plain data; nothing in it points into the
// model it came from.

// A region of a Rust source file, copied from a recovery fact's span.
using GraphSourceSpan = recovery::RustSourceSpan;

// One piece of recovery evidence for a node.
struct GraphNodeProvenance {
    // The element the evidence is about: the node's id, or one of its source ids.
    std::string canonical_id;
    // The Rust path with every "::" replaced by " / ".
    std::string readable_path;
    std::string source_file;
    std::optional<GraphSourceSpan> source_span;
    // The recovery fact's kind name ("struct", "trait_function", ...).
    std::string evidence_kind;
    std::string rust_path;

    friend bool operator==(const GraphNodeProvenance&, const GraphNodeProvenance&) = default;
};

struct GraphNode {
    // The element's canonical id, or "aggregate:<kind>:<label>" for a merged node.
    std::string id;
    // The element kind name ("system", "module", ...).
    std::string kind;
    std::optional<std::string> name;
    // 1 for a node of one element, else the number of merged elements.
    std::uint64_t multiplicity = 1;
    // The merged elements' ids in model order; empty for a node of one element.
    std::vector<std::string> source_ids;
    std::vector<GraphNodeProvenance> provenance;

    friend bool operator==(const GraphNode&, const GraphNode&) = default;
};

struct GraphEdge {
    // The relationship that produced the edge.
    std::string id;
    // Node ids (an aggregated node's id when the element was merged).
    std::string subject;
    std::string predicate;
    std::string object;

    friend bool operator==(const GraphEdge&, const GraphEdge&) = default;
};

struct GraphProjectionModel {
    static constexpr std::string_view kType = "vfg_graph_projection_model";

    std::string type = std::string(kType);
    std::vector<GraphNode> nodes;
    std::vector<GraphEdge> edges;

    friend bool operator==(const GraphProjectionModel&, const GraphProjectionModel&) = default;
};

// What a projection keeps. Names are compared whole and exactly; an empty show
// set keeps everything, and the hide set is applied after it.
struct GraphProjectionOptions {
    std::set<std::string> show_kinds;
    std::set<std::string> hide_kinds;
    std::set<std::string> show_relationships;
    std::set<std::string> hide_relationships;
    // Merge elements of one kind that share a label (name, else id) into one node.
    bool aggregate_names = false;
};

// The JSON form: pretty, two-space indent, no line break after the closing
// brace. A node writes `name` only when present, `multiplicity` only when not
// 1, `source_ids` and `provenance` only when not empty; a provenance entry
// writes `source_span` only when present.
void write_json(JsonWriter& w, const GraphProjectionModel& model);
std::string to_json_text(const GraphProjectionModel& model);

// The same text handed to `sink` in pieces, for large projections.
Status write_json_pieces(const GraphProjectionModel& model, const TextSink& sink);

}  // namespace vf::graph
