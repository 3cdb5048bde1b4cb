#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "builder/semantic_document.hpp"
#include "model/diagnostics.hpp"
#include "model/model.hpp"
#include "support/error.hpp"
#include "support/json_pieces.hpp"
#include "validator/validator.hpp"

namespace vf::cli {

// Reads a source file and extracts its semantic document, mixed or standalone.
// Fails with "failed to read input file: {}" or "failed to build semantic source AST: {}".
Result<builder::SemanticDocument> load_semantic(const std::string& input, bool standalone);

// Succeeds when the validator finds no error in the document; otherwise fails
// with the whole list of validator diagnostics (errors and warnings) as a
// pretty JSON array.
Status ensure_source_valid(const builder::SemanticDocument& document);

// Reads a source file and compiles it (extraction, validation, model build).
// Fails with "failed to read input file: {}", with the whole list of frontend
// diagnostics (warnings included) as a pretty JSON array when the compilation
// is not valid, or with "validated frontend did not produce a Canonical System
// Model". Warnings of a valid compilation are not reported.
Result<model::CanonicalBuild> build_validated_model(const std::string& input, bool standalone);

// The model half of a validation. The model is built only for a source without
// validator errors; a built model contributes no diagnostics, a failed build its
// model diagnostics.
struct ModelHalf {
    bool built = false;
    std::vector<model::ModelDiagnostic> diagnostics;
    std::size_t error_count() const { return diagnostics.size(); }
};

// The findings of `validate` for one document.
struct ValidationOutcome {
    validator::ValidationResult source;
    ModelHalf model;

    // No validator error and a built model.
    bool valid() const { return source.is_valid() && model.built; }
};

// Validates the document and, when the validator finds no error, builds the model.
ValidationOutcome validate_document(const builder::SemanticDocument& document);

// The text report: summary lines, then one line per source and per model diagnostic.
std::string validation_report_text(const ValidationOutcome& outcome);
// The JSON report (`ValidationReport`) as pretty JSON.
std::string validation_report_json(const ValidationOutcome& outcome);
// The same text handed to `sink` in pieces of about `piece_size` bytes; stops
// at the first failure of `sink` and returns it.
Status write_validation_report_json(const ValidationOutcome& outcome, const TextSink& sink,
                                    std::size_t piece_size = std::size_t{1} << 20);

}  // namespace vf::cli
