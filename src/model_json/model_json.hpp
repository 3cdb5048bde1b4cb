#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/diagnostic.hpp"
#include "model/model.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_pieces.hpp"

namespace vf::model_json {

// JSON writers of the model records, into the pretty streaming writer: members
// in field order, optional members omitted when absent and derived lists
// omitted when empty.

void write_json(JsonWriter& w, model::ElementKind kind);
void write_json(JsonWriter& w, model::RelationshipPredicate predicate);
void write_json(JsonWriter& w, model::PrimitiveType primitive);
void write_json(JsonWriter& w, model::ConstraintSeverity severity);
void write_json(JsonWriter& w, model::TestLevel level);
void write_json(JsonWriter& w, model::ElementRef ref);
void write_json(JsonWriter& w, const model::ModelProperty& property);
void write_json(JsonWriter& w, const model::Traceability& traceability);
void write_json(JsonWriter& w, const model::CanonicalElement& element);
void write_json(JsonWriter& w, const model::CanonicalRelationship& relationship);
void write_json(JsonWriter& w, const model::CanonicalVersion& version);
void write_json(JsonWriter& w, const model::CanonicalElementVersion& version);
void write_json(JsonWriter& w, const model::ResolvedTypeTarget& target);
void write_json(JsonWriter& w, const model::ResolvedTypeReference& reference);
void write_json(JsonWriter& w, model::InvocationMode mode);
void write_json(JsonWriter& w, model::ReceiverMode mode);
void write_json(JsonWriter& w, const model::FunctionErrorReference& error);
void write_json(JsonWriter& w, const model::CanonicalFunctionContract& contract);
void write_json(JsonWriter& w, const model::CanonicalInterface& interface);
void write_json(JsonWriter& w, const model::CanonicalPackage& package);
void write_json(JsonWriter& w, const model::CanonicalDeployment& deployment);
// Also the writer of a function's `CanonicalParameter`.
void write_json(JsonWriter& w, const model::CanonicalRecordField& field);
void write_json(JsonWriter& w, const model::CanonicalEnumVariant& variant);
void write_json(JsonWriter& w, const model::CanonicalTypeAlternative& alternative);
void write_json(JsonWriter& w, const model::CanonicalTypeDefinitionBody& body);
void write_json(JsonWriter& w, const model::CanonicalTypeDefinition& definition);
// A typed value: "kind", then "value" for every kind but null; nesting costs no stack.
void write_json(JsonWriter& w, const model::CanonicalValue& value);
void write_json(JsonWriter& w, const model::CanonicalConstant& constant);
void write_json(JsonWriter& w, const model::CanonicalConfigurationProperty& property);
void write_json(JsonWriter& w, const model::CanonicalConfiguration& configuration);
void write_json(JsonWriter& w, const model::CanonicalRequirement& requirement);
void write_json(JsonWriter& w, const model::CanonicalRequirementCoverage& coverage);
void write_json(JsonWriter& w, const model::CanonicalDependency& dependency);
void write_json(JsonWriter& w, const model::CanonicalDependencyNode& node);
void write_json(JsonWriter& w, const model::CanonicalDependencyGraph& graph);
void write_json(JsonWriter& w, const model::CanonicalConstraint& constraint);
void write_json(JsonWriter& w, const model::CanonicalTest& test);
void write_json(JsonWriter& w, const model::CompilationMetadata& metadata);
// The model document.
void write_json(JsonWriter& w, const model::CanonicalSystemModel& model);
// The build envelope: "model", "root_id", "compilation".
void write_json(JsonWriter& w, const model::CanonicalBuild& build);
void write_json(JsonWriter& w, model::ModelDiagnosticCode code);
void write_json(JsonWriter& w, const model::ModelDiagnostic& diagnostic);

// Whole documents as pretty JSON text, without a final line break.
std::string to_json_text(const model::CanonicalBuild& build);
std::string to_json_text(const model::CanonicalSystemModel& model);

// The same texts handed to `sink` in consecutive pieces of about `piece_size`
// bytes (cut between records), so a large model never needs its whole text in
// memory. Stops at the first failure of `sink` and returns it.
Status write_json_pieces(const model::CanonicalBuild& build, const TextSink& sink,
                         std::size_t piece_size = kJsonPieceSize);
Status write_json_pieces(const model::CanonicalSystemModel& model, const TextSink& sink,
                         std::size_t piece_size = kJsonPieceSize);

// A list of model diagnostics as a pretty JSON array.
std::string diagnostics_to_json(const std::vector<model::ModelDiagnostic>& diagnostics);

// The compact form of a code alone: the code as a JSON string, quotes included.
std::string diagnostic_code_json(model::ModelDiagnosticCode code);

}  // namespace vf::model_json
