#include "cli/cli_reader.hpp"

#include <utility>

namespace vf::cli {

namespace {

// Value texts of the enumerations, in declaration order.
template <class E>
struct EnumTexts;

#define VF_ENUM_TEXTS(E, ...)                                                  \
    template <>                                                                \
    struct EnumTexts<E> {                                                      \
        static constexpr std::pair<const char*, E> values[] = {__VA_ARGS__};   \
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

class Reader {
public:
    explicit Reader(const Matches& m) : m_(m) {}

    std::optional<std::string> optional_text(const std::string& id) { return m_.one(id); }

    std::string text(const std::string& id) {
        auto value = m_.one(id);
        if (!value) return fail(id), std::string();
        return *value;
    }

    bool boolean(const std::string& id) {
        auto value = m_.one(id);
        if (!value) return fail(id), false;
        return *value == "true";
    }

    std::vector<std::string> texts(const std::string& id) {
        const auto* values = m_.get(id);
        return values ? *values : std::vector<std::string>{};
    }

    template <class E>
    std::optional<E> optional_enum(const std::string& id) {
        auto value = m_.one(id);
        if (!value) return std::nullopt;
        for (const auto& [name, e] : EnumTexts<E>::values) {
            if (*value == name) return e;
        }
        fail(id);
        return std::nullopt;
    }

    template <class E>
    E enumeration(const std::string& id) {
        auto value = optional_enum<E>(id);
        if (!value) return fail(id), E{};
        return *value;
    }

    const std::optional<std::string>& missing() const { return missing_; }

private:
    void fail(const std::string& id) {
        if (!missing_) missing_ = id;
    }

    const Matches& m_;
    std::optional<std::string> missing_;
};

template <class T>
T canonical(Reader& r) {
    T args;
    args.input = r.text("input");
    args.format = r.enumeration<OutputFormat>("format");
    args.output = r.optional_text("output");
    args.standalone = r.boolean("standalone");
    return args;
}

template <class T>
T documentation(Reader& r) {
    T args;
    args.input = r.text("input");
    args.sidecar = r.optional_text("sidecar");
    args.o = r.optional_text("o");
    args.projection_json = r.optional_text("projection_json");
    args.base_json = r.optional_text("base_json");
    args.final_json = r.optional_text("final_json");
    args.no_strict = r.boolean("no_strict");
    return args;
}

Result<ProjectorCommands> read_project(Reader& r, const std::string& name) {
    if (name == "graph") {
        ProjectGraph g;
        g.input = r.text("input");
        g.format = r.enumeration<GraphFormat>("format");
        g.o = r.optional_text("o");
        g.svg_output = r.optional_text("svg_output");
        g.projection_json = r.optional_text("projection_json");
        g.recovery_json = r.optional_text("recovery_json");
        g.show = r.texts("show");
        g.hide = r.texts("hide");
        g.relationships = r.texts("relationships");
        g.hide_relationships = r.texts("hide_relationships");
        g.aggregate_names = r.enumeration<GraphAggregation>("aggregate_names");
        g.layout = r.enumeration<GraphLayout>("layout");
        g.edges = r.enumeration<GraphEdges>("edges");
        g.edge_labels = r.enumeration<GraphEdgeLabels>("edge_labels");
        g.source_links = r.enumeration<GraphSourceLinks>("source_links");
        g.standalone = r.boolean("standalone");
        return ProjectorCommands{std::move(g)};
    }
    if (name == "rust") {
        ProjectRust p;
        p.input = r.optional_text("input");
        p.o = r.optional_text("o");
        p.projection_json = r.optional_text("projection_json");
        p.standalone = r.boolean("standalone");
        p.force = r.boolean("force");
        return ProjectorCommands{std::move(p)};
    }
    if (name == "html") return ProjectorCommands{documentation<ProjectHtml>(r)};
    if (name == "pdf") return ProjectorCommands{documentation<ProjectPdf>(r)};
    return Error("the subcommand '" + name + "' wasn't recognized");
}

Result<Commands> read_command(Reader& r, const std::vector<std::string>& path) {
    if (path.empty()) return Error("a subcommand is required but one was not provided");
    const std::string& name = path[0];
    const std::string sub = path.size() > 1 ? path[1] : std::string();

    if (name == "init") {
        Init args;
        args.template_or_path = r.text("template_or_path");
        args.path = r.optional_text("path");
        args.template_ = r.optional_enum<InitTemplate>("template");
        args.source = r.optional_text("source");
        args.force = r.boolean("force");
        return Commands{std::move(args)};
    }
    if (name == "validate") return Commands{canonical<Validate>(r)};
    if (name == "analyze") return Commands{canonical<Analyze>(r)};
    if (name == "model") return Commands{canonical<Model>(r)};
    if (name == "project") {
        if (sub.empty()) return Error("a subcommand is required but one was not provided");
        auto project = read_project(r, sub);
        if (!project) return std::move(project).error();
        return Commands{Project{std::move(project).value()}};
    }
    if (name == "implement") {
        if (sub != "rust") return Error(sub.empty() ? "a subcommand is required but one was not provided"
                                                    : "the subcommand '" + sub + "' wasn't recognized");
        ImplementRust args;
        args.project = r.optional_text("project");
        args.force = r.boolean("force");
        return Commands{Implement{std::move(args)}};
    }
    if (name == "recover") {
        if (sub != "rust") return Error(sub.empty() ? "a subcommand is required but one was not provided"
                                                    : "the subcommand '" + sub + "' wasn't recognized");
        RecoverRust args;
        args.project = r.text("project");
        args.output = r.optional_text("output");
        args.recovery_json = r.optional_text("recovery_json");
        return Commands{Recover{std::move(args)}};
    }
    if (name == "lsp") return Commands{Lsp{}};
    if (name == "build") {
        Build args;
        args.input = r.text("input");
        args.sidecar = r.optional_text("sidecar");
        args.o = r.optional_text("o");
        args.profile = r.text("profile");
        args.base_json = r.optional_text("base_json");
        args.final_json = r.optional_text("final_json");
        args.no_strict = r.boolean("no_strict");
        return Commands{std::move(args)};
    }
    if (name == "build-pdf") {
        BuildPdf args;
        args.input = r.text("input");
        args.sidecar = r.optional_text("sidecar");
        args.o = r.optional_text("o");
        args.base_json = r.optional_text("base_json");
        args.final_json = r.optional_text("final_json");
        args.no_strict = r.boolean("no_strict");
        return Commands{std::move(args)};
    }
    if (name == "parse" || name == "parse-narrative") {
        ParseArgs args;
        args.input = r.text("input");
        args.o = r.optional_text("o");
        if (name == "parse") return Commands{Parse{std::move(args)}};
        return Commands{ParseNarrative{std::move(args)}};
    }
    if (name == "build-semantic") {
        BuildSemantic args;
        args.input = r.text("input");
        args.o = r.optional_text("o");
        args.standalone = r.boolean("standalone");
        return Commands{std::move(args)};
    }
    return Error("the subcommand '" + name + "' wasn't recognized");
}

}  // namespace

Result<Cli> read_cli(const Matches& matches) {
    Reader reader(matches);
    auto command = read_command(reader, matches.command_path);
    if (!command) return std::move(command).error();
    if (reader.missing()) return Error("the following required argument was not provided: " + *reader.missing());
    return Cli{std::move(command).value()};
}

}  // namespace vf::cli
