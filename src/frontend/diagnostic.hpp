#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/semantic_document.hpp"
#include "support/diagnostics.hpp"
#include "support/json.hpp"

namespace vf::frontend {

// The stage that found a diagnostic.
enum class FrontendStage {
    Parse,             // semantic extraction
    SourceValidation,  // the source validator
    CanonicalModel,    // the model builder
};

// The shared severity.
using FrontendSeverity = Severity;

// "parse", "source_validation" or "canonical_model".
std::string_view stage_text(FrontendStage stage);

// The source lines of a diagnostic, 1-based and inclusive.
using FrontendSpan = SourceSpan;

// One diagnostic of the compile pipeline.
struct FrontendDiagnostic {
    // "VFG-PARSE", a validator code or a model code.
    std::string code;
    FrontendSeverity severity = FrontendSeverity::Error;
    FrontendStage stage = FrontendStage::Parse;
    std::string message;
    std::optional<FrontendSpan> source;

    friend bool operator==(const FrontendDiagnostic&, const FrontendDiagnostic&) = default;
};

// JSON form: "code", "severity", "stage", "message", then "source" only when present.
void write_json(JsonWriter& w, const FrontendDiagnostic& diagnostic);

// A list of diagnostics as a pretty JSON array.
std::string to_json_text(const std::vector<FrontendDiagnostic>& diagnostics);

}  // namespace vf::frontend
