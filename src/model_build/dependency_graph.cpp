/*
 * Turns depends-on relationships into the model's dependency graph and checks it. Layers are read
 * for every element first, since the edge filter compares them. Each distinct subject-to-object
 * pair is accepted once, and self-dependencies and repeats are reported and dropped. Only after
 * all edges are accepted are they grouped into outgoing and incoming adjacency, which feed the
 * cycle search and the node list. Elements with at least one accepted edge become nodes, and
 * modules with none are listed as unused.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "model_build/build_state.hpp"
#include "model_build/element_groups.hpp"

namespace vf::model_build::detail {

using model::ElementRef;

namespace {

// The element's layer: a non-negative integer `layer` property. VFG-M075 and
// nothing for any other value (a float such as 2.0 and a string such as "2" included).
std::optional<std::uint64_t> dependency_layer(BuildState& state, const model::CanonicalElement& element) {
    const Json* value = element.property("layer");
    // An absent layer is no error: nothing, without a diagnostic.
    if (!value) return std::nullopt;
    // Checked before the signed case so that values above the signed maximum are still accepted; a
    // negative integer falls through to the report.
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value->get<std::int64_t>());
    }
    state.report(ModelMessage::M075_Layer, {element.id}, element.id, element.span());
    return std::nullopt;
}

struct PairHash {
    std::size_t operator()(const std::pair<std::size_t, std::size_t>& pair) const noexcept {
        // The first hash is multiplied before the xor so that the pairs (a, b) and (b, a) usually
        // hash differently.
        return std::hash<std::size_t>{}(pair.first) * 0x9E3779B97F4A7C15ull ^ std::hash<std::size_t>{}(pair.second);
    }
};

struct SequenceHash {
    std::size_t operator()(const std::vector<std::size_t>& sequence) const noexcept {
        // Seeded with the length and folded in order, so the hash depends on the order of the
        // values; it keys the rotated cycles below.
        std::size_t hash = sequence.size();
        for (std::size_t value : sequence) hash = hash * 0x9E3779B97F4A7C15ull ^ std::hash<std::size_t>{}(value);
        return hash;
    }
};

// The accepted edges grouped by one end, in edge order: the other ends.
ElementGroups<ElementRef> adjacency(std::size_t element_count, const std::vector<model::CanonicalDependency>& edges,
                                    bool by_subject) {
    // Grouped by subject, each group holds the objects an element depends on; grouped by object,
    // it holds the subjects that depend on it.
    return ElementGroups<ElementRef>(
        element_count, edges.size(),
        [&edges, by_subject](std::size_t i) { return (by_subject ? edges[i].subject : edges[i].object).index; },
        [&edges, by_subject](std::size_t i) { return by_subject ? edges[i].object : edges[i].subject; });
}

enum class VisitState : std::uint8_t { Unvisited, OnPath, Finished };

// Depth-first search for dependency cycles, run from every unvisited element
// in element order. Iterative, in the order of the recursive walk: outgoing
// edges in order, each unvisited element walked before the next edge. An edge
// to an element on the current path closes a cycle, reported once per set of
// rotations with the element whose edge closes it.
void find_cycles(BuildState& state, const ElementGroups<ElementRef>& outgoing) {
    const auto& elements = state.model.elements;
    const std::size_t count = elements.size();
    struct Frame {
        std::size_t element;
        std::size_t next_edge;
    };
    std::vector<VisitState> visit(count, VisitState::Unvisited);
    // Records where each element sits on the path, so a cycle can be cut from the path without
    // searching it.
    std::vector<std::size_t> path_position(count, 0);
    std::vector<Frame> path;
    std::unordered_set<std::vector<std::size_t>, SequenceHash> reported;

    const auto enter = [&](std::size_t element) {
        visit[element] = VisitState::OnPath;
        path_position[element] = path.size();
        path.push_back(Frame{element, 0});
    };

    for (std::size_t start = 0; start < count; ++start) {
        if (visit[start] != VisitState::Unvisited) continue;
        enter(start);
        while (!path.empty()) {
            // This reference is not used after enter, whose push_back may move the path's storage.
            Frame& frame = path.back();
            const auto edges = outgoing.of(frame.element);
            if (frame.next_edge == edges.size()) {
                visit[frame.element] = VisitState::Finished;
                path.pop_back();
                continue;
            }
            // The edge index advances before any descent, so when the child finishes, this frame
            // resumes at its next edge.
            const std::size_t object = edges[frame.next_edge++].index;
            if (visit[object] == VisitState::Unvisited) {
                enter(object);
                continue;
            }
            // A finished element is off the path, so an edge to it closes no cycle.
            if (visit[object] == VisitState::Finished) continue;

            // The cycle: the path from `object` to the current element.
            const std::size_t current = frame.element;
            std::vector<std::size_t> cycle;
            cycle.reserve(path.size() - path_position[object]);
            // For a path A, B, C and an edge C -> A, the cycle is A, B, C and the text reads A ->
            // B -> C -> A.
            for (std::size_t p = path_position[object]; p < path.size(); ++p) cycle.push_back(path[p].element);
            std::vector<std::size_t> key = cycle;
            // Rotating the smallest index to the front gives every rotation the same key: cycles
            // 5, 2, 7 and 7, 5, 2 both become 2, 7, 5. The same elements walked in the reverse
            // direction give a different key.
            std::rotate(key.begin(), std::min_element(key.begin(), key.end()), key.end());
            if (!reported.insert(std::move(key)).second) continue;

            std::string text;
            for (std::size_t element : cycle) text += elements[element].id + " -> ";
            text += elements[object].id;
            const auto& closing = elements[current];
            state.report(ModelMessage::M074_DependencyCycle, {text}, closing.id, closing.span());
        }
    }
}

}  // namespace

void analyze_dependency_graph(BuildState& state) {
    auto& model = state.model;
    const std::size_t count = model.elements.size();

    // Every element's layer is checked, so a bad layer is reported even on an element with no
    // dependency.
    std::vector<std::optional<std::uint64_t>> layers(count);
    for (std::size_t i = 0; i < count; ++i) layers[i] = dependency_layer(state, model.elements[i]);

    auto& graph = model.dependency_graph;
    std::size_t dependencies = 0;
    for (const auto& relationship : model.relationships) {
        dependencies += relationship.predicate == model::RelationshipPredicate::DependsOn ? 1 : 0;
    }
    graph.edges.reserve(dependencies);
    std::unordered_set<std::pair<std::size_t, std::size_t>, PairHash> accepted;
    accepted.reserve(dependencies);
    for (const auto& relationship : model.relationships) {
        if (relationship.predicate != model::RelationshipPredicate::DependsOn) continue;
        const std::size_t subject = relationship.subject.index;
        const std::size_t object = relationship.object.index;
        // Edges whose ends are outside the element list are dropped without a diagnostic.
        if (subject >= count || object >= count) continue;
        const auto& subject_id = relationship.subject_id;
        if (subject == object) {
            state.report(ModelMessage::M072_SelfDependency, {subject_id}, subject_id, relationship.span());
            continue;
        }
        // The set is keyed by the ordered pair, so A -> B and B -> A are both accepted and then
        // form a cycle.
        if (!accepted.emplace(subject, object).second) {
            state.report(ModelMessage::M073_DuplicateDependency, {subject_id, relationship.object_id}, subject_id,
                         relationship.span());
            continue;
        }
        // A dependency towards a higher layer is reported and still accepted.
        if (layers[subject] && layers[object] && *layers[subject] < *layers[object]) {
            state.report(
                ModelMessage::M076_LayerViolation,
                {subject_id, std::to_string(*layers[subject]), relationship.object_id, std::to_string(*layers[object])},
                subject_id, relationship.span());
        }
        graph.edges.push_back(model::CanonicalDependency{relationship.id, relationship.subject, subject_id,
                                                         relationship.object, relationship.object_id});
    }

    const auto outgoing = adjacency(count, graph.edges, true);
    const auto incoming = adjacency(count, graph.edges, false);
    find_cycles(state, outgoing);

    std::size_t nodes = 0;
    for (std::size_t i = 0; i < count; ++i) nodes += outgoing.of(i).empty() && incoming.of(i).empty() ? 0 : 1;
    graph.nodes.reserve(nodes);
    for (std::size_t i = 0; i < count; ++i) {
        const auto out = outgoing.of(i);
        const auto in = incoming.of(i);
        if (!out.empty() || !in.empty()) {
            graph.nodes.push_back(model::CanonicalDependencyNode{ElementRef{i}, model.elements[i].id,
                                                                 std::vector<ElementRef>(out.begin(), out.end()),
                                                                 std::vector<ElementRef>(in.begin(), in.end())});
        } else if (model.elements[i].kind == model::ElementKind::Module) {
            graph.unused_modules.push_back(ElementRef{i});
        }
    }
}

}  // namespace vf::model_build::detail
