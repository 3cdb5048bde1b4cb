#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "extraction/extract.hpp"
#include "extraction/semantic_document.hpp"
#include "model_build/builder.hpp"
#include "support/error.hpp"
#include "validator/validator.hpp"

namespace vf::frontend {

// What the front end made of one source: the outcome of each stage that ran.
// The stages run in order, each only when the one before it let the source
// through: extraction of the semantic document, validation of its declarations,
// and the model build when the validator found no error. Nothing is formatted
// here; each caller reports the stages its own way.
struct FrontendRun {
    // The semantic document, or the extraction error (then no other stage ran).
    // After a model build its declarations are spent: their values moved into the model.
    Result<extraction::SemanticDocument> document;
    // The validator's diagnostics in the order found; empty when extraction failed.
    validator::ValidationResult validation;
    // The model builder's outcome, absent when the builder did not run.
    std::optional<model_build::ModelBuildResult> build;

    // The built model, when the builder succeeded.
    const model::CanonicalBuild* canonical() const;
    model::CanonicalBuild* canonical();
    // The diagnostics of a failed build; empty when the builder succeeded or did not run.
    const std::vector<model::ModelDiagnostic>& model_diagnostics() const;
};

// The semantic document of a source text, standalone or mixed.
Result<extraction::SemanticDocument> extract(std::string_view text, bool standalone,
                                             const extraction::ExtractOptions& options = {});

// Runs every stage over a source text, standalone or mixed.
FrontendRun run_frontend(std::string_view text, bool standalone);

// Runs the stages after extraction over a document at hand.
FrontendRun run_frontend(extraction::SemanticDocument document);

}  // namespace vf::frontend
