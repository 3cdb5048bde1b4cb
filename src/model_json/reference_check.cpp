/*
 * Checks that every element reference and type-reference index inside a canonical system model is
 * smaller than the length of the model's `elements` or `type_references` list. A Checker is built
 * once from the model and keeps only those two counts. Each check_* function walks one collection
 * and hands every reference to the Checker together with a Place, which is the reference's JSON
 * member path. check_references runs the collections in a fixed order and returns the first
 * failing Status. Across the whole model, the error reported is therefore the earliest bad
 * reference in that order.
 */
#include "model_json/reference_check.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/overloaded.hpp"

namespace vf::model_json {

using model::CanonicalInterface;

namespace {

// Where a reference stands, as a member path ("relationships[2].object");
// built only when the reference is out of range.
struct Place {
    // Sentinel for an absent entry index or list position: text() writes a bracketed number only
    // when the value differs from it.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The member `field` of entry `index` of `collection` ("relationships[2].object").
    Place(std::string_view collection_, std::size_t index_, std::string_view field_ = {})
        : collection(collection_), index(index_), field(field_) {}
    // The member `key` of an object (the id index).
    static Place member(std::string_view collection_, std::string_view key_) {
        // A member place has no entry index, so text() yields, for example, "elements_by_id member
        // 'k'" with no brackets.
        Place place(collection_, kNone);
        place.key = key_;
        return place;
    }

    // All parts are views, not owned strings: the text they point at must outlive the Place and
    // any text() call on it.
    std::string_view collection;
    std::size_t index = kNone;  // the entry of the collection
    std::string_view field;     // the member of the entry
    std::size_t item = kNone;   // the position inside a list member
    std::string_view tail;      // the member of that list item
    std::string_view key;       // the member of an object collection

    // The member `tail_` of item `item_` of the list member.
    Place at(std::size_t item_, std::string_view tail_ = {}) const {
        // Returns a copy, so the caller's base place stays unchanged and can be extended again for
        // the next item.
        Place place = *this;
        place.item = item_;
        place.tail = tail_;
        return place;
    }

    // Joins the parts that are set, in a fixed order. For example, Place("function_contracts", 1,
    // "errors").at(0, "element") gives "function_contracts[1].errors[0].element", and
    // Place("dependency_graph.unused_modules", 3) gives "dependency_graph.unused_modules[3]".
    std::string text() const {
        std::string out(collection);
        if (index != kNone) out += '[' + std::to_string(index) + ']';
        if (!field.empty()) {
            out += '.';
            out += field;
        }
        if (item != kNone) out += '[' + std::to_string(item) + ']';
        if (!tail.empty()) {
            out += '.';
            out += tail;
        }
        if (!key.empty()) {
            out += " member '";
            out += key;
            out += '\'';
        }
        return out;
    }
};

// Holds the two list sizes captured at construction, not the model itself; its results match the
// model only while those list sizes stay unchanged.
class Checker {
public:
    explicit Checker(const model::CanonicalSystemModel& model)
        : elements_(model.elements.size()), type_references_(model.type_references.size()) {}

    // A reference is valid exactly when its index is below the element count, so a model with zero
    // elements rejects every reference. Index 7 against 5 elements gives "element reference 7 in
    // relationships[2].object lies outside the model's 5 elements".
    Status element(model::ElementRef ref, const Place& place) const {
        if (ref.index < elements_) return {};
        return Error("element reference " + std::to_string(ref.index) + " in " + place.text() +
                     " lies outside the model's " + count(elements_, "element", "elements"));
    }

