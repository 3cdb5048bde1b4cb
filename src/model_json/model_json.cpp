/*
 * Serialises a canonical build, its system model and model diagnostics as JSON through a
 * JsonWriter, with one write_json overload per model type, each emitting its keys in a fixed
 * order. Nested values go back through these overloads, either directly or through the member and
 * list helpers, so adding a model type means adding its overload here. Absent optional data is
 * either left out or written as null, depending on which helper a field uses. The text entry
 * points wrap the build or model writer either into one string or into pieces passed to a sink.
 */
#include "model_json/model_json.hpp"

#include <string_view>

#include "model_json/model_json_detail.hpp"
#include "support/json_array.hpp"
#include "support/json_pieces.hpp"

namespace vf::model_json {

using model::CanonicalBuild;
using model::CanonicalSystemModel;

using detail::write_list;
using detail::write_list_if_any;
using detail::write_member;
using detail::write_member_if_any;

namespace {

// Unlike write_string_if_any, the key is always written and an absent value becomes JSON null, so
// a reader always finds all keys of the object.
void write_optional_string(JsonWriter& w, std::string_view key, const std::optional<std::string>& value) {
    w.key(key);
    if (value) {
        w.string(*value);
    } else {
        w.null();
    }
}

// A string under `key`, left out when absent.
void write_string_if_any(JsonWriter& w, std::string_view key, const std::optional<std::string>& value) {
    if (value) w.member(key, *value);
}

// The lists of the large records are record containers, where a piecewise
// writer cuts its text.

// A list of records under `key`, written even when empty.
template <class T>
void write_records(JsonWriter& w, std::string_view key, const std::vector<T>& list) {
    // The array is opened even for an empty list, giving "key": [] rather than leaving the key
    // out.
    w.key(key).begin_record_array();
    for (const auto& item : list) write_json(w, item);
    w.end_array();
}

// A list of records under `key`, left out when empty.
template <class T>
void write_records_if_any(JsonWriter& w, std::string_view key, const std::vector<T>& list) {
    // An empty list writes nothing at all, not even the key, so readers must treat a missing key
    // as an empty list.
    if (!list.empty()) write_records(w, key, list);
}

}  // namespace

void write_json(JsonWriter& w, model::ElementKind kind) { w.string(kind.as_str()); }
void write_json(JsonWriter& w, model::RelationshipPredicate predicate) { w.string(predicate.as_str()); }
void write_json(JsonWriter& w, model::PrimitiveType primitive) { w.string(primitive.as_str()); }
// A reference is written as its bare position number, not as the element's id; ids are written
// next to it by the records that need both.
void write_json(JsonWriter& w, model::ElementRef ref) { w.unsigned_integer(ref.index); }

void write_json(JsonWriter& w, const model::ModelProperty& property) {
    w.begin_object();
    w.member("name", property.name);
    // The property value is written as JSON content rather than quoted as a string, so objects and
    // arrays keep their structure.
    w.member_json("value", property.value);
    w.end_object();
}

void write_json(JsonWriter& w, const model::Traceability& traceability) {
    w.begin_object();
    write_member(w, "source", traceability.source);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalElement& element) {
    w.begin_object();
    write_member(w, "kind", element.kind);
    w.member("id", element.id);
    // The name key appears only when the element has one; there is no null form.
    if (element.name) w.member("name", *element.name);
    write_list_if_any(w, "properties", element.properties);
    write_member_if_any(w, "traceability", element.traceability);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalRelationship& relationship) {
    w.begin_object();
    w.member("id", relationship.id);
    write_member(w, "predicate", relationship.predicate);
    w.member("subject_id", relationship.subject_id);
    w.member("object_id", relationship.object_id);
    // The subject and object are written twice, as ids above and as element references here, so
    // readers can use either without a lookup.
    write_member(w, "subject", relationship.subject);
    write_member(w, "object", relationship.object);
    write_member_if_any(w, "traceability", relationship.traceability);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalVersion& version) {
    w.begin_object();
    w.member("major", version.major);
    w.member("minor", version.minor);
    w.member("patch", version.patch);
    if (version.prerelease) w.member("prerelease", *version.prerelease);
    if (version.build) w.member("build", *version.build);
    // The original text is always written, even when prerelease and build are absent.
    w.member("original", version.original);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalElementVersion& version) {
    w.begin_object();
    write_member(w, "element", version.element);
    w.member("element_id", version.element_id);
    write_member(w, "version", version.version);
    w.end_object();
}

void write_json(JsonWriter& w, model::ConstraintSeverity severity) { w.string(severity.as_str()); }
void write_json(JsonWriter& w, model::TestLevel level) { w.string(level.as_str()); }

void write_json(JsonWriter& w, const model::CanonicalPackage& package) {
    w.begin_object();
    write_member(w, "element", package.element);
    w.member("package_id", package.package_id);
    write_member_if_any(w, "version", package.version);
    write_list_if_any(w, "members", package.members);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalDeployment& deployment) {
    w.begin_object();
    write_member(w, "element", deployment.element);
    w.member("deployment_id", deployment.deployment_id);
    write_string_if_any(w, "environment", deployment.environment);
    write_string_if_any(w, "target", deployment.target);
    // Packages use write_list rather than write_list_if_any, so a deployment with no packages
    // still carries an empty "packages" array.
    write_list(w, "packages", deployment.packages);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalRequirement& requirement) {
    w.begin_object();
    write_member(w, "element", requirement.element);
    w.member("requirement_id", requirement.requirement_id);
    write_string_if_any(w, "statement", requirement.statement);
    write_string_if_any(w, "priority", requirement.priority);
    write_string_if_any(w, "category", requirement.category);
    write_string_if_any(w, "rationale", requirement.rationale);
    // Verification entries are plain strings, written inline as a string array and left out when
    // there are none.
    if (!requirement.verification.empty()) {
        w.key("verification").begin_array();
        for (const auto& entry : requirement.verification) w.string(entry);
        w.end_array();
    }
    write_list_if_any(w, "satisfied_by", requirement.satisfied_by);
    write_list_if_any(w, "verified_by", requirement.verified_by);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalConstraint& constraint) {
    w.begin_object();
    write_member(w, "element", constraint.element);
    w.member("constraint_id", constraint.constraint_id);
    write_string_if_any(w, "expression", constraint.expression);
    write_member_if_any(w, "severity", constraint.severity);
    write_list_if_any(w, "targets", constraint.targets);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalTest& test) {
    w.begin_object();
    write_member(w, "element", test.element);
    w.member("test_id", test.test_id);
    write_member_if_any(w, "level", test.level);
    write_list_if_any(w, "targets", test.targets);
    write_list_if_any(w, "verifies", test.verifies);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalRequirementCoverage& coverage) {
    w.begin_object();
    write_member(w, "requirement", coverage.requirement);
    w.member("requirement_id", coverage.requirement_id);
    // The three coverage flags are written unconditionally, so false values stay visible rather
    // than being omitted.
    w.member("satisfied", coverage.satisfied);
    w.member("verified", coverage.verified);
    w.member("covered", coverage.covered);
    write_list_if_any(w, "satisfiers", coverage.satisfiers);
    write_list_if_any(w, "verifying_tests", coverage.verifying_tests);
    write_list_if_any(w, "relevant_verifying_tests", coverage.relevant_verifying_tests);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalDependency& dependency) {
    w.begin_object();
    w.member("relationship_id", dependency.relationship_id);
    write_member(w, "subject", dependency.subject);
    w.member("subject_id", dependency.subject_id);
    write_member(w, "object", dependency.object);
    w.member("object_id", dependency.object_id);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalDependencyNode& node) {
    w.begin_object();
    write_member(w, "element", node.element);
    w.member("element_id", node.element_id);
    write_list_if_any(w, "outgoing", node.outgoing);
    write_list_if_any(w, "incoming", node.incoming);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalDependencyGraph& graph) {
    w.begin_object();
    // Each graph list is left out when empty, so a graph with no edges, nodes or unused modules
    // writes as an empty object.
    write_records_if_any(w, "edges", graph.edges);
    write_records_if_any(w, "nodes", graph.nodes);
    write_records_if_any(w, "unused_modules", graph.unused_modules);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CompilationMetadata& metadata) {
    w.begin_object();
    // All four metadata keys go through write_optional_string, so each one is present and null
    // when unknown.
    write_optional_string(w, "language", metadata.language);
    write_optional_string(w, "version", metadata.version);
    write_optional_string(w, "namespace", metadata.namespace_);
    write_optional_string(w, "declared_root", metadata.declared_root);
    w.end_object();
}

void write_json(JsonWriter& w, const CanonicalSystemModel& model) {
    w.begin_object();
    w.member("type", model.type);
    write_records(w, "elements", model.elements);
    // The id map is a record object, the keyed counterpart of the record arrays, so a piecewise
    // writer can also cut inside it.
    w.key("elements_by_id").begin_record_object();
    // Entries are taken from sorted(), so keys appear in the same order on every run regardless of
    // the map's internal order.
    for (const auto& [id, ref] : model.elements_by_id.sorted()) {
        w.key(id);
        // Each id maps to the element's position number, which indexes the "elements" array
        // written above.
        write_json(w, ref);
    }
    w.end_object();
    write_records_if_any(w, "versions", model.versions);
    write_records_if_any(w, "relationships", model.relationships);
    write_records_if_any(w, "type_references", model.type_references);
    write_records_if_any(w, "function_contracts", model.function_contracts);
    write_records_if_any(w, "interfaces", model.interfaces);
    write_records_if_any(w, "packages", model.packages);
    write_records_if_any(w, "deployments", model.deployments);
    write_records_if_any(w, "type_definitions", model.type_definitions);
    write_records_if_any(w, "constants", model.constants);
    write_records_if_any(w, "configurations", model.configurations);
    write_records_if_any(w, "requirements", model.requirements);
    write_records_if_any(w, "requirement_coverage", model.requirement_coverage);
    // Unlike the lists around it, the dependency graph key is always written, even when the graph
    // itself is empty.
    w.key("dependency_graph");
    write_json(w, model.dependency_graph);
    write_records_if_any(w, "constraints", model.constraints);
    write_records_if_any(w, "tests", model.tests);
    w.end_object();
}

// The envelope: the model document one level deeper, then the root and the metadata.
void write_json(JsonWriter& w, const CanonicalBuild& build) {
    w.begin_object();
    w.key("model");
    // The model is nested as an object under "model", one level deeper than when it is written on
    // its own.
    write_json(w, build.model);
    w.member("root_id", build.root_id);
    write_member(w, "compilation", build.compilation);
    w.end_object();
}

void write_json(JsonWriter& w, model::ModelDiagnosticCode code) { w.string(code.as_str()); }

void write_json(JsonWriter& w, const model::ModelDiagnostic& diagnostic) {
    w.begin_object();
    write_member(w, "code", diagnostic.code);
    w.member("message", diagnostic.message);
    // A diagnostic without an element has no element_id key; the source is likewise left out when
    // absent.
    if (diagnostic.element_id) w.member("element_id", *diagnostic.element_id);
    write_member_if_any(w, "source", diagnostic.source);
    w.end_object();
}

std::string to_json_text(const CanonicalBuild& build) {
    // The lambda captures by reference, so the build must stay alive until json_text returns.
    return json_text([&](JsonWriter& w) { write_json(w, build); });
}

std::string to_json_text(const CanonicalSystemModel& model) {
    return json_text([&](JsonWriter& w) { write_json(w, model); });
}

Status write_json_pieces(const CanonicalBuild& build, const TextSink& sink, std::size_t piece_size) {
    // The same writer as to_json_text, but its output goes to `sink` in pieces sized by
    // `piece_size`; the returned Status carries the outcome to the caller.
    return write_json_in_pieces(sink, piece_size, [&](JsonWriter& w) { write_json(w, build); });
}

Status write_json_pieces(const CanonicalSystemModel& model, const TextSink& sink, std::size_t piece_size) {
    return write_json_in_pieces(sink, piece_size, [&](JsonWriter& w) { write_json(w, model); });
}

std::string diagnostics_to_json(const std::vector<model::ModelDiagnostic>& diagnostics) {
    // Diagnostics are written as a pretty-printed JSON array, each item through the diagnostic
    // overload above.
    return to_pretty_json_array(diagnostics,
                                [](JsonWriter& w, const model::ModelDiagnostic& item) { write_json(w, item); });
}

std::string diagnostic_code_json(model::ModelDiagnosticCode code) {
    std::string out;
    // Only the code's text is appended, as a JSON string, with no surrounding object or key.
    append_json_string(out, code.as_str());
    return out;
}

}  // namespace vf::model_json
