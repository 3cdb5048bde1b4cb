#include "cli/canonical_cli.hpp"

#include "builder/extract.hpp"
#include "cli/handlers.hpp"
#include "frontend/compile.hpp"
#include "model/builder.hpp"
#include "model/model_json.hpp"
#include "support/json.hpp"
#include "support/json_pieces.hpp"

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

namespace {

// The JSON report; `between`, asked before each diagnostic, may hand the text
// written so far on, and its false stops the writing.
template <class Between>
void write_validation_report(JsonWriter& w, const ValidationOutcome& outcome, const Between& between) {
    const auto& source = outcome.source;
    w.begin_object();
    w.member("valid", outcome.valid());
    w.member("source_errors", source.error_count());
    w.member("source_warnings", source.warning_count());
    w.key("source_diagnostics").begin_array();
    for (const auto& d : source.diagnostics) {
        if (!between()) return;
        validator::write_json(w, d);
    }
    w.end_array();
    w.key("model_diagnostics").begin_array();
    for (const auto& d : outcome.model.diagnostics) {
        if (!between()) return;
        model::write_json(w, d);
    }
    w.end_array();
    w.end_object();
}

}  // namespace

std::string validation_report_json(const ValidationOutcome& outcome) {
    std::string out;
    JsonWriter w(out);
    write_validation_report(w, outcome, [] { return true; });
    return out;
}

Status write_validation_report_json(const ValidationOutcome& outcome, const TextSink& sink, std::size_t piece_size) {
    JsonPieces pieces(sink, piece_size);
    write_validation_report(pieces.writer(), outcome, [&pieces] { return pieces.flush_if_full(); });
    return pieces.finish();
}

Status run_validate(const std::string& input, bool json, const std::optional<std::string>& output, bool standalone) {
    auto document = load_semantic(input, standalone);
    if (!document) return std::move(document).error();
    const auto outcome = validate_document(*document);
    // The JSON report of a source with many findings is large: it goes out in pieces.
    auto written =
        json ? write_output_in_pieces(
                   output, [&outcome](const TextSink& sink) { return write_validation_report_json(outcome, sink); })
             : write_output(output, validation_report_text(outcome));
    if (!written) return written;
    if (!outcome.valid()) return Error("validation failed");
    return {};
}

}  // namespace vf::cli
