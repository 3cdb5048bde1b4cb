/*
 * Gives each DiagnosticCode its "VFG-V00n" text and writes one Diagnostic as a JSON object through
 * JsonWriter. The array form of a list of diagnostics is left to to_pretty_json_array.
 */
#include "validator/diagnostic.hpp"

#include "support/json_array.hpp"

namespace vf::validator {

std::string_view code_text(DiagnosticCode code) {
    switch (code) {
        case DiagnosticCode::V001:
            return "VFG-V001";
        case DiagnosticCode::V002:
            return "VFG-V002";
        case DiagnosticCode::V003:
            return "VFG-V003";
        case DiagnosticCode::V004:
            return "VFG-V004";
        case DiagnosticCode::V005:
            return "VFG-V005";
        case DiagnosticCode::V006:
            return "VFG-V006";
        case DiagnosticCode::V007:
            return "VFG-V007";
    }
    // Reached only for a value outside the seven enumerators, such as an integer cast to
    // DiagnosticCode.
    return "unknown";
}

// The two optional members are left out when empty rather than written as null.
void write_json(JsonWriter& w, const Diagnostic& diagnostic) {
    w.begin_object();
    w.member("code", code_text(diagnostic.code));
    w.member("severity", severity_text(diagnostic.severity));
    w.member("message", diagnostic.message);
    w.key("source");
    write_json(w, diagnostic.source);
    if (diagnostic.declaration_kind) w.member("declaration_kind", *diagnostic.declaration_kind);
    if (diagnostic.element_id) w.member("element_id", *diagnostic.element_id);
    w.end_object();
}

std::string to_json_text(const std::vector<Diagnostic>& diagnostics) { return to_pretty_json_array(diagnostics); }

}  // namespace vf::validator
