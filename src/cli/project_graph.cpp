#include "cli/project_graph.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "cli/canonical_cli.hpp"
#include "cli/handlers.hpp"
#include "cli/memory_policy.hpp"
#include "cli/output_names.hpp"
#include "graph/projector.hpp"
#include "graph/provenance.hpp"
#include "graph/svg_graph.hpp"
#include "graph/svg_text.hpp"
#include "graph/text_graph.hpp"
#include "model_json/model_json_text.hpp"
#include "recovery/report.hpp"
#include "support/file_io.hpp"
#include "support/json_parse.hpp"
#include "support/json_pieces.hpp"

namespace vf::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecoveredModelName = "recovered.canonical_system_model.json";
constexpr std::string_view kRecoveryReportName = "rust.recovery.json";

// The last component of a path as written: trailing separators and "."
// components are passed over; empty for an empty path, a root, or "..".
std::string_view file_name(std::string_view path) {
    for (;;) {
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
            path.remove_suffix(2);
            continue;
        }
        break;
    }
    if (path.empty() || path == "/" || path == ".") return {};
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name == ".." ? std::string_view() : name;
}

// The text after the last dot of the file name, when the name has a dot that
// is not its first character.
std::optional<std::string_view> extension(std::string_view path) {
    const std::string_view name = file_name(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

// The directory part of a path as written ("" when it has none).
std::string parent_of(const std::string& path) { return fs::path(path).parent_path().string(); }

// The model of a valid VFG source text.
Result<model::CanonicalSystemModel> compiled_model(std::string_view text, bool standalone) {
    auto build = build_validated_model_from_text(text, standalone);
    if (!build) return std::move(build).error();
    return std::move(build->model);
}

// An input through a pipe, a character device or a descriptor of the process
// (`<(cat m.json)`, `/dev/stdin`): its name was not chosen by the user, so it
// tells neither what the text is nor where the files it speaks of lie.
bool names_no_file_of_its_own(const std::string& path) {
    return is_stream_file(path) || inspect_named_file(path).descriptor;
}

// JSON text: a model document or a build envelope is read as such; any other
// JSON is compiled as a VFG source from the same text. Text that is not JSON
// fails, unless `vfg_unless_json` asks for it to be compiled as a VFG source.
Result<model::CanonicalSystemModel> model_from_json_text(const std::string& text, const std::string& input,
                                                         bool standalone, bool vfg_unless_json) {
    auto read = model_json::read_model_json_text(text);
    if (auto* failure = std::get_if<model_json::ModelJsonTextError>(&read)) {
        if (failure->stage == model_json::ModelJsonTextError::Stage::parse) {
            if (vfg_unless_json) return compiled_model(text, standalone);
            return std::move(failure->error).context("failed to parse graph input JSON: " + input);
        }
        // Which reader failed: the text parsed, so its top-level tag tells.
        bool model_document = false;
        if (auto tree = parse_json(text, JsonParseOptions{model_json::kMaxModelJsonDepth}); tree && tree->is_object()) {
            const auto type = tree->find("type");
            model_document = type != tree->end() && type->is_string() &&
                             type->get_ref<const std::string&>() == model::CanonicalSystemModel::kType;
        }
        return std::move(failure->error)
            .context((model_document ? "failed to deserialize Canonical System Model JSON: "
                                     : "failed to deserialize Canonical Build JSON: ") +
                     input);
    }
    auto& loaded = std::get<model_json::ModelJsonText>(read);
    if (loaded.form == model_json::ModelJsonText::Form::other) return compiled_model(text, standalone);
    return std::move(loaded.build.model);
}

Result<model::CanonicalSystemModel> load_graph_input_model(const std::string& input, bool standalone) {
    if (extension(input) == std::optional<std::string_view>("json")) {
        prepare_heap_for_file(input, memory_policy().heap_per_json_byte);
        auto text = read_text_file(input, FileKinds::RegularOrStream);
        if (!text) return std::move(text).error().context("failed to read graph input: " + input);
        return model_from_json_text(*text, input, standalone, false);
    }
    // A name that tells nothing: the text itself is judged, once read. A JSON
    // object is drawn as the model it holds; anything else is a VFG source.
    if (names_no_file_of_its_own(input)) {
        auto text = read_input_file(input);
        if (!text) return std::move(text).error();
        const auto first = text->find_first_not_of(" \t\r\n");
        if (first != std::string::npos && (*text)[first] == '{')
            return model_from_json_text(*text, input, standalone, true);
        return compiled_model(*text, standalone);
    }
    auto build = build_validated_model(input, standalone);
    if (!build) return std::move(build).error();
    return std::move(build->model);
}

graph::GraphProjectionOptions projection_options(const GraphArgs& args) {
    graph::GraphProjectionOptions options;
    options.show_kinds.insert(args.show.begin(), args.show.end());
    options.hide_kinds.insert(args.hide.begin(), args.hide.end());
    options.show_relationships.insert(args.relationships.begin(), args.relationships.end());
    options.hide_relationships.insert(args.hide_relationships.begin(), args.hide_relationships.end());
    options.aggregate_names = args.aggregate_names == GraphAggregation::On;
    return options;
}

// The recovery report to use: the one named, else a "rust.recovery.json" that
// lies beside a recovered model.
std::optional<std::string> recovery_report_path(const GraphArgs& args) {
    if (args.recovery_json) return *args.recovery_json;
    if (file_name(args.input) != kRecoveredModelName) return std::nullopt;
    const std::string parent = parent_of(args.input);
    std::string sibling =
        parent.empty() ? std::string(kRecoveryReportName) : (fs::path(parent) / kRecoveryReportName).string();
    std::error_code ignored;
    if (!fs::is_regular_file(sibling, ignored)) return std::nullopt;
    return sibling;
}

// Attaches the report's facts as node provenance; returns the source root, the
// report's directory as an absolute canonical path.
Result<std::optional<std::string>> attach_graph_recovery_provenance(const GraphArgs& args,
                                                                    graph::GraphProjectionModel& projection) {
    const auto path = recovery_report_path(args);
    if (!path) return std::optional<std::string>();
    // A report the user named may come through a pipe; the one found beside
    // the model is read only as a regular file.
    auto text = read_text_file(*path, args.recovery_json ? FileKinds::RegularOrStream : FileKinds::Regular);
    if (!text) return std::move(text).error().context("failed to read Rust recovery evidence: " + *path);
    auto report = recovery::read_recovery_report(*text);
    if (!report) return std::move(report).error().context("failed to parse Rust recovery evidence: " + *path);
    graph::attach_recovery_provenance(projection, *report);

    // A report named by a descriptor (`<(cat r.json)`, /dev/stdin) has no
    // directory of its own: its evidence lies under the working directory, as
    // a piped source's does. A FIFO keeps the directory it lies in.
    std::string parent = inspect_named_file(*path).descriptor ? std::string() : parent_of(*path);
    if (parent.empty()) parent = ".";
    std::error_code error;
    const fs::path root = fs::canonical(parent, error);
    if (error) {
        return Error(error.message()).context("failed to resolve Rust recovery source root: " + *path);
    }
    return std::optional<std::string>(root.string());
}

graph::SvgRenderOptions svg_render_options(const GraphArgs& args, const std::optional<std::string>& source_root) {
    graph::SvgRenderOptions options;
    if (source_root) options.source_root = graph::lossy_utf8(*source_root);
    options.layout = args.layout == GraphLayout::Gravity ? graph::SvgLayout::Gravity : graph::SvgLayout::Hierarchy;
    options.edge_labels = args.edge_labels == GraphEdgeLabels::On;
    switch (args.edges) {
        case GraphEdges::Auto:
            options.edges = graph::SvgEdges::Auto;
            break;
        case GraphEdges::On:
            options.edges = graph::SvgEdges::On;
            break;
        case GraphEdges::Off:
            options.edges = graph::SvgEdges::Off;
            break;
    }
    switch (args.source_links) {
        case GraphSourceLinks::None:
            options.source_links = graph::SvgSourceLinks::None;
            break;
        case GraphSourceLinks::File:
            options.source_links = graph::SvgSourceLinks::File;
            break;
        case GraphSourceLinks::Vscode:
            options.source_links = graph::SvgSourceLinks::Vscode;
            break;
    }
    return options;
}

}  // namespace

Status run_project_graph(const GraphArgs& args) {
    // Both defaults are derived first: a bad input path fails even with -o.
    auto text_default = default_text_output(args.input, "graph");
    if (!text_default) return std::move(text_default).error();
    auto svg_default = default_named_output(args.input, "graph.svg");
    if (!svg_default) return std::move(svg_default).error();
    const std::string text_output = args.o ? *args.o : *text_default;
    const std::string svg_output = args.svg_output ? *args.svg_output : *svg_default;
    const bool text = args.format == GraphFormat::Text || args.format == GraphFormat::All;
    const bool svg = args.format == GraphFormat::Svg || args.format == GraphFormat::All;
    if (text && !args.o) {
        if (auto checked = check_default_output_source(args.input, "-o"); !checked) return checked;
    }
    if (svg && !args.svg_output) {
        if (auto checked = check_default_output_source(args.input, "--svg-output"); !checked) return checked;
    }

    // Everything is read before the first write.
    auto model = load_graph_input_model(args.input, args.standalone);
    if (!model) return std::move(model).error();
    auto projection = graph::GraphProjector::project_with_options(*model, projection_options(args));
    *model = model::CanonicalSystemModel{};
    auto source_root = attach_graph_recovery_provenance(args, projection);
    if (!source_root) return std::move(source_root).error();

    if (args.projection_json) {
        const std::string& path = *args.projection_json;
        if (auto made = ensure_parent_directory(path); !made) return made;
        auto written = write_file_in_pieces(
            path, [&projection](const TextSink& sink) { return graph::write_json_pieces(projection, sink); });
        if (!written) return std::move(written).error().context("failed to write Graph Projection Model JSON: " + path);
    }
    if (text) {
        if (auto made = ensure_parent_directory(text_output); !made) return made;
        auto written = write_file_in_pieces(
            text_output, [&projection](const TextSink& sink) { return graph::render_text_pieces(projection, sink); });
        if (!written) return std::move(written).error().context("failed to write text graph: " + text_output);
    }
    if (svg) {
        const graph::SvgRenderOptions options = svg_render_options(args, *source_root);
        if (auto made = ensure_parent_directory(svg_output); !made) return made;
        auto written = write_file_in_pieces(svg_output, [&projection, &options](const TextSink& sink) {
            return graph::render_svg_pieces(projection, options, sink);
        });
        if (!written) return std::move(written).error().context("failed to write SVG graph: " + svg_output);
    }
    return {};
}

}  // namespace vf::cli
