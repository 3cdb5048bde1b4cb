/*
 * Chooses the model's root element, then checks the contains relationships around it. resolve_root
 * sets state.root_id from the root the metadata declares, or, with no declaration, from a model
 * that has exactly one element. validate_containment_graph does nothing until that step has
 * produced a root that resolves to an element. It builds one ContainmentGraph and reuses it for
 * four checks in a fixed order: multiple containers, a contained root, containment cycles, and
 * elements not reachable from the root. Every problem goes to state.report, and no check stops the
 * ones after it.
 */
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model_build/build_state.hpp"
#include "model_build/element_groups.hpp"

namespace vf::model_build::detail {

void resolve_root(BuildState& state) {
    const auto& model = state.model;
    // A declaration always decides: an unknown declared id reports M006 and leaves root_id unset,
    // with no fallback to the single-element rule below.
    if (state.metadata && state.metadata->declared_root) {
        const std::string& declared = *state.metadata->declared_root;
        if (model.elements_by_id.find(declared)) {
            state.root_id = declared;
        } else {
            state.report(ModelMessage::M006_RootUnresolved, {declared}, declared, std::nullopt);
        }
        return;
    }
    // Without a declaration the root is only chosen when it is unambiguous: the one element of a
    // one-element model.
    switch (model.elements.size()) {
        case 0:
            state.report(ModelMessage::M005_NoElement, {}, std::nullopt, std::nullopt);
            break;
        case 1:
            state.root_id = model.elements.front().id;
            break;
        default:
            state.report(ModelMessage::M005_RootRequired, {}, std::nullopt, std::nullopt);
            break;
    }
}

namespace {

// The contained element (the relationship's object) together with the relationship that contains
// it, so that a cycle report can name that relationship.
struct Child {
    std::size_t element;
    std::size_t relationship;
};

// Per-element walk state, shared across all cycle walks: OnPath marks the current depth-first
// path, and Finished marks an element whose children are all explored.
enum class VisitState : std::uint8_t { Unvisited, OnPath, Finished };

// The subject (or object) of relationship i when it is a contains
// relationship between two listed elements; past the list otherwise.
auto contains_end(const model::CanonicalSystemModel& model, bool subject) {
    return [&model, subject](std::size_t i) {
        const auto& relationship = model.relationships[i];
        // Returning the element count means non-contains relationships and ends outside the
        // element list never yield a real element index.
        const std::size_t count = model.elements.size();
        if (relationship.predicate != model::RelationshipPredicate::Contains || relationship.subject.index >= count ||
            relationship.object.index >= count)
            return count;
        return subject ? relationship.subject.index : relationship.object.index;
    };
}

// The contains relationships of the model, per element: the (object,
// relationship) pairs it contains and the relationships that contain it, both
// in relationship order.
class ContainmentGraph {
public:
    // Both groupings come from the same relationship list: children are keyed by a contains
    // relationship's subject, and containers by its object.
    explicit ContainmentGraph(const model::CanonicalSystemModel& model)
        : children_(model.elements.size(), model.relationships.size(), contains_end(model, true),
                    [&model](std::size_t i) {
                        return Child{model.relationships[i].object.index, i};
                    }),
          containers_(model.elements.size(), model.relationships.size(), contains_end(model, false),
                      [](std::size_t i) { return i; }) {}

