/*
 * Reads a built model, or a whole build with its root id and compilation metadata, back out of
 * JSON. Every readable record type has a constexpr table of field descriptors, each binding a JSON
 * member to a struct member and a reader and marking it required, optional or defaulting to empty.
 * A public read_* function passes the value and its table to jr::read_record. Readers nest: list
 * members go through jr::read_list with the element reader, so one read_build call walks the whole
 * document. Vocabulary values are matched against their spellings, and collections whose records
 * this build cannot read fail on any entry.
 */
#include "model/model_json_read.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "builder/semantic_document_read.hpp"

namespace vf::model {

namespace jr = json_read;

namespace {

// The spellings of a vocabulary in declaration order.
template <class V>
std::span<const std::string_view> spellings() {
    // Built once per vocabulary type on first use. C++ initializes a function-local static exactly
    // once, even under concurrent calls, and the returned span points into that static array, so
    // it stays valid for the rest of the program. Slot i holds the spelling of V::all()[i], and
    // read_vocabulary depends on that pairing.
    static const auto names = [] {
        std::array<std::string_view, V::kCount> out{};
        const auto all = V::all();
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = all[i].as_str();
        return out;
    }();
    return names;
}

// Turns a spelling into a vocabulary value through its position: read_unit_variant reports which
// entry of spellings<V>() matched. Because that list was built from V::all() in the same order,
// the same index picks the value. For example, a match on the third spelling gives index 2, and
// out becomes V::all()[2].
template <class V>
Status read_vocabulary(Reader& r, const Json& value, V& out, bool empty_object_is_unit) {
    std::size_t index = 0;
    if (Status s = jr::read_unit_variant(r, value, spellings<V>(), index, empty_object_is_unit); !s.ok()) return s;
    // Reached only after a successful match, so a failed read leaves out untouched.
    out = V::all()[index];
    return {};
}

// --- Elements, relationships, versions ---------------------------------------

constexpr std::array kPropertyFields{
    jr::required<&ModelProperty::name, jr::read_string>("name"),
    jr::required<&ModelProperty::value, jr::read_json>("value"),
};
// Both members are required; value goes through read_json and is kept as raw JSON, so a property
// may hold any JSON shape.
constexpr jr::RecordSpec<ModelProperty> kProperty{"struct ModelProperty", kPropertyFields};

constexpr std::array kTraceabilityFields{
    jr::required<&Traceability::source, builder::read_source_span>("source"),
};
constexpr jr::RecordSpec<Traceability> kTraceability{"struct Traceability", kTraceabilityFields};

// Only kind and id must be present. A missing name or traceability leaves the optional empty, and
// a missing properties list reads as no properties. kind is matched with the empty-object flag
// off.
constexpr std::array kElementFields{
    jr::required<&CanonicalElement::kind, read_element_kind>("kind"),
    jr::required<&CanonicalElement::id, jr::read_string>("id"),
    jr::optional<&CanonicalElement::name, jr::read_string>("name"),
    jr::defaults_empty<&CanonicalElement::properties, jr::read_list<read_model_property>>("properties"),
    jr::optional<&CanonicalElement::traceability, read_traceability>("traceability"),
};
constexpr jr::RecordSpec<CanonicalElement> kElement{"struct CanonicalElement", kElementFields};

// Each end of a relationship is read twice, as an id string and as a position. Nothing here checks
// that the two agree or that the position lies inside elements; check_references later checks the
// position's range only.
constexpr std::array kRelationshipFields{
    jr::required<&CanonicalRelationship::id, jr::read_string>("id"),
    jr::required<&CanonicalRelationship::predicate, read_relationship_predicate>("predicate"),
    jr::required<&CanonicalRelationship::subject_id, jr::read_string>("subject_id"),
    jr::required<&CanonicalRelationship::object_id, jr::read_string>("object_id"),
    jr::required<&CanonicalRelationship::subject, read_element_ref>("subject"),
    jr::required<&CanonicalRelationship::object, read_element_ref>("object"),
    jr::optional<&CanonicalRelationship::traceability, read_traceability>("traceability"),
};
constexpr jr::RecordSpec<CanonicalRelationship> kRelationship{"struct CanonicalRelationship", kRelationshipFields};

// Version parts are read as unsigned 64-bit numbers, and original keeps the text beside them; the
// parts are not compared with that text here.
constexpr std::array kVersionFields{
    jr::required<&CanonicalVersion::major, jr::read_u64>("major"),
    jr::required<&CanonicalVersion::minor, jr::read_u64>("minor"),
    jr::required<&CanonicalVersion::patch, jr::read_u64>("patch"),
    jr::optional<&CanonicalVersion::prerelease, jr::read_string>("prerelease"),
    jr::optional<&CanonicalVersion::build, jr::read_string>("build"),
    jr::required<&CanonicalVersion::original, jr::read_string>("original"),
};
constexpr jr::RecordSpec<CanonicalVersion> kVersion{"struct CanonicalVersion", kVersionFields};

constexpr std::array kElementVersionFields{
    jr::required<&CanonicalElementVersion::element, read_element_ref>("element"),
    jr::required<&CanonicalElementVersion::element_id, jr::read_string>("element_id"),
    jr::required<&CanonicalElementVersion::version, read_version>("version"),
};
constexpr jr::RecordSpec<CanonicalElementVersion> kElementVersion{"struct CanonicalElementVersion",
                                                                  kElementVersionFields};

// --- Coverage and the dependency graph ----------------------------------------

constexpr std::array kCoverageFields{
    jr::required<&CanonicalRequirementCoverage::requirement, read_element_ref>("requirement"),
    jr::required<&CanonicalRequirementCoverage::requirement_id, jr::read_string>("requirement_id"),
    jr::required<&CanonicalRequirementCoverage::satisfied, jr::read_bool>("satisfied"),
    jr::required<&CanonicalRequirementCoverage::verified, jr::read_bool>("verified"),
    jr::required<&CanonicalRequirementCoverage::covered, jr::read_bool>("covered"),
    jr::defaults_empty<&CanonicalRequirementCoverage::satisfiers, jr::read_list<read_element_ref>>("satisfiers"),
    jr::defaults_empty<&CanonicalRequirementCoverage::verifying_tests, jr::read_list<read_element_ref>>(
        "verifying_tests"),
    jr::defaults_empty<&CanonicalRequirementCoverage::relevant_verifying_tests, jr::read_list<read_element_ref>>(
        "relevant_verifying_tests"),
};
// The satisfied, verified and covered flags are read as independent booleans; none of them is
// worked out from the three lists here.
constexpr jr::RecordSpec<CanonicalRequirementCoverage> kCoverage{"struct CanonicalRequirementCoverage",
                                                                 kCoverageFields};

constexpr std::array kDependencyFields{
    jr::required<&CanonicalDependency::relationship_id, jr::read_string>("relationship_id"),
    jr::required<&CanonicalDependency::subject, read_element_ref>("subject"),
    jr::required<&CanonicalDependency::subject_id, jr::read_string>("subject_id"),
    jr::required<&CanonicalDependency::object, read_element_ref>("object"),
    jr::required<&CanonicalDependency::object_id, jr::read_string>("object_id"),
};
// Each dependency names the relationship it came from by id and carries both of its ends as a
// position and as an id, read separately.
constexpr jr::RecordSpec<CanonicalDependency> kDependency{"struct CanonicalDependency", kDependencyFields};

constexpr std::array kDependencyNodeFields{
    jr::required<&CanonicalDependencyNode::element, read_element_ref>("element"),
    jr::required<&CanonicalDependencyNode::element_id, jr::read_string>("element_id"),
    jr::defaults_empty<&CanonicalDependencyNode::outgoing, jr::read_list<read_element_ref>>("outgoing"),
    jr::defaults_empty<&CanonicalDependencyNode::incoming, jr::read_list<read_element_ref>>("incoming"),
};
constexpr jr::RecordSpec<CanonicalDependencyNode> kDependencyNode{"struct CanonicalDependencyNode",
                                                                  kDependencyNodeFields};

// Every list of the graph may be absent and then reads as empty, but the graph object itself is
// required by the model table below.
constexpr std::array kDependencyGraphFields{
    jr::defaults_empty<&CanonicalDependencyGraph::edges, jr::read_list<read_dependency>>("edges"),
    jr::defaults_empty<&CanonicalDependencyGraph::nodes, jr::read_list<read_dependency_node>>("nodes"),
    jr::defaults_empty<&CanonicalDependencyGraph::unused_modules, jr::read_list<read_element_ref>>("unused_modules"),
};
constexpr jr::RecordSpec<CanonicalDependencyGraph> kDependencyGraph{"struct CanonicalDependencyGraph",
                                                                    kDependencyGraphFields};

// --- Records whose fields the builder does not make yet ------------------------

// A record of a collection that this build cannot read yet: any entry fails,
// so that nothing of a document that holds one is silently dropped.
Status not_readable(Reader& r, const Json& value, std::string_view record) {
    // Fails through the reader with a message naming the record type, such as "reading struct
    // CanonicalTest is not supported yet"; the target record is never written.
    return r.fail(value, "reading " + std::string(record) + " is not supported yet");
}

// --- The documents ----------------------------------------------------------------

constexpr std::array kCompilationFields{
    jr::optional<&CompilationMetadata::language, jr::read_string>("language"),
    jr::optional<&CompilationMetadata::version, jr::read_string>("version"),
    jr::optional<&CompilationMetadata::namespace_, jr::read_string>("namespace"),
    jr::optional<&CompilationMetadata::declared_root, jr::read_string>("declared_root"),
};
// All four metadata members are optional, so an empty object reads as metadata with nothing set.
constexpr jr::RecordSpec<CompilationMetadata> kCompilation{"struct CompilationMetadata", kCompilationFields};

using M = CanonicalSystemModel;
// Four members must be present: type, elements, elements_by_id and dependency_graph; the other
// collections may be left out and then read as empty. type is accepted as any string and is not
// compared with kType here. elements_by_id is read on its own, without looking at the elements
// list.
constexpr std::array kModelFields{
    jr::required<&M::type, jr::read_string>("type"),
    jr::required<&M::elements, jr::read_list<read_element>>("elements"),
    jr::required<&M::elements_by_id, read_element_id_index>("elements_by_id"),
    jr::defaults_empty<&M::versions, jr::read_list<read_element_version>>("versions"),
    jr::defaults_empty<&M::relationships, jr::read_list<read_relationship>>("relationships"),
    jr::defaults_empty<&M::type_references, jr::read_list<read_type_reference>>("type_references"),
    jr::defaults_empty<&M::function_contracts, jr::read_list<read_function_contract>>("function_contracts"),
    jr::defaults_empty<&M::interfaces, jr::read_list<read_interface>>("interfaces"),
    jr::defaults_empty<&M::packages, jr::read_list<read_package>>("packages"),
    jr::defaults_empty<&M::deployments, jr::read_list<read_deployment>>("deployments"),
    jr::defaults_empty<&M::type_definitions, jr::read_list<read_type_definition>>("type_definitions"),
    jr::defaults_empty<&M::constants, jr::read_list<read_constant>>("constants"),
    jr::defaults_empty<&M::configurations, jr::read_list<read_configuration>>("configurations"),
    jr::defaults_empty<&M::requirements, jr::read_list<read_requirement>>("requirements"),
    jr::defaults_empty<&M::requirement_coverage, jr::read_list<read_requirement_coverage>>("requirement_coverage"),
    jr::required<&M::dependency_graph, read_dependency_graph>("dependency_graph"),
    jr::defaults_empty<&M::constraints, jr::read_list<read_constraint>>("constraints"),
    jr::defaults_empty<&M::tests, jr::read_list<read_test>>("tests"),
};
constexpr jr::RecordSpec<CanonicalSystemModel> kModel{"struct CanonicalSystemModel", kModelFields};

// All three members are required. model uses the same reader as a standalone model document, so
// the same field rules apply inside a build.
constexpr std::array kBuildFields{
    jr::required<&CanonicalBuild::model, read_model_document>("model"),
    jr::required<&CanonicalBuild::root_id, jr::read_string>("root_id"),
    jr::required<&CanonicalBuild::compilation, read_compilation_metadata>("compilation"),
};
constexpr jr::RecordSpec<CanonicalBuild> kBuild{"struct CanonicalBuild", kBuildFields};

}  // namespace

Status read_element_kind(Reader& r, const Json& value, ElementKind& out) {
    return read_vocabulary(r, value, out, false);
}

Status read_relationship_predicate(Reader& r, const Json& value, RelationshipPredicate& out) {
    return read_vocabulary(r, value, out, false);
}

// The only vocabulary reader that passes true for empty_object_is_unit; element kinds and
// relationship predicates pass false.
Status read_primitive_type(Reader& r, const Json& value, PrimitiveType& out) {
    return read_vocabulary(r, value, out, true);
}

// Reads a plain non-negative number as the position; it is not checked against the element list
// here.
Status read_element_ref(Reader& r, const Json& value, ElementRef& out) {
    std::uint64_t index = 0;
    if (Status s = jr::read_usize(r, value, index); !s.ok()) return s;
    out.index = static_cast<std::size_t>(index);
    return {};
}

Status read_model_property(Reader& r, const Json& value, ModelProperty& out) {
    return jr::read_record(r, value, kProperty, out);
}

Status read_traceability(Reader& r, const Json& value, Traceability& out) {
    return jr::read_record(r, value, kTraceability, out);
}

Status read_element(Reader& r, const Json& value, CanonicalElement& out) {
    return jr::read_record(r, value, kElement, out);
}

Status read_relationship(Reader& r, const Json& value, CanonicalRelationship& out) {
    return jr::read_record(r, value, kRelationship, out);
}

Status read_version(Reader& r, const Json& value, CanonicalVersion& out) {
    return jr::read_record(r, value, kVersion, out);
}

Status read_element_version(Reader& r, const Json& value, CanonicalElementVersion& out) {
    return jr::read_record(r, value, kElementVersion, out);
}

// Reads a JSON object whose member names are element ids and whose values are positions.
Status read_element_id_index(Reader& r, const Json& value, ElementIdIndex& out) {
    if (!value.is_object()) return r.invalid_type(value, "a map");
    // Clears any earlier content first. insert refuses ids already present, so without the reset,
    // a reused target would keep stale positions for ids that reappear.
    out = ElementIdIndex();
    // A parsed object holds each key once, so every insertion is new.
    for (const auto& [id, member] : value.get_ref<const Json::object_t&>()) {
        ElementRef ref;
        // Stops at the first member that is not a valid position, leaving out holding the members
        // read before it.
        if (Status s = read_element_ref(r, member, ref); !s.ok()) return s;
        out.insert(id, ref);
    }
    return {};
}

// These readers never write their target: any entry in one of these lists reaches not_readable and
// fails the whole read.
Status read_type_reference(Reader& r, const Json& value, ResolvedTypeReference&) {
    return not_readable(r, value, "struct ResolvedTypeReference");
}

Status read_function_contract(Reader& r, const Json& value, CanonicalFunctionContract&) {
    return not_readable(r, value, "struct CanonicalFunctionContract");
}

Status read_interface(Reader& r, const Json& value, CanonicalInterface&) {
    return not_readable(r, value, "struct CanonicalInterface");
}

Status read_package(Reader& r, const Json& value, CanonicalPackage&) {
    return not_readable(r, value, "struct CanonicalPackage");
}

Status read_deployment(Reader& r, const Json& value, CanonicalDeployment&) {
    return not_readable(r, value, "struct CanonicalDeployment");
}

Status read_type_definition(Reader& r, const Json& value, CanonicalTypeDefinition&) {
    return not_readable(r, value, "struct CanonicalTypeDefinition");
}

Status read_constant(Reader& r, const Json& value, CanonicalConstant&) {
    return not_readable(r, value, "struct CanonicalConstant");
}

Status read_configuration(Reader& r, const Json& value, CanonicalConfiguration&) {
    return not_readable(r, value, "struct CanonicalConfiguration");
}

Status read_requirement(Reader& r, const Json& value, CanonicalRequirement&) {
    return not_readable(r, value, "struct CanonicalRequirement");
}

Status read_constraint(Reader& r, const Json& value, CanonicalConstraint&) {
    return not_readable(r, value, "struct CanonicalConstraint");
}

Status read_test(Reader& r, const Json& value, CanonicalTest&) {
    return not_readable(r, value, "struct CanonicalTest");
}

Status read_requirement_coverage(Reader& r, const Json& value, CanonicalRequirementCoverage& out) {
    return jr::read_record(r, value, kCoverage, out);
}

Status read_dependency(Reader& r, const Json& value, CanonicalDependency& out) {
    return jr::read_record(r, value, kDependency, out);
}

Status read_dependency_node(Reader& r, const Json& value, CanonicalDependencyNode& out) {
    return jr::read_record(r, value, kDependencyNode, out);
}

Status read_dependency_graph(Reader& r, const Json& value, CanonicalDependencyGraph& out) {
    return jr::read_record(r, value, kDependencyGraph, out);
}

Status read_compilation_metadata(Reader& r, const Json& value, CompilationMetadata& out) {
    return jr::read_record(r, value, kCompilation, out);
}

Status read_model_document(Reader& r, const Json& value, CanonicalSystemModel& out) {
    return jr::read_record(r, value, kModel, out);
}

Status read_build(Reader& r, const Json& value, CanonicalBuild& out) { return jr::read_record(r, value, kBuild, out); }

// Each of the two entry points wraps its record reader in jr::read_value, which returns either the
// filled value or the failure.
Result<CanonicalSystemModel> model_document_from_json(const Json& value) {
    return jr::read_value<read_model_document>(value);
}

Result<CanonicalBuild> build_from_json(const Json& value) { return jr::read_value<read_build>(value); }

}  // namespace vf::model
