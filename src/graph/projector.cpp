/*
 * Builds a graph projection from a Canonical System Model in stages. First it decides, once per
 * enum value, whether each element kind and each relationship predicate is visible under the
 * options. Then it turns visible non-relationship elements into nodes in model order. Optional
 * name aggregation merges those nodes and reports which new node stands for each old one. Finally,
 * relationships are resolved through an element-id-to-node map and deduplicated by subject node,
 * predicate and object node. project, project_text and project_svg use the default options and
 * pass the result to the text or SVG renderer.
 */
#include "graph/projector.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "graph/svg_graph.hpp"
#include "graph/text_graph.hpp"

namespace vf::graph {

namespace {

using model::ElementKind;

// The set uses the default std::less<std::string> comparator, which is not transparent, so the
// lookup has to build a temporary std::string from the view.
bool contains(const std::set<std::string>& set, std::string_view name) {
    return set.find(std::string(name)) != set.end();
}

// Keeps `nodes` in model order when no aggregation is asked for; otherwise
// merges each group of nodes sharing (kind, label) and orders the groups by
// kind, then label, byte by byte. Returns, for each input node, the index of the
// node that stands for it in the new list.
std::vector<std::size_t> aggregate_repeated_nodes(std::vector<GraphNode>& nodes) {
    // A node's label is its name when it has one, else its id; the lambda returns a reference, so
    // the sort copies no strings.
    const auto label = [](const GraphNode& node) -> const std::string& { return node.name ? *node.name : node.id; };
    std::vector<std::size_t> order(nodes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort keeps each group's members in model order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int by_kind = nodes[a].kind.compare(nodes[b].kind);
        if (by_kind != 0) return by_kind < 0;
        return label(nodes[a]).compare(label(nodes[b])) < 0;
    });

    std::vector<GraphNode> merged;
    std::vector<std::size_t> stands_for(nodes.size());
    // Walks the sorted order in runs of equal kind and label, and each run becomes one node at
    // index `target`. Example: [module a, type b, module a] sorts to order [0, 2, 1], which gives
    // runs {0, 2} and {1}, so stands_for = [0, 1, 0].
    for (std::size_t begin = 0; begin < order.size();) {
        const GraphNode& first = nodes[order[begin]];
        std::size_t end = begin + 1;
        while (end < order.size() && nodes[order[end]].kind == first.kind && label(nodes[order[end]]) == label(first)) {
            ++end;
        }
        const std::size_t target = merged.size();
        if (end - begin == 1) {
            // A run of one is moved over unchanged, keeping its own id, name and multiplicity 1.
            merged.push_back(std::move(nodes[order[begin]]));
        } else {
            GraphNode node;
            node.kind = first.kind;
            // The merged node always takes the label as its name, even when its members had no
            // name and the label is their shared id.
            node.name = label(first);
            node.id = "aggregate:" + node.kind + ":" + *node.name;
            node.multiplicity = end - begin;
            node.source_ids.reserve(end - begin);
            // The members' ids are moved out of `nodes`, which is replaced by `merged` right after
            // and not read again.
            for (std::size_t i = begin; i < end; ++i) node.source_ids.push_back(std::move(nodes[order[i]].id));
            merged.push_back(std::move(node));
        }
        for (std::size_t i = begin; i < end; ++i) stands_for[order[i]] = target;
        begin = end;
    }
    // From here on, every node, merged or not, is in sorted group order rather than model order.
    nodes = std::move(merged);
    return stands_for;
}

struct TripleHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& t) const {
        return std::hash<std::uint64_t>{}(t.first * 0x9E3779B97F4A7C15ULL ^ t.second);
    }
};

}  // namespace

bool GraphProjector::kind_is_visible(std::string_view name, const std::set<std::string>& show,
                                     const std::set<std::string>& hide) {
    // Hide wins over show: a name that is in both sets is hidden.
    return (show.empty() || contains(show, name)) && !contains(hide, name);
}