    // Each item is placed with place.at(i), so a bad third member of package 0 reads
    // "packages[0].members[2]". Checking stops at the first bad item.
    Status elements(const std::vector<model::ElementRef>& refs, const Place& place) const {
        for (std::size_t i = 0; i < refs.size(); ++i) {
            if (Status s = element(refs[i], place.at(i)); !s.ok()) return s;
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
    // Picks the singular form only for exactly one: count(1, ...) gives "1 element", while
    // count(0, ...) gives "0 elements".
    static std::string count(std::size_t n, std::string_view one, std::string_view many) {
        return std::to_string(n) + ' ' + std::string(n == 1 ? one : many);
    }

    std::size_t elements_;
    std::size_t type_references_;
};

// One check per collection that holds references.

Status check_id_index(const Checker& c, const model::ElementIdIndex& index) {
    // Checks each id's reference in the order sorted() yields; the place names the id as a member
    // of elements_by_id, not as an array position.
    for (const auto& [id, ref] : index.sorted()) {
        if (Status s = c.element(ref, Place::member("elements_by_id", id)); !s.ok()) return s;
    }
    return {};
}

// Only the `element` member of each version holds a reference.
Status check_versions(const Checker& c, const std::vector<model::CanonicalElementVersion>& versions) {
    for (std::size_t i = 0; i < versions.size(); ++i) {
        if (Status s = c.element(versions[i].element, {"versions", i, "element"}); !s.ok()) return s;
    }
    return {};
}

// The subject is checked before the object, so when both are bad, the subject is the one reported.
Status check_relationships(const Checker& c, const std::vector<model::CanonicalRelationship>& relationships) {
    for (std::size_t i = 0; i < relationships.size(); ++i) {
        if (Status s = c.element(relationships[i].subject, {"relationships", i, "subject"}); !s.ok()) return s;
        if (Status s = c.element(relationships[i].object, {"relationships", i, "object"}); !s.ok()) return s;
    }
    return {};
}

// The type references of the entries of `list` (parameters, record fields, properties).
template <class T>
Status check_type_reference_members(const Checker& c, const std::vector<T>& list, const Place& place) {
    // T must have a `type_reference` member. A bad second parameter of contract 0 is placed as
    // "function_contracts[0].parameters[1].type_reference".
    for (std::size_t j = 0; j < list.size(); ++j) {
        if (Status s = c.type_reference(list[j].type_reference, place.at(j, "type_reference")); !s.ok()) return s;
    }
    return {};
}

// The owner is checked for every entry. The target's element is checked only when the target holds
// the Named alternative; the other target kinds carry no element reference that is checked here.
Status check_type_references(const Checker& c, const std::vector<model::ResolvedTypeReference>& references) {
    for (std::size_t i = 0; i < references.size(); ++i) {
        if (Status s = c.element(references[i].owner, {"type_references", i, "owner"}); !s.ok()) return s;
        if (const auto* named = std::get_if<model::ResolvedTypeTarget::Named>(&references[i].target.value)) {
            if (Status s = c.element(named->element, {"type_references", i, "target.element"}); !s.ok()) return s;
        }
    }
    return {};
}

Status check_type_definitions(const Checker& c, const std::vector<model::CanonicalTypeDefinition>& definitions) {
    using Body = model::CanonicalTypeDefinitionBody;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (Status s = c.element(definitions[i].element, {"type_definitions", i, "element"}); !s.ok()) return s;
        // Both lambdas capture the current `i`, so each visit arm below only has to name its field
        // path.
        const auto type_reference = [&](model::TypeReferenceIndex index, std::string_view field) {
            return c.type_reference(index, {"type_definitions", i, field});
        };
        const auto members = [&](const auto& list, std::string_view field) {
            return check_type_reference_members(c, list, {"type_definitions", i, field});
        };
        // Enum and Opaque bodies hold no references and pass. Sequence, Array and Option share the
        // field name "body.element_type". A bad second field of record 4 reads
        // "type_definitions[4].body.fields[1].type_reference".
        Status s =
            std::visit(Overloaded{
                           [&](const Body::Record& b) { return members(b.fields, "body.fields"); },
                           [&](const Body::Enum&) { return Status{}; },
                           [&](const Body::Sequence& b) { return type_reference(b.element_type, "body.element_type"); },
                           [&](const Body::Array& b) { return type_reference(b.element_type, "body.element_type"); },
                           [&](const Body::Option& b) { return type_reference(b.element_type, "body.element_type"); },
                           [&](const Body::Variant& b) { return members(b.alternatives, "body.alternatives"); },
                           [&](const Body::Alias& b) { return type_reference(b.target, "body.target"); },
                           [&](const Body::Opaque&) { return Status{}; },
                       },
                       definitions[i].body.value);
        if (!s.ok()) return s;
    }
    return {};
}

// Each constant's element is checked before its type reference.
Status check_constants(const Checker& c, const std::vector<model::CanonicalConstant>& constants) {
    for (std::size_t i = 0; i < constants.size(); ++i) {
        if (Status s = c.element(constants[i].element, {"constants", i, "element"}); !s.ok()) return s;
        if (Status s = c.type_reference(constants[i].type_reference, {"constants", i, "type_reference"}); !s.ok()) {
            return s;
        }
    }
    return {};
}

// Checks run in member order: function, owner, optional owner_interface, parameters, optional
// return_type, then errors. The first failure in that order is reported.
Status check_function_contracts(const Checker& c, const std::vector<model::CanonicalFunctionContract>& contracts) {
    constexpr std::string_view kList = "function_contracts";
    for (std::size_t i = 0; i < contracts.size(); ++i) {
        const auto& contract = contracts[i];
        if (Status s = c.element(contract.function, {kList, i, "function"}); !s.ok()) return s;
        if (Status s = c.element(contract.owner, {kList, i, "owner"}); !s.ok()) return s;
        // owner_interface and return_type are checked only when present; an absent one is not an
        // error.
        if (contract.owner_interface) {
            if (Status s = c.element(*contract.owner_interface, {kList, i, "owner_interface"}); !s.ok()) return s;
        }
        if (Status s = check_type_reference_members(c, contract.parameters, {kList, i, "parameters"}); !s.ok()) {
            return s;
        }
        if (contract.return_type) {
            if (Status s = c.type_reference(*contract.return_type, {kList, i, "return_type"}); !s.ok()) return s;
        }
        for (std::size_t j = 0; j < contract.errors.size(); ++j) {
            // Places error j as "function_contracts[i].errors[j].element".
            const Place place = Place(kList, i, "errors").at(j, "element");
            if (Status s = c.element(contract.errors[j].element, place); !s.ok()) return s;
        }
    }
    return {};
}

// A record with an `element` and lists of element references, each named as
// its JSON member.
template <class T>
struct RefList {
    // The JSON member name used in error places.
    std::string_view name;
    // Pointer to a list member of T, so one check_entries can serve every record kind listed
    // below.
    std::vector<model::ElementRef> T::*member;
};

// For each entry, the element is checked first, then each list in the order of `lists`. A bad
// fourth provider of interface 0 reads "interfaces[0].providers[3]".
template <class T, std::size_t N>
Status check_entries(const Checker& c, std::string_view collection, const std::vector<T>& entries,
                     const std::array<RefList<T>, N>& lists) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (Status s = c.element(entries[i].element, {collection, i, "element"}); !s.ok()) return s;
        for (const auto& list : lists) {
            if (Status s = c.elements(entries[i].*list.member, {collection, i, list.name}); !s.ok()) return s;
        }
    }
    return {};
}

// The order within each table decides which list is reported when several lists of one entry hold
// bad references.
constexpr std::array<RefList<CanonicalInterface>, 3> kInterfaceLists{{
    {"providers", &CanonicalInterface::providers},
    {"exposed_functions", &CanonicalInterface::exposed_functions},
    {"implementations", &CanonicalInterface::implementations},
}};
constexpr std::array<RefList<model::CanonicalPackage>, 1> kPackageLists{
    {{"members", &model::CanonicalPackage::members}}};
constexpr std::array<RefList<model::CanonicalDeployment>, 1> kDeploymentLists{
    {{"packages", &model::CanonicalDeployment::packages}}};
constexpr std::array<RefList<model::CanonicalRequirement>, 2> kRequirementLists{{
    {"satisfied_by", &model::CanonicalRequirement::satisfied_by},
    {"verified_by", &model::CanonicalRequirement::verified_by},
}};
constexpr std::array<RefList<model::CanonicalConstraint>, 1> kConstraintLists{
    {{"targets", &model::CanonicalConstraint::targets}}};
constexpr std::array<RefList<model::CanonicalDependencyNode>, 2> kNodeLists{{
    {"outgoing", &model::CanonicalDependencyNode::outgoing},
    {"incoming", &model::CanonicalDependencyNode::incoming},
}};
constexpr std::array<RefList<model::CanonicalTest>, 2> kTestLists{{
    {"targets", &model::CanonicalTest::targets},
    {"verifies", &model::CanonicalTest::verifies},
}};

// The optional base is checked only when present. Both properties and effective_properties go
// through the per-item type-reference check.
Status check_configurations(const Checker& c, const std::vector<model::CanonicalConfiguration>& configurations) {
    constexpr std::string_view kList = "configurations";
    for (std::size_t i = 0; i < configurations.size(); ++i) {
        const auto& configuration = configurations[i];
        if (Status s = c.element(configuration.element, {kList, i, "element"}); !s.ok()) return s;
        if (configuration.base) {
            if (Status s = c.element(*configuration.base, {kList, i, "base"}); !s.ok()) return s;
        }
        if (Status s = check_type_reference_members(c, configuration.properties, {kList, i, "properties"}); !s.ok()) {
            return s;
        }
        if (Status s =
                check_type_reference_members(c, configuration.effective_properties, {kList, i, "effective_properties"});
            !s.ok()) {
            return s;
        }
    }
    return {};
}

// Every coverage entry names a requirement plus three lists of element references, checked in that
// order.
Status check_requirement_coverage(const Checker& c, const std::vector<model::CanonicalRequirementCoverage>& coverage) {
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        const auto& entry = coverage[i];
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

// Edges are checked first, then nodes through kNodeLists, then unused_modules. The unused modules
// are bare references, so their place has only an index and no field.
Status check_dependency_graph(const Checker& c, const model::CanonicalDependencyGraph& graph) {
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        if (Status s = c.element(graph.edges[i].subject, {"dependency_graph.edges", i, "subject"}); !s.ok()) return s;
        if (Status s = c.element(graph.edges[i].object, {"dependency_graph.edges", i, "object"}); !s.ok()) return s;
    }
    if (Status s = check_entries(c, "dependency_graph.nodes", graph.nodes, kNodeLists); !s.ok()) return s;
    for (std::size_t i = 0; i < graph.unused_modules.size(); ++i) {
        if (Status s = c.element(graph.unused_modules[i], {"dependency_graph.unused_modules", i}); !s.ok()) {
            return s;
        }
    }
    return {};
}

}  // namespace

