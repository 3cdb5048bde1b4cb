/*
 * Checks that every element position stored in a model lies inside its element list, stopping at
 * the first one that does not with an error that names where it stands. Checker holds only the
 * element and type-reference counts taken when it is built, so it must be built from the same
 * model it checks. check_references runs one check per collection in a fixed order: the id index,
 * versions, relationships, requirement coverage, then the dependency graph. Each reference's
 * location is described by a Place, which is turned into text only when that reference fails.
 */
#include "model/reference_check.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vf::model {

namespace {

// Where a reference stands, as a member path ("relationships[2].object");
// built only when the reference is out of range.
struct Place {
    // The largest size_t, marking index or item as absent so that text() leaves out their
    // brackets.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The member `field` of entry `index` of `collection` ("relationships[2].object").
    Place(std::string_view collection_, std::size_t index_, std::string_view field_ = {})
        : collection(collection_), index(index_), field(field_) {}
    // The member `key` of an object (the id index).
    static Place member(std::string_view collection_, std::string_view key_) {
        // Built with no index, so text() gives the collection followed by the quoted key, as in
        // elements_by_id member 'a'.
        Place place(collection_, kNone);
        place.key = key_;
        return place;
    }

    std::string_view collection;
    std::size_t index = kNone;  // the entry of the collection
    std::string_view field;     // the member of the entry
    std::size_t item = kNone;   // the position inside a list member
    std::string_view key;       // the member of an object collection

    // Parts are appended only when set. For example, {"requirement_coverage", 0, "satisfiers"}
    // with item 3 gives requirement_coverage[0].satisfiers[3], and
    // {"dependency_graph.unused_modules", 4} gives dependency_graph.unused_modules[4].
    std::string text() const {
        std::string out(collection);
        if (index != kNone) out += '[' + std::to_string(index) + ']';
        if (!field.empty()) {
            out += '.';
            out += field;
        }
        if (item != kNone) out += '[' + std::to_string(item) + ']';
        if (!key.empty()) {
            out += " member '";
            out += key;
            out += '\'';
        }
        return out;
    }
};

class Checker {
public:
    explicit Checker(const CanonicalSystemModel& model)
        : elements_(model.elements.size()), type_references_(model.type_references.size()) {}

    Status element(ElementRef ref, const Place& place) const {
        // Valid positions run from 0 to the count minus 1. With 3 elements, ref 5 at
        // relationships[2].object yields "element reference 5 in relationships[2].object lies
        // outside the model's 3 elements".
        if (ref.index < elements_) return {};
        return Error("element reference " + std::to_string(ref.index) + " in " + place.text() +
                     " lies outside the model's " + count(elements_, "element", "elements"));
    }

    // place is taken by value, so each list item can be stamped into item without touching the
    // caller's Place.
    Status elements(const std::vector<ElementRef>& refs, Place place) const {
        for (std::size_t i = 0; i < refs.size(); ++i) {
            place.item = i;
            if (Status s = element(refs[i], place); !s.ok()) return s;
        }
        return {};
    }

    // A type-reference index (type_reference, element_type, target, return_type).
    Status type_reference(std::size_t index, const Place& place) const {
        if (index < type_references_) return {};
        return Error("type reference " + std::to_string(index) + " in " + place.text() + " lies outside the model's " +
                     count(type_references_, "type reference", "type references"));
    }

private:
    static std::string count(std::size_t n, std::string_view one, std::string_view many) {
        // Uses the singular only for exactly one, so an empty model reads as "0 elements".
        return std::to_string(n) + ' ' + std::string(n == 1 ? one : many);
    }

    std::size_t elements_;
    std::size_t type_references_;
};

// One check per collection that holds references.

Status check_id_index(const Checker& c, const ElementIdIndex& index) {
    // Walks the index sorted by id, so when several entries are out of range, the one reported is
    // the lowest id in byte order, not the first one inserted.
    for (const auto& [id, ref] : index.sorted()) {
        if (Status s = c.element(ref, Place::member("elements_by_id", id)); !s.ok()) return s;
    }
    return {};
}

Status check_versions(const Checker& c, const std::vector<CanonicalElementVersion>& versions) {
    for (std::size_t i = 0; i < versions.size(); ++i) {
        if (Status s = c.element(versions[i].element, {"versions", i, "element"}); !s.ok()) return s;
    }
    return {};
}

Status check_relationships(const Checker& c, const std::vector<CanonicalRelationship>& relationships) {
    for (std::size_t i = 0; i < relationships.size(); ++i) {
        if (Status s = c.element(relationships[i].subject, {"relationships", i, "subject"}); !s.ok()) return s;
        if (Status s = c.element(relationships[i].object, {"relationships", i, "object"}); !s.ok()) return s;
    }
    return {};
}

Status check_requirement_coverage(const Checker& c, const std::vector<CanonicalRequirementCoverage>& coverage) {
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        const auto& entry = coverage[i];
        // The requirement itself is checked before its three lists, and each list is checked item
        // by item.
        if (Status s = c.element(entry.requirement, {"requirement_coverage", i, "requirement"}); !s.ok()) return s;
        if (Status s = c.elements(entry.satisfiers, {"requirement_coverage", i, "satisfiers"}); !s.ok()) return s;
        if (Status s = c.elements(entry.verifying_tests, {"requirement_coverage", i, "verifying_tests"}); !s.ok()) {
            return s;
        }
        if (Status s =
                c.elements(entry.relevant_verifying_tests, {"requirement_coverage", i, "relevant_verifying_tests"});
            !s.ok()) {
            return s;
        }
    }
    return {};
}

Status check_dependency_graph(const Checker& c, const CanonicalDependencyGraph& graph) {
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        // Edges are checked first, then nodes, then unused modules.
        if (Status s = c.element(graph.edges[i].subject, {"dependency_graph.edges", i, "subject"}); !s.ok()) return s;
        if (Status s = c.element(graph.edges[i].object, {"dependency_graph.edges", i, "object"}); !s.ok()) return s;
    }
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const auto& node = graph.nodes[i];
        if (Status s = c.element(node.element, {"dependency_graph.nodes", i, "element"}); !s.ok()) return s;
        if (Status s = c.elements(node.outgoing, {"dependency_graph.nodes", i, "outgoing"}); !s.ok()) return s;
        if (Status s = c.elements(node.incoming, {"dependency_graph.nodes", i, "incoming"}); !s.ok()) return s;
    }
    for (std::size_t i = 0; i < graph.unused_modules.size(); ++i) {
        if (Status s = c.element(graph.unused_modules[i], {"dependency_graph.unused_modules", i}); !s.ok()) {
            return s;
        }
    }
    return {};
}

}  // namespace

// Returns the first failure found in this order, or an empty Status when every checked reference
// is in range.
Status check_references(const CanonicalSystemModel& model) {
    const Checker c(model);
    if (Status s = check_id_index(c, model.elements_by_id); !s.ok()) return s;
    if (Status s = check_versions(c, model.versions); !s.ok()) return s;
    if (Status s = check_relationships(c, model.relationships); !s.ok()) return s;
    if (Status s = check_requirement_coverage(c, model.requirement_coverage); !s.ok()) return s;
    if (Status s = check_dependency_graph(c, model.dependency_graph); !s.ok()) return s;
    return {};
}

}  // namespace vf::model
