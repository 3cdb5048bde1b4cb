/*
 * Turns front-end diagnostics into JSON. Each stage maps to a fixed text. write_json writes one
 * diagnostic as an object that can hold a source span. to_json_text hands a whole list to the
 * shared pretty-array writer.
 */
#include "frontend/diagnostic.hpp"

#include "support/json_array.hpp"

namespace vf::frontend {

std::string_view stage_text(FrontendStage stage) {
    switch (stage) {
        case FrontendStage::Parse:
            return "parse";
        case FrontendStage::SourceValidation:
            return "source_validation";
        case FrontendStage::CanonicalModel:
            return "canonical_model";
    }
    // Reached only when the stage holds a value outside the three enumerators; it then falls back
    // to the parse text, so the function always returns one of the three names.
    return "parse";
}

void write_json(JsonWriter& w, const FrontendDiagnostic& diagnostic) {
    w.begin_object();
    w.member("code", diagnostic.code);
    w.member("severity", severity_text(diagnostic.severity));
    w.member("stage", stage_text(diagnostic.stage));
    w.member("message", diagnostic.message);
    if (diagnostic.source) {
        w.key("source");
        write_json(w, *diagnostic.source);
    }
    w.end_object();
}

std::string to_json_text(const std::vector<FrontendDiagnostic>& diagnostics) {
    return to_pretty_json_array(diagnostics);
}

}  // namespace vf::frontend
