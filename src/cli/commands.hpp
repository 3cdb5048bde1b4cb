#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vf::cli {

// The options record of each command: the values of its arguments, filled by the
// command-line definition (cli_definition.cpp), which binds every argument to
// one member. Text fields hold the argument exactly as typed, optional fields
// are absent when the option was not given, switches are booleans.

enum class OutputFormat { Text, Json };
enum class InitTemplate { Specification, Rust };

enum class GraphFormat { Text, Svg, All };
enum class GraphLayout { Hierarchy, Gravity };
enum class GraphEdges { Auto, On, Off };
enum class GraphEdgeLabels { On, Off };
enum class GraphAggregation { On, Off };
enum class GraphSourceLinks { None, File, Vscode };

// The value texts of an enumeration, in the order help lists them.
template <class E>
struct EnumTexts;

#define VF_ENUM_TEXTS(E, ...)                                                \
    template <>                                                              \
    struct EnumTexts<E> {                                                    \
        static constexpr std::pair<const char*, E> values[] = {__VA_ARGS__}; \
    }

VF_ENUM_TEXTS(OutputFormat, {"text", OutputFormat::Text}, {"json", OutputFormat::Json});
VF_ENUM_TEXTS(InitTemplate, {"specification", InitTemplate::Specification}, {"rust", InitTemplate::Rust});
VF_ENUM_TEXTS(GraphFormat, {"text", GraphFormat::Text}, {"svg", GraphFormat::Svg}, {"all", GraphFormat::All});
VF_ENUM_TEXTS(GraphLayout, {"hierarchy", GraphLayout::Hierarchy}, {"gravity", GraphLayout::Gravity});
VF_ENUM_TEXTS(GraphEdges, {"auto", GraphEdges::Auto}, {"on", GraphEdges::On}, {"off", GraphEdges::Off});
VF_ENUM_TEXTS(GraphEdgeLabels, {"on", GraphEdgeLabels::On}, {"off", GraphEdgeLabels::Off});
VF_ENUM_TEXTS(GraphAggregation, {"on", GraphAggregation::On}, {"off", GraphAggregation::Off});
VF_ENUM_TEXTS(GraphSourceLinks, {"none", GraphSourceLinks::None}, {"file", GraphSourceLinks::File},
              {"vscode", GraphSourceLinks::Vscode});

#undef VF_ENUM_TEXTS

// init.
struct InitArgs {
    std::string template_or_path;
    std::optional<std::string> path;
    std::optional<InitTemplate> template_;
    std::optional<std::string> source;
    bool force = false;
};

// validate, analyze and model share their arguments.
struct CanonicalArgs {
    std::string input;
    OutputFormat format = OutputFormat::Text;
    std::optional<std::string> output;
    bool standalone = false;
};

// project graph.
struct GraphArgs {
    std::string input;
    GraphFormat format = GraphFormat::All;
    std::optional<std::string> o;
    std::optional<std::string> svg_output;
    std::optional<std::string> projection_json;
    std::optional<std::string> recovery_json;
    std::vector<std::string> show;
    std::vector<std::string> hide;
    std::vector<std::string> relationships;
    std::vector<std::string> hide_relationships;
    GraphAggregation aggregate_names = GraphAggregation::Off;
    GraphLayout layout = GraphLayout::Hierarchy;
    GraphEdges edges = GraphEdges::Auto;
    GraphEdgeLabels edge_labels = GraphEdgeLabels::On;
    GraphSourceLinks source_links = GraphSourceLinks::None;
    bool standalone = false;
};

// project rust.
struct RustArgs {
    std::optional<std::string> input;
    std::optional<std::string> o;
    std::optional<std::string> projection_json;
    bool standalone = false;
    bool force = false;
};

// project html (also project doc) and project pdf.
struct DocumentationArgs {
    std::string input;
    std::optional<std::string> sidecar;
    std::optional<std::string> o;
    std::optional<std::string> projection_json;
    std::optional<std::string> base_json;
    std::optional<std::string> final_json;
    bool no_strict = false;
};

// implement rust.
struct ImplementRust {
    std::optional<std::string> project;
    bool force = false;
};

// recover rust.
struct RecoverRust {
    std::string project;
    std::optional<std::string> output;
    std::optional<std::string> recovery_json;
};

// lsp.
struct LspArgs {};

// build (hidden).
struct BuildArgs {
    std::string input;
    std::optional<std::string> sidecar;
    std::optional<std::string> o;
    std::string profile = "screen";
    std::optional<std::string> base_json;
    std::optional<std::string> final_json;
    bool no_strict = false;
};

// build-pdf (hidden).
struct BuildPdfArgs {
    std::string input;
    std::optional<std::string> sidecar;
    std::optional<std::string> o;
    std::optional<std::string> base_json;
    std::optional<std::string> final_json;
    bool no_strict = false;
};

// parse and parse-narrative (hidden).
struct ParseArgs {
    std::string input;
    std::optional<std::string> o;
};

// build-semantic (hidden, also extract).
struct BuildSemanticArgs {
    std::string input;
    std::optional<std::string> o;
    bool standalone = false;
};

}  // namespace vf::cli