GraphProjectionModel GraphProjector::project_with_options(const model::CanonicalSystemModel& model,
                                                          const GraphProjectionOptions& options) {
    GraphProjectionModel out;

    // Visibility of each kind and predicate, decided once.
    std::array<bool, ElementKind::kCount> kind_visible{};
    // Arrays indexed by enum value turn each later set lookup per element or relationship into a
    // single array read.
    for (const ElementKind kind : ElementKind::all()) {
        kind_visible[kind] = kind_is_visible(kind.as_str(), options.show_kinds, options.hide_kinds);
    }
    std::array<bool, model::RelationshipPredicate::kCount> predicate_visible{};
    for (const model::RelationshipPredicate predicate : model::RelationshipPredicate::all()) {
        predicate_visible[predicate] =
            kind_is_visible(predicate.as_str(), options.show_relationships, options.hide_relationships);
    }

    // Nodes, in model order; `element_ids` keeps each node's element id.
    std::vector<std::string_view> element_ids;
    for (const auto& element : model.elements) {
        // Relationship-kind elements never become nodes, whatever the show and hide sets hold.
        if (element.kind == ElementKind::Relationship || !kind_visible[element.kind]) continue;
        const std::string_view kind = element.kind.as_str();
        GraphNode node;
        node.id = element.id;
        node.kind = std::string(kind);
        node.name = element.name;
        out.nodes.push_back(std::move(node));
        // element_ids[i] is the element id of node i as first emitted, before aggregation
        // renumbers the nodes; the views point into `model`.
        element_ids.push_back(element.id);
    }

    std::vector<std::size_t> stands_for(out.nodes.size());
    std::iota(stands_for.begin(), stands_for.end(), std::size_t{0});
    // Without aggregation, each element's node is its own index, so stands_for stays the identity.
    if (options.aggregate_names) stands_for = aggregate_repeated_nodes(out.nodes);

    // Edges are told apart by the texts of their node ids: each distinct node
    // id gets one number, and an element id maps to the number of its node. An
    // id given to several elements maps to the node emitted last.
    std::unordered_map<std::string_view, std::uint32_t> id_numbers;
    id_numbers.reserve(out.nodes.size());
    std::vector<std::uint32_t> node_numbers(out.nodes.size());
    // try_emplace keeps the first index for a repeated id, so nodes that share an id also share a
    // number, and their edges deduplicate together.
    for (std::size_t i = 0; i < out.nodes.size(); ++i) {
        const auto [it, inserted] = id_numbers.try_emplace(out.nodes[i].id, static_cast<std::uint32_t>(i));
        node_numbers[i] = it->second;
    }
    std::vector<std::size_t> emitted(element_ids.size());
    std::iota(emitted.begin(), emitted.end(), std::size_t{0});
    // A stable sort by target node makes insert_or_assign below visit elements in node order, so
    // the last assignment for a shared id wins.
    std::stable_sort(emitted.begin(), emitted.end(),
                     [&](std::size_t a, std::size_t b) { return stands_for[a] < stands_for[b]; });
    std::unordered_map<std::string_view, std::size_t> node_of;  // element id -> node index
    node_of.reserve(element_ids.size());
    for (const std::size_t member : emitted) node_of.insert_or_assign(element_ids[member], stands_for[member]);

    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, TripleHash> seen;
    seen.reserve(model.relationships.size());
    for (const auto& relationship : model.relationships) {
        if (!predicate_visible[relationship.predicate]) continue;
        const std::string_view predicate = relationship.predicate.as_str();
        // A relationship whose subject or object has no node, because it is hidden, absent or a
        // relationship itself, is skipped.
        const auto subject = node_of.find(relationship.subject_id);
        if (subject == node_of.end()) continue;
        const auto object = node_of.find(relationship.object_id);
        if (object == node_of.end()) continue;
        // The subject number is shifted left by 8 and the predicate value fills the low bits; for
        // example, subject number 3 with predicate value 2 gives key 3*256+2 = 770.
        const std::uint64_t key =
            (std::uint64_t{node_numbers[subject->second]} << 8) | static_cast<std::uint64_t>(relationship.predicate);
        // Only the first relationship for each subject node, predicate and object node becomes an
        // edge and keeps its id; later ones, for example two relationships whose subjects were
        // merged into one aggregate, are dropped.
        if (!seen.emplace(key, node_numbers[object->second]).second) continue;
        // Edge ends use node ids, so an edge that touches a merged element names the aggregate
        // node.
        out.edges.push_back(GraphEdge{relationship.id, out.nodes[subject->second].id, std::string(predicate),
                                      out.nodes[object->second].id});
    }
    return out;
}

GraphProjectionModel GraphProjector::project(const model::CanonicalSystemModel& model) {
    // Default options have empty sets and no aggregation, so every kind and predicate is visible.
    return project_with_options(model, GraphProjectionOptions{});
}

std::string GraphProjector::project_text(const model::CanonicalSystemModel& model) {
    return render_text(project(model));
}

std::string GraphProjector::project_svg(const model::CanonicalSystemModel& model) { return render_svg(project(model)); }

}  // namespace vf::graph
