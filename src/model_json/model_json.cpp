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

// The writers of the large records take `between`, asked before each record of
// their lists: it may hand the text written so far on, and its false stops the
// writing (the text is abandoned then). Each returns false when stopped.

// A list under `key`, written even when empty.
template <class T, class Between>
bool write_list_between(JsonWriter& w, std::string_view key, const std::vector<T>& list, const Between& between) {
    w.key(key).begin_array();
    for (const auto& item : list) {
        if (!between()) return false;
        write_json(w, item);
    }
    w.end_array();
    return true;
}

// A list under `key`, left out when empty.
template <class T, class Between>
bool write_list_if_any_between(JsonWriter& w, std::string_view key, const std::vector<T>& list,
                               const Between& between) {
    return list.empty() || write_list_between(w, key, list, between);
}

template <class Between>
bool write_dependency_graph(JsonWriter& w, const model::CanonicalDependencyGraph& graph, const Between& between) {
    w.begin_object();
    const bool written = write_list_if_any_between(w, "edges", graph.edges, between) &&
                         write_list_if_any_between(w, "nodes", graph.nodes, between) &&
                         write_list_if_any_between(w, "unused_modules", graph.unused_modules, between);
    if (!written) return false;
    w.end_object();
    return true;
}

template <class Between>
bool write_model(JsonWriter& w, const CanonicalSystemModel& model, const Between& between) {
    w.begin_object();
    w.member("type", model.type);
    if (!write_list_between(w, "elements", model.elements, between)) return false;
    w.key("elements_by_id").begin_object();
    for (const auto& [id, ref] : model.elements_by_id.sorted()) {
        if (!between()) return false;
        w.key(id);
        write_json(w, ref);
    }
    w.end_object();
    const bool written = write_list_if_any_between(w, "versions", model.versions, between) &&
                         write_list_if_any_between(w, "relationships", model.relationships, between) &&
                         write_list_if_any_between(w, "type_references", model.type_references, between) &&
                         write_list_if_any_between(w, "function_contracts", model.function_contracts, between) &&
                         write_list_if_any_between(w, "interfaces", model.interfaces, between) &&
                         write_list_if_any_between(w, "packages", model.packages, between) &&
                         write_list_if_any_between(w, "deployments", model.deployments, between) &&
                         write_list_if_any_between(w, "type_definitions", model.type_definitions, between) &&
                         write_list_if_any_between(w, "constants", model.constants, between) &&
                         write_list_if_any_between(w, "configurations", model.configurations, between) &&
                         write_list_if_any_between(w, "requirements", model.requirements, between) &&
                         write_list_if_any_between(w, "requirement_coverage", model.requirement_coverage, between);
    if (!written) return false;
    w.key("dependency_graph");
    if (!write_dependency_graph(w, model.dependency_graph, between)) return false;
    if (!write_list_if_any_between(w, "constraints", model.constraints, between) ||
        !write_list_if_any_between(w, "tests", model.tests, between)) {
        return false;
    }
    w.end_object();
    return true;
}

// The envelope: the model document one level deeper, then the root and the metadata.
template <class Between>
bool write_build(JsonWriter& w, const CanonicalBuild& build, const Between& between) {
    w.begin_object();
    w.key("model");
    if (!write_model(w, build.model, between)) return false;
    w.member("root_id", build.root_id);
    write_member(w, "compilation", build.compilation);
    w.end_object();
    return true;
}

}  // namespace

void write_json(JsonWriter& w, model::ElementKind kind) { w.string(kind.as_str()); }
void write_json(JsonWriter& w, model::RelationshipPredicate predicate) { w.string(predicate.as_str()); }
void write_json(JsonWriter& w, model::PrimitiveType primitive) { w.string(primitive.as_str()); }
void write_json(JsonWriter& w, model::ElementRef ref) { w.unsigned_integer(ref.index); }

void write_json(JsonWriter& w, const model::ModelProperty& property) {
    w.begin_object();
    w.member("name", property.name);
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
    write_dependency_graph(w, graph, [] { return true; });
}

void write_json(JsonWriter& w, const model::CompilationMetadata& metadata) {
    w.begin_object();
    write_optional_string(w, "language", metadata.language);
    write_optional_string(w, "version", metadata.version);
    write_optional_string(w, "namespace", metadata.namespace_);
    write_optional_string(w, "declared_root", metadata.declared_root);
    w.end_object();
}

void write_json(JsonWriter& w, const CanonicalSystemModel& model) {
    write_model(w, model, [] { return true; });
}

void write_json(JsonWriter& w, const CanonicalBuild& build) {
    write_build(w, build, [] { return true; });
}

void write_json(JsonWriter& w, model::ModelDiagnosticCode code) { w.string(code.as_str()); }

void write_json(JsonWriter& w, const model::ModelDiagnostic& diagnostic) {
    w.begin_object();
    write_member(w, "code", diagnostic.code);
    w.member("message", diagnostic.message);
    if (diagnostic.element_id) w.member("element_id", *diagnostic.element_id);
    write_member_if_any(w, "source", diagnostic.source);
    w.end_object();
}

std::string to_json_text(const CanonicalBuild& build) {
    std::string out;
    JsonWriter w(out);
    write_json(w, build);
    return out;
}

std::string to_json_text(const CanonicalSystemModel& model) {
    std::string out;
    JsonWriter w(out);
    write_json(w, model);
    return out;
}

Status write_json_pieces(const CanonicalBuild& build, const TextSink& sink, std::size_t piece_size) {
    JsonPieces pieces(sink, piece_size);
    write_build(pieces.writer(), build, [&pieces] { return pieces.flush_if_full(); });
    return pieces.finish();
}

Status write_json_pieces(const CanonicalSystemModel& model, const TextSink& sink, std::size_t piece_size) {
    JsonPieces pieces(sink, piece_size);
    write_model(pieces.writer(), model, [&pieces] { return pieces.flush_if_full(); });
    return pieces.finish();
}

std::string diagnostics_to_json(const std::vector<model::ModelDiagnostic>& diagnostics) {
    return to_pretty_json_array(diagnostics,
                                [](JsonWriter& w, const model::ModelDiagnostic& item) { write_json(w, item); });
}

std::string diagnostic_code_json(model::ModelDiagnosticCode code) {
    std::string out;
    append_json_string(out, code.as_str());
    return out;
}

}  // namespace vf::model_json
