#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/semantic_document.hpp"
#include "support/diagnostics.hpp"
#include "support/json.hpp"

namespace vf::validator {

// The rules of the source validator; each is written as its code text.
enum class DiagnosticCode {
    V001,  // unknown declaration kind
    V002,  // declaration value of the wrong shape
    V003,  // missing, non-string or malformed identifier
    V004,  // repeated identifier
    V005,  // schema branch with two sections of one kind
    V006,  // property both mandatory and optional
    V007,  // schema entry or property without the required non-empty string
};

// The shared severity, also reachable as validator::Severity.
using ::vf::Severity;
using ::vf::severity_text;

// "VFG-V001" .. "VFG-V007".
std::string_view code_text(DiagnosticCode code);

// One problem found in a semantic document.
struct Diagnostic {
    DiagnosticCode code = DiagnosticCode::V001;
    Severity severity = Severity::Error;
    std::string message;
    SourceSpan source;
    std::optional<std::string> declaration_kind;
    std::optional<std::string> element_id;

    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// JSON form: "code", "severity", "message", "source", then "declaration_kind"
// and "element_id" only when present.
void write_json(JsonWriter& w, const Diagnostic& diagnostic);

// A list of diagnostics as a pretty JSON array.
std::string to_json_text(const std::vector<Diagnostic>& diagnostics);

}  // namespace vf::validator
