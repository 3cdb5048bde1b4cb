#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vf::cli {

enum class OutputFormat { Text, Json };
enum class InitTemplate { Specification, Rust };

enum class GraphFormat { Text, Svg, All };
enum class GraphLayout { Hierarchy, Gravity };
enum class GraphEdges { Auto, On, Off };
enum class GraphEdgeLabels { On, Off };
enum class GraphAggregation { On, Off };
enum class GraphSourceLinks { None, File, Vscode };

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

struct RustArgs {
    std::optional<std::string> input;
    std::optional<std::string> o;
    std::optional<std::string> projection_json;
    bool standalone = false;
    bool force = false;
};

// project html / project doc / project pdf.
struct DocumentationArgs {
    std::string input;
    std::optional<std::string> sidecar;
    std::optional<std::string> o;
    std::optional<std::string> projection_json;
    std::optional<std::string> base_json;
    std::optional<std::string> final_json;
    bool no_strict = false;
};

struct ProjectGraph : GraphArgs {};
struct ProjectRust : RustArgs {};
struct ProjectHtml : DocumentationArgs {};
struct ProjectPdf : DocumentationArgs {};
using ProjectorCommands = std::variant<ProjectGraph, ProjectRust, ProjectHtml, ProjectPdf>;

struct ImplementRust {
    std::optional<std::string> project;
    bool force = false;
};
using ImplementationCommands = std::variant<ImplementRust>;

struct RecoverRust {
    std::string project;
    std::optional<std::string> output;
    std::optional<std::string> recovery_json;
};
using RecoveryCommands = std::variant<RecoverRust>;

struct BuildArgs {
    std::string input;
    std::optional<std::string> sidecar;
    std::optional<std::string> o;
    std::string profile = "screen";
    std::optional<std::string> base_json;
    std::optional<std::string> final_json;
    bool no_strict = false;
};

struct BuildPdfArgs {
    std::string input;
    std::optional<std::string> sidecar;
    std::optional<std::string> o;
    std::optional<std::string> base_json;
    std::optional<std::string> final_json;
    bool no_strict = false;
};

// parse and parse-narrative.
struct ParseArgs {
    std::string input;
    std::optional<std::string> o;
};

struct BuildSemanticArgs {
    std::string input;
    std::optional<std::string> o;
    bool standalone = false;
};

struct Init : InitArgs {};
struct Validate : CanonicalArgs {};
struct Analyze : CanonicalArgs {};
struct Model : CanonicalArgs {};
struct Project {
    ProjectorCommands command;
};
struct Implement {
    ImplementationCommands command;
};
struct Recover {
    RecoveryCommands command;
};
struct Lsp {};
struct Build : BuildArgs {};
struct BuildPdf : BuildPdfArgs {};
struct Parse : ParseArgs {};
struct ParseNarrative : ParseArgs {};
struct BuildSemantic : BuildSemanticArgs {};

using Commands = std::variant<Init, Validate, Analyze, Model, Project, Implement, Recover, Lsp, Build, BuildPdf, Parse,
                              ParseNarrative, BuildSemantic>;

struct Cli {
    Commands command;
};

}  // namespace vf::cli
