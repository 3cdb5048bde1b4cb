/*
 * Turns Rust paths into a readable form and copies recovery facts onto graph nodes as provenance
 * entries. attach_recovery_provenance first indexes the report's facts by id. It then looks up,
 * for each node, either its own id or each of its source ids when the node is aggregated. One
 * entry is appended per fact found.
 */
#include "graph/provenance.hpp"

#include <unordered_map>
#include <vector>

namespace vf::graph {

std::string readable_rust_path(std::string_view rust_path) {
    std::string out;
    out.reserve(rust_path.size());
    for (std::size_t pos = 0; pos < rust_path.size();) {
        // compare with a count of 2 is clamped at the end of the string, so a lone trailing ':'
        // compares unequal and is copied as a plain character.
        if (rust_path.compare(pos, 2, "::") == 0) {
            out += " / ";
            pos += 2;
        } else {
            out += rust_path[pos++];
        }
    }
    return out;
}

void attach_recovery_provenance(GraphProjectionModel& model, const recovery::RustRecoveryReport& report) {
    std::unordered_map<std::string_view, std::vector<const recovery::RustFact*>> facts_by_id;
    // Keys view the fact ids and values point at facts inside `report`; several facts with one id
    // stay in report order.
    for (const auto& fact : report.facts) facts_by_id[fact.id].push_back(&fact);

    const auto attach = [&](GraphNode& node, const std::string& id) {
        const auto found = facts_by_id.find(id);
        if (found == facts_by_id.end()) return;
        for (const recovery::RustFact* fact : found->second) {
            GraphNodeProvenance entry;
            entry.canonical_id = id;
            entry.readable_path = readable_rust_path(fact->rust_path);
            entry.source_file = fact->source;
            entry.source_span = fact->source_span;
            entry.evidence_kind = std::string(recovery::fact_kind_name(fact->kind));
            entry.rust_path = fact->rust_path;
            node.provenance.push_back(std::move(entry));
        }
    };
    for (auto& node : model.nodes) {
        // A node with no source ids uses its own id; a node with source ids never looks up its own
        // id.
        if (node.source_ids.empty()) {
            attach(node, node.id);
        } else {
            for (const auto& id : node.source_ids) attach(node, id);
        }
    }
}

}  // namespace vf::graph
