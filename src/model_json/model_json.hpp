#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/diagnostic.hpp"
#include "model/model.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_pieces.hpp"

namespace vf::model {

// JSON writers of the model records, into the pretty streaming writer: members
// in field order, optional members omitted when absent and derived lists
// omitted when empty.

void write_json(JsonWriter& w, ElementKind kind);
void write_json(JsonWriter& w, RelationshipPredicate predicate);
void write_json(JsonWriter& w, PrimitiveType primitive);
void write_json(JsonWriter& w, ConstraintSeverity severity);
void write_json(JsonWriter& w, TestLevel level);
void write_json(JsonWriter& w, ElementRef ref);
void write_json(JsonWriter& w, const ModelProperty& property);
void write_json(JsonWriter& w, const Traceability& traceability);
void write_json(JsonWriter& w, const CanonicalElement& element);
void write_json(JsonWriter& w, const CanonicalRelationship& relationship);
void write_json(JsonWriter& w, const CanonicalVersion& version);
void write_json(JsonWriter& w, const CanonicalElementVersion& version);
void write_json(JsonWriter& w, const ResolvedTypeTarget& target);
void write_json(JsonWriter& w, const ResolvedTypeReference& reference);
void write_json(JsonWriter& w, InvocationMode mode);
void write_json(JsonWriter& w, ReceiverMode mode);
void write_json(JsonWriter& w, const FunctionErrorReference& error);
void write_json(JsonWriter& w, const CanonicalFunctionContract& contract);
void write_json(JsonWriter& w, const CanonicalInterface& interface);
void write_json(JsonWriter& w, const CanonicalPackage& package);
void write_json(JsonWriter& w, const CanonicalDeployment& deployment);
// Also the writer of a function's `CanonicalParameter`.
void write_json(JsonWriter& w, const CanonicalRecordField& field);
void write_json(JsonWriter& w, const CanonicalEnumVariant& variant);
void write_json(JsonWriter& w, const CanonicalTypeAlternative& alternative);
void write_json(JsonWriter& w, const CanonicalTypeDefinitionBody& body);
void write_json(JsonWriter& w, const CanonicalTypeDefinition& definition);
// A typed value: "kind", then "value" for every kind but null; nesting costs no stack.
void write_json(JsonWriter& w, const CanonicalValue& value);
void write_json(JsonWriter& w, const CanonicalConstant& constant);
void write_json(JsonWriter& w, const CanonicalConfigurationProperty& property);
void write_json(JsonWriter& w, const CanonicalConfiguration& configuration);
void write_json(JsonWriter& w, const CanonicalRequirement& requirement);
void write_json(JsonWriter& w, const CanonicalRequirementCoverage& coverage);
void write_json(JsonWriter& w, const CanonicalDependency& dependency);
void write_json(JsonWriter& w, const CanonicalDependencyNode& node);
void write_json(JsonWriter& w, const CanonicalDependencyGraph& graph);
void write_json(JsonWriter& w, const CanonicalConstraint& constraint);
void write_json(JsonWriter& w, const CanonicalTest& test);
void write_json(JsonWriter& w, const CompilationMetadata& metadata);
// The model document.
void write_json(JsonWriter& w, const CanonicalSystemModel& model);
// The build envelope: "model", "root_id", "compilation".
void write_json(JsonWriter& w, const CanonicalBuild& build);
void write_json(JsonWriter& w, ModelDiagnosticCode code);
void write_json(JsonWriter& w, const ModelDiagnostic& diagnostic);

// Whole documents as pretty JSON text, without a final line break.
std::string to_json_text(const CanonicalBuild& build);
std::string to_json_text(const CanonicalSystemModel& model);

// The same texts handed to `sink` in consecutive pieces of about `piece_size`
// bytes (cut between records), so a large model never needs its whole text in
// memory. Stops at the first failure of `sink` and returns it.
Status write_json_pieces(const CanonicalBuild& build, const TextSink& sink,
                         std::size_t piece_size = std::size_t{1} << 20);
Status write_json_pieces(const CanonicalSystemModel& model, const TextSink& sink,
                         std::size_t piece_size = std::size_t{1} << 20);

// A list of model diagnostics as a pretty JSON array.
std::string diagnostics_to_json(const std::vector<ModelDiagnostic>& diagnostics);

// The compact form of a code alone: the code as a JSON string, quotes included.
std::string diagnostic_code_json(ModelDiagnosticCode code);

}  // namespace vf::model
