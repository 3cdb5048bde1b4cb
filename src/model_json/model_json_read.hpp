#pragma once

#include "model/model.hpp"
#include "model/version.hpp"
#include "model/vocabulary.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_read.hpp"

namespace vf::model_json {

// JSON readers of the model records: the reverse of the writers in
// model_json.hpp. Each record reader is a field table read by json_read in the
// object form (members by key, unknown keys skipped) or the array form (values
// in field order). Readers take numbers as they stand: an element reference or
// a type-reference index is not checked against its list here (see
// check_references in reference_check.hpp).

using json_read::Reader;

// Unit enumerations: the exact spelling, or {"spelling": null}.
Status read_element_kind(Reader& r, const Json& value, model::ElementKind& out);
Status read_relationship_predicate(Reader& r, const Json& value, model::RelationshipPredicate& out);
// Also accepts {"spelling": {}}.
Status read_primitive_type(Reader& r, const Json& value, model::PrimitiveType& out);
Status read_invocation_mode(Reader& r, const Json& value, model::InvocationMode& out);
Status read_receiver_mode(Reader& r, const Json& value, model::ReceiverMode& out);
Status read_constraint_severity(Reader& r, const Json& value, model::ConstraintSeverity& out);
Status read_test_level(Reader& r, const Json& value, model::TestLevel& out);

// A machine-word unsigned integer ("usize" in errors).
Status read_element_ref(Reader& r, const Json& value, model::ElementRef& out);

Status read_model_property(Reader& r, const Json& value, model::ModelProperty& out);
Status read_traceability(Reader& r, const Json& value, model::Traceability& out);
Status read_element(Reader& r, const Json& value, model::CanonicalElement& out);
Status read_relationship(Reader& r, const Json& value, model::CanonicalRelationship& out);
Status read_version(Reader& r, const Json& value, model::CanonicalVersion& out);
Status read_element_version(Reader& r, const Json& value, model::CanonicalElementVersion& out);

// The id index: an object from element id to element reference ("a map").
Status read_element_id_index(Reader& r, const Json& value, model::ElementIdIndex& out);

// A type-reference index: a position in "type_references" ("usize" in errors).
Status read_type_reference_index(Reader& r, const Json& value, model::TypeReferenceIndex& out);

// Type information. The two unions are tagged by "kind", which may stand
// anywhere in the object; the array form is [kind, the variant's values...].
Status read_type_target(Reader& r, const Json& value, model::ResolvedTypeTarget& out);
Status read_record_field(Reader& r, const Json& value, model::CanonicalRecordField& out);
Status read_enum_variant(Reader& r, const Json& value, model::CanonicalEnumVariant& out);
Status read_type_alternative(Reader& r, const Json& value, model::CanonicalTypeAlternative& out);
Status read_type_definition_body(Reader& r, const Json& value, model::CanonicalTypeDefinitionBody& out);
// A typed value: {"kind": k, "value": content} with the two members in either
// order, or [k, content]. A value read with its content before its kind reads
// the values nested in that content by wider rules (a kind may be its number
// in the array form, and {"k": {}} a kind in the object form).
Status read_typed_value(Reader& r, const Json& value, model::CanonicalValue& out);

// Contracts, interfaces and configurations. A parameter reads like a record
// field, its errors naming "struct CanonicalParameter".
Status read_parameter(Reader& r, const Json& value, model::CanonicalParameter& out);
Status read_function_error(Reader& r, const Json& value, model::FunctionErrorReference& out);
Status read_configuration_property(Reader& r, const Json& value, model::CanonicalConfigurationProperty& out);

// One reader per entry of the derived collections.
Status read_type_reference(Reader& r, const Json& value, model::ResolvedTypeReference& out);
Status read_function_contract(Reader& r, const Json& value, model::CanonicalFunctionContract& out);
Status read_interface(Reader& r, const Json& value, model::CanonicalInterface& out);
Status read_package(Reader& r, const Json& value, model::CanonicalPackage& out);
Status read_deployment(Reader& r, const Json& value, model::CanonicalDeployment& out);
Status read_type_definition(Reader& r, const Json& value, model::CanonicalTypeDefinition& out);
Status read_constant(Reader& r, const Json& value, model::CanonicalConstant& out);
Status read_configuration(Reader& r, const Json& value, model::CanonicalConfiguration& out);
Status read_requirement(Reader& r, const Json& value, model::CanonicalRequirement& out);
Status read_requirement_coverage(Reader& r, const Json& value, model::CanonicalRequirementCoverage& out);
Status read_dependency(Reader& r, const Json& value, model::CanonicalDependency& out);
Status read_dependency_node(Reader& r, const Json& value, model::CanonicalDependencyNode& out);
Status read_dependency_graph(Reader& r, const Json& value, model::CanonicalDependencyGraph& out);
Status read_constraint(Reader& r, const Json& value, model::CanonicalConstraint& out);
Status read_test(Reader& r, const Json& value, model::CanonicalTest& out);

Status read_compilation_metadata(Reader& r, const Json& value, model::CompilationMetadata& out);

// The model document. Its "type" is read as any string; telling a model
// document from a build envelope is the caller's business.
Status read_model_document(Reader& r, const Json& value, model::CanonicalSystemModel& out);
// The build envelope: "model", "root_id", "compilation".
Status read_build(Reader& r, const Json& value, model::CanonicalBuild& out);

// Whole documents from a parsed tree; errors carry no text position.
Result<model::CanonicalSystemModel> model_document_from_json(const Json& value);
Result<model::CanonicalBuild> build_from_json(const Json& value);

}  // namespace vf::model_json
