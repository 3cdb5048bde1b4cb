#include "cli/canonical_cli.hpp"

#include <cstddef>
#include <utility>

#include "cli/handlers.hpp"
#include "cli/memory_policy.hpp"
#include "cli/output_names.hpp"
#include "frontend/compile.hpp"
#include "model_json/model_json.hpp"
#include "support/heap.hpp"
#include "support/json.hpp"
#include "support/json_pieces.hpp"

namespace vf::cli {

Result<frontend::FrontendRun> load_source(const std::string& input, bool standalone) {
    auto text = read_input_file(input);
    if (!text) return std::move(text).error();
    // The model build lets the relationship bodies go first: they are kept
    // apart from the values that the model keeps. The arena is only for speed:
    // under an address-space limit it takes no more than a share of what is
    // left, and the bodies beyond it go to the heap.
    const std::size_t arena_bytes = memory_policy().relationship_arena_per_source_byte * text->size();
    auto document = frontend::extract(
        *text, standalone, {.relationship_arena_bytes = arena_bytes > 0 ? optional_reservation(arena_bytes) : 0});
    // The later stages read only the declarations: the text is let go before
    // the model grows.
    std::string().swap(*text);
    if (!document) return std::move(document).error().context("failed to build semantic source AST: " + input);
    auto run = frontend::run_frontend(std::move(document).value());
    // The document now lies taken apart between the model's records.
    return_pages_between_stages();
    return run;
}

Result<model::CanonicalBuild> require_valid_build(frontend::FrontendRun run) {
    if (!run.validation.is_valid()) return Error(validator::to_json_text(run.validation.diagnostics));
    if (auto* build = run.canonical()) return std::move(*build);
    return Error(model_json::diagnostics_to_json(run.model_diagnostics()));
}

Result<model::CanonicalBuild> build_validated_model(const std::string& input, bool standalone) {
    auto text = read_input_file(input);
    if (!text) return std::move(text).error();
    return build_validated_model_from_text(*text, standalone);
}

Result<model::CanonicalBuild> build_validated_model_from_text(std::string_view text, bool standalone) {
    auto compilation = frontend::compile(text, standalone);
    return_pages_between_stages();
    if (!compilation.is_valid()) return Error(frontend::to_json_text(compilation.diagnostics));
    auto build = std::move(compilation).into_canonical();
    if (!build) return Error("validated frontend did not produce a Canonical System Model");
    return std::move(*build);
}

Result<std::optional<std::string>> report_output(const CanonicalArgs& args, const std::string& kind) {
    if (args.output) return std::optional<std::string>(*args.output);
    if (args.format != OutputFormat::Json) return std::optional<std::string>();
    if (auto checked = check_default_output_source(args.input, "-o"); !checked) return std::move(checked).error();
    auto path = default_json_output(args.input, kind);
    if (!path) return std::move(path).error();
    return std::optional<std::string>(std::move(path).value());
}

bool validation_passed(const frontend::FrontendRun& run) {
    return run.validation.is_valid() && run.canonical() != nullptr;
}

std::string validation_report_text(const frontend::FrontendRun& run) {
    const auto& source = run.validation;
    const auto& model_diagnostics = run.model_diagnostics();
    std::string out;
    out += validation_passed(run) ? "Validation successful" : "Validation failed";
    out += "\nSource errors: " + std::to_string(source.error_count());
    out += "\nSource warnings: " + std::to_string(source.warning_count());
    out += "\nModel errors: " + std::to_string(model_diagnostics.size());
    for (const auto& d : source.diagnostics) {
        out += '\n';
        out += validator::severity_text(d.severity);
        out += '[';
        out += validator::code_text(d.code);
        out += "] lines " + std::to_string(d.source.start_line) + '-' + std::to_string(d.source.end_line) + ": ";
        out += d.message;
    }
    for (const auto& d : model_diagnostics) {
        out += "\nerror[";
        out += d.code.as_str();
        out += ']';
        if (d.element_id) out += " element '" + *d.element_id + "'";
        out += ": " + d.message;
    }
    return out;
}

namespace {

// The JSON report; its diagnostics are records, where a piecewise writer cuts its text.
void write_validation_report(JsonWriter& w, const frontend::FrontendRun& run) {
    const auto& source = run.validation;
    w.begin_object();
    w.member("valid", validation_passed(run));
    w.member("source_errors", source.error_count());
    w.member("source_warnings", source.warning_count());
    w.key("source_diagnostics").begin_record_array();
    for (const auto& d : source.diagnostics) validator::write_json(w, d);
    w.end_array();
    w.key("model_diagnostics").begin_record_array();
    for (const auto& d : run.model_diagnostics()) model_json::write_json(w, d);
    w.end_array();
    w.end_object();
}

}  // namespace

std::string validation_report_json(const frontend::FrontendRun& run) {
    return json_text([&](JsonWriter& w) { write_validation_report(w, run); });
}

Status write_validation_report_json(const frontend::FrontendRun& run, const TextSink& sink, std::size_t piece_size) {
    return write_json_in_pieces(sink, piece_size, [&](JsonWriter& w) { write_validation_report(w, run); });
}

Status run_validate(const CanonicalArgs& args) {
    auto output = report_output(args, "validation");
    if (!output) return std::move(output).error();
    auto run = load_source(args.input, args.standalone);
    if (!run) return std::move(run).error();
    // The JSON report of a source with many findings is large: it goes out in pieces.
    auto written = args.format == OutputFormat::Json
                       ? write_output_in_pieces(
                             *output, [&run](const TextSink& sink) { return write_validation_report_json(*run, sink); })
                       : write_output(*output, validation_report_text(*run));
    const bool passed = validation_passed(*run);
    leave_to_exit(*run);  // the command ends here: no teardown of the model
    if (!written) return written;
    if (!passed) return Error("validation failed");
    return {};
}

}  // namespace vf::cli