    std::span<const Child> children(std::size_t element) const { return children_.of(element); }
    std::span<const std::size_t> containers(std::size_t element) const { return containers_.of(element); }

private:
    ElementGroups<Child> children_;
    ElementGroups<std::size_t> containers_;
};

// Depth-first walk from `start` that reports every contains relationship
// leading back to an element on the current path. Iterative, visiting in the
// same order as the recursive walk: children in relationship order, each
// unvisited child walked before the next sibling.
void detect_containment_cycles(BuildState& state, std::size_t start, const ContainmentGraph& graph,
                               std::vector<VisitState>& visit) {
    struct Frame {
        std::size_t element;
        std::size_t next_child;
    };
    const auto& model = state.model;
    std::vector<Frame> path;
    visit[start] = VisitState::OnPath;
    path.push_back(Frame{start, 0});
    while (!path.empty()) {
        // frame is a reference into path. It is used only before the push_back below, which may
        // reallocate path.
        Frame& frame = path.back();
        const auto children = graph.children(frame.element);
        // Once all children are explored the element leaves the path, so later edges into it are
        // not cycles.
        if (frame.next_child == children.size()) {
            visit[frame.element] = VisitState::Finished;
            path.pop_back();
            continue;
        }
        // next_child advances before any push, so when the walk returns to this frame it resumes
        // at the next sibling.
        const Child child = children[frame.next_child++];
        switch (visit[child.element]) {
            case VisitState::Unvisited:
                visit[child.element] = VisitState::OnPath;
                path.push_back(Frame{child.element, 0});
                break;
            // An edge to an element still on the path closes a cycle. Example: A contains B and B
            // contains A, walked from A. A and B go on the path, B's child A is OnPath, and the
            // report names the B-to-A relationship, B and A.
            case VisitState::OnPath: {
                const auto& relationship = model.relationships[child.relationship];
                state.report(ModelMessage::M014_ContainmentCycle,
                             {relationship.id, model.elements[frame.element].id, model.elements[child.element].id},
                             relationship.id, relationship.span());
                break;
            }
            // A finished element is fully explored and off the path, so an edge into it closes no
            // cycle on this walk.
            case VisitState::Finished:
                break;
        }
    }
}

}  // namespace

void validate_containment_graph(BuildState& state) {
    if (!state.root_id) return;
    const auto& model = state.model;
    const auto root_ref = model.element_ref(*state.root_id);
    if (!root_ref || !model.element(*root_ref)) return;
    const std::size_t root = root_ref->index;
    const std::string& root_id = *state.root_id;
    const std::size_t count = model.elements.size();
    const ContainmentGraph graph(model);

    // Elements with more than one container.
    for (std::size_t i = 0; i < count; ++i) {
        const auto containers = graph.containers(i);
        if (containers.size() < 2) continue;
        std::string ids;
        for (std::size_t relationship : containers) {
            if (!ids.empty()) ids += ", ";
            ids += model.relationships[relationship].id;
        }
        const auto& element = model.elements[i];
        state.report(ModelMessage::M015_MultipleContainers, {element.id, ids}, element.id, element.span());
    }

    // A contained root, reported once with its first container.
    if (!graph.containers(root).empty()) {
        // A root with several containers has also had M015 above; here only its first container
        // relationship is named.
        const auto& relationship = model.relationships[graph.containers(root).front()];
        state.report(ModelMessage::M016_RootContained, {root_id, relationship.subject_id, relationship.id}, root_id,
                     relationship.span());
    }

    // Containment cycles; relationship elements start no walk.
    std::vector<VisitState> visit(count, VisitState::Unvisited);
    // visit is shared across walks, so each element is walked at most once in total. Relationship
    // elements can still be entered as children during another element's walk.
    for (std::size_t i = 0; i < count; ++i) {
        if (model.elements[i].kind == model::ElementKind::Relationship || visit[i] != VisitState::Unvisited) continue;
        detect_containment_cycles(state, i, graph, visit);
    }

    // Reachability from the root.
    std::vector<bool> reached(count, false);
    std::vector<std::size_t> stack{root};
    while (!stack.empty()) {
        const std::size_t element = stack.back();
        stack.pop_back();
        // The check happens on pop rather than on push. An element can be pushed more than once
        // but is expanded only once, so containment cycles do not loop forever.
        if (reached[element]) continue;
        reached[element] = true;
        for (const Child& child : graph.children(element)) stack.push_back(child.element);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto& element = model.elements[i];
        if (i == root || element.kind == model::ElementKind::Relationship || reached[i]) continue;
        // An unreached element that has a container sits under a chain that never reaches the
        // root, for example inside a detached cycle, and gets M018. One with no container at all
        // gets M017.
        if (!graph.containers(i).empty()) {
            state.report(ModelMessage::M018_NotReachable, {element.id, root_id}, element.id, element.span());
        } else {
            state.report(ModelMessage::M017_NoContainer, {element.id}, element.id, element.span());
        }
    }
}

}  // namespace vf::model_build::detail
