#include "cli/canonical_cli.hpp"

#include "builder/extract.hpp"
#include "cli/handlers.hpp"
#include "frontend/compile.hpp"
#include "model_build/builder.hpp"
#include "model_json/model_json.hpp"
#include "support/json.hpp"

namespace vf::cli {

Result<builder::SemanticDocument> load_semantic(const std::string& input, bool standalone) {
    auto text = read_input_file(input);
    if (!text) return std::move(text).error();
    auto document = standalone ? builder::extract_standalone(*text) : builder::extract_semantics(*text);
    if (!document) return std::move(document).error().context("failed to build semantic source AST: " + input);
    return document;
}

Status ensure_source_valid(const builder::SemanticDocument& document) {
    const auto result = validator::Validator::validate(document);
    if (result.is_valid()) return {};
    return Error(validator::to_json_text(result.diagnostics));
}

Result<model::CanonicalBuild> build_validated_model(const std::string& input, bool standalone) {
    auto text = read_input_file(input);
    if (!text) return std::move(text).error();
    auto compilation = frontend::compile(*text, standalone);
    if (!compilation.is_valid()) return Error(frontend::to_json_text(compilation.diagnostics));
    auto build = std::move(compilation).into_canonical();
    if (!build) return Error("validated frontend did not produce a Canonical System Model");
    return std::move(*build);
}

ValidationOutcome validate_document(const builder::SemanticDocument& document) {
    ValidationOutcome outcome{validator::Validator::validate(document), {}};
    if (outcome.source.is_valid()) {
        auto built = model::CanonicalModelBuilder{}.build(document);
        if (auto* failure = std::get_if<model::ModelBuildFailure>(&built)) {
            outcome.model.diagnostics = std::move(failure->diagnostics);
        } else {
            outcome.model.built = true;
        }
    }
    return outcome;
}

std::string validation_report_text(const ValidationOutcome& outcome) {
    const auto& source = outcome.source;
    std::string out;
    out += outcome.valid() ? "Validation successful" : "Validation failed";
    out += "\nSource errors: " + std::to_string(source.error_count());
    out += "\nSource warnings: " + std::to_string(source.warning_count());
    out += "\nModel errors: " + std::to_string(outcome.model.error_count());
    for (const auto& d : source.diagnostics) {
        out += '\n';
        out += validator::severity_text(d.severity);
        out += '[';
        out += validator::code_text(d.code);
        out += "] lines " + std::to_string(d.source.start_line) + '-' + std::to_string(d.source.end_line) + ": ";
        out += d.message;
    }
    for (const auto& d : outcome.model.diagnostics) {
        // The code as its JSON string without the quotation marks.
        const std::string code = model::diagnostic_code_json(d.code);
        out += "\nerror[";
        out += code.size() >= 2 ? code.substr(1, code.size() - 2) : "unknown";
        out += ']';
        if (d.element_id) out += " element '" + *d.element_id + "'";
        out += ": " + d.message;
    }
    return out;
}

std::string validation_report_json(const ValidationOutcome& outcome) {
    const auto& source = outcome.source;
    std::string out;
    JsonWriter w(out);
    w.begin_object();
    w.member("valid", outcome.valid());
    w.member("source_errors", source.error_count());
    w.member("source_warnings", source.warning_count());
    w.key("source_diagnostics").begin_array();
    for (const auto& d : source.diagnostics) validator::write_json(w, d);
    w.end_array();
    w.key("model_diagnostics").begin_array();
    for (const auto& d : outcome.model.diagnostics) model::write_json(w, d);
    w.end_array();
    w.end_object();
    return out;
}

Status run_validate(const std::string& input, bool json, const std::optional<std::string>& output, bool standalone) {
    auto document = load_semantic(input, standalone);
    if (!document) return std::move(document).error();
    const auto outcome = validate_document(*document);
    const auto report = json ? validation_report_json(outcome) : validation_report_text(outcome);
    if (auto written = write_output(output, report); !written) return written;
    if (!outcome.valid()) return Error("validation failed");
    return {};
}

}  // namespace vf::cli