// A default-constructed Status means success, as every check returns {} when nothing is out of
// range. Any collection that is empty passes without a check.
Status check_references(const model::CanonicalSystemModel& model) {
    const Checker c(model);
    if (Status s = check_id_index(c, model.elements_by_id); !s.ok()) return s;
    if (Status s = check_versions(c, model.versions); !s.ok()) return s;
    if (Status s = check_relationships(c, model.relationships); !s.ok()) return s;
    if (Status s = check_type_references(c, model.type_references); !s.ok()) return s;
    if (Status s = check_function_contracts(c, model.function_contracts); !s.ok()) return s;
    if (Status s = check_entries(c, "interfaces", model.interfaces, kInterfaceLists); !s.ok()) return s;
    if (Status s = check_entries(c, "packages", model.packages, kPackageLists); !s.ok()) return s;
    if (Status s = check_entries(c, "deployments", model.deployments, kDeploymentLists); !s.ok()) return s;
    if (Status s = check_type_definitions(c, model.type_definitions); !s.ok()) return s;
    if (Status s = check_constants(c, model.constants); !s.ok()) return s;
    if (Status s = check_configurations(c, model.configurations); !s.ok()) return s;
    if (Status s = check_entries(c, "requirements", model.requirements, kRequirementLists); !s.ok()) return s;
    if (Status s = check_requirement_coverage(c, model.requirement_coverage); !s.ok()) return s;
    if (Status s = check_dependency_graph(c, model.dependency_graph); !s.ok()) return s;
    if (Status s = check_entries(c, "constraints", model.constraints, kConstraintLists); !s.ok()) return s;
    if (Status s = check_entries(c, "tests", model.tests, kTestLists); !s.ok()) return s;
    return {};
}

}  // namespace vf::model_json
