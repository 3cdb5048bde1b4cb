#include "cli/cli_definition.hpp"

namespace vf::cli {

namespace {

ArgSpec positional(std::string id, std::string value_name, std::string help, bool required) {
    ArgSpec a;
    a.id = std::move(id);
    a.kind = ArgKind::Positional;
    a.value_name = std::move(value_name);
    a.help = std::move(help);
    a.required = required;
    return a;
}

ArgSpec option(std::string id, char short_name, std::string long_name, std::string value_name, std::string help) {
    ArgSpec a;
    a.id = std::move(id);
    a.kind = ArgKind::Option;
    a.short_name = short_name;
    a.long_name = std::move(long_name);
    a.value_name = std::move(value_name);
    a.help = std::move(help);
    return a;
}

ArgSpec choice(std::string id, std::string long_name, std::string value_name, std::string help,
               std::vector<std::string> values, std::string default_value, std::string long_help = {}) {
    ArgSpec a = option(std::move(id), 0, std::move(long_name), std::move(value_name), std::move(help));
    a.possible_values = std::move(values);
    a.default_value = std::move(default_value);
    a.long_help = std::move(long_help);
    return a;
}

ArgSpec list(std::string id, std::string long_name, std::string value_name, std::string help, std::string long_help) {
    ArgSpec a = option(std::move(id), 0, std::move(long_name), std::move(value_name), std::move(help));
    a.kind = ArgKind::List;
    a.long_help = std::move(long_help);
    return a;
}

ArgSpec flag(std::string id, std::string long_name, std::string help) {
    ArgSpec a;
    a.id = std::move(id);
    a.kind = ArgKind::Switch;
    a.long_name = std::move(long_name);
    a.help = std::move(help);
    return a;
}

CommandSpec command(std::string name, std::string about, std::vector<ArgSpec> args = {}) {
    CommandSpec c;
    c.name = std::move(name);
    c.about = std::move(about);
    c.args = std::move(args);
    return c;
}

CommandSpec group(std::string name, std::string about, std::vector<CommandSpec> subcommands) {
    CommandSpec c = command(std::move(name), std::move(about));
    c.subcommands = std::move(subcommands);
    c.requires_subcommand = true;
    return c;
}

CommandSpec hidden(CommandSpec c) {
    c.hidden = true;
    return c;
}

constexpr const char* kStandaloneHelp = "Treat the input as standalone semantic source";

CommandSpec canonical_command(std::string name, std::string about, std::string default_format,
                              std::string output_help) {
    return command(std::move(name), std::move(about),
                   {positional("input", "INPUT", "Input VFG file", true),
                    choice("format", "format", "FORMAT", "Output format", {"text", "json"}, std::move(default_format)),
                    option("output", 'o', "output", "OUTPUT", std::move(output_help)),
                    flag("standalone", "standalone", kStandaloneHelp)});
}

CommandSpec documentation_command(std::string name, std::string about, std::string output_help) {
    return command(std::move(name), std::move(about),
                   {positional("input", "INPUT", "Input VFG file or project directory", true),
                    option("sidecar", 0, "sidecar", "SIDECAR", "Optional SIDECAR YAML file (file mode only)"),
                    option("o", 'o', "o", "O", std::move(output_help)),
                    option("projection_json", 0, "projection-json", "PROJECTION_JSON",
                           "Optional Documentation Projection Model JSON output"),
                    option("base_json", 0, "base-json", "BASE_JSON", "Optional BASE Narrative AST JSON output"),
                    option("final_json", 0, "final-json", "FINAL_JSON", "Optional FINAL Narrative AST JSON output"),
                    flag("no_strict", "no-strict", "Disable strict SIDECAR merge checks")});
}

CommandSpec project_command() {
    CommandSpec graph = command(
        "graph", "Project the Canonical System Model into deterministic text and SVG graphs",
        {positional("input", "INPUT", "Input VFG file or Canonical System Model JSON", true),
         choice("format", "format", "FORMAT", "Graph output format; defaults to both text and SVG",
                {"text", "svg", "all"}, "all"),
         option("o", 'o', "o", "O", "Output text graph; defaults to <source>.graph.txt"),
         option("svg_output", 0, "svg-output", "SVG_OUTPUT", "Output SVG graph; defaults to <source>.graph.svg"),
         option("projection_json", 0, "projection-json", "PROJECTION_JSON", "Optional Graph Projection Model JSON output"),
         [] {
             ArgSpec a = option("recovery_json", 0, "recovery-json", "RECOVERY_JSON",
                                "Optional Rust recovery evidence used for graph hover provenance");
             a.long_help =
                 "When omitted for recovered.canonical_system_model.json, a sibling rust.recovery.json is used "
                 "automatically when present.";
             return a;
         }(),
         list("show", "show", "SHOW", "Show only these element kinds (comma-separated); defaults to all kinds",
              "Example: --show system,module,interface"),
         list("hide", "hide", "HIDE", "Hide these element kinds (comma-separated); applied after --show, so hide wins",
              "Example: --hide function,type,test"),
         list("relationships", "relationships", "RELATIONSHIPS",
              "Show only these relationship predicates (comma-separated); defaults to all predicates",
              "Example: --relationships contains,depends_on,provides"),
         list("hide_relationships", "hide-relationships", "HIDE_RELATIONSHIPS",
              "Hide these relationship predicates (comma-separated); applied after --relationships",
              "Example: --hide-relationships references,configures"),
         choice("aggregate_names", "aggregate-names", "AGGREGATE_NAMES",
                "Collapse repeated element names of the same kind into one visual node", {"on", "off"}, "off",
                "Aggregated nodes show their multiplicity, for example `tests \xC3\x97 7`. Canonical elements remain "
                "distinct; aggregation affects graph projection only."),
         choice("layout", "layout", "LAYOUT", "Select the deterministic SVG layout engine", {"hierarchy", "gravity"},
                "hierarchy",
                "`hierarchy` uses a compact contains-based grid; `gravity` applies deterministic semantic attraction "
                "and node repulsion without external tools."),
         choice("edges", "edges", "EDGES", "Render relationship edges in SVG output", {"auto", "on", "off"}, "auto",
                "`auto` hides edges for hierarchy and shows them for gravity."),
         choice("edge_labels", "edge-labels", "EDGE_LABELS", "Render relationship labels in SVG output", {"on", "off"},
                "on", "Use --edge-labels off for dense architecture views."),
         choice("source_links", "source-links", "SOURCE_LINKS",
                "Make recovery source paths clickable in SVG hover panels", {"none", "file", "vscode"}, "none",
                "`file` opens the source file; `vscode` jumps to the recovered start line/column."),
         flag("standalone", "standalone", kStandaloneHelp)});

    CommandSpec rust = command(
        "rust", "Project the Canonical System Model into deterministic Rust source",
        {positional("input", "INPUT", "Input VFG file or project directory; defaults to the current project manifest",
                    false),
         option("o", 'o', "o", "O",
                "Output Rust source file; when omitted for a VFG file, create a Rust projection crate named after the "
                "source"),
         option("projection_json", 0, "projection-json", "PROJECTION_JSON", "Optional Rust Projection Model JSON output"),
         flag("standalone", "standalone", kStandaloneHelp),
         flag("force", "force", "Legacy compatibility; Rust projection artifacts are regenerated automatically")});

    CommandSpec html = documentation_command(
        "html", "Project Narrative AST + Semantic Source AST into documentation HTML", "Output HTML file");
    html.aliases = {"doc"};
    html.aliases_visible = true;
    CommandSpec pdf = documentation_command(
        "pdf", "Project Narrative AST + Semantic Source AST into PDF-ready documentation HTML", "Output print HTML file");

    return group("project", "Run an explicit VFG projector", {graph, rust, html, pdf});
}

std::vector<ArgSpec> legacy_build_args(bool with_profile, std::string output_help) {
    std::vector<ArgSpec> args{positional("input", "INPUT", "Input TEXT file or project directory", true),
                              option("sidecar", 0, "sidecar", "SIDECAR", "Optional SIDECAR YAML file"),
                              option("o", 'o', "o", "O", std::move(output_help))};
    if (with_profile) {
        ArgSpec profile = option("profile", 0, "profile", "PROFILE", "Render profile: screen/html or pdf/print");
        profile.default_value = "screen";
        args.push_back(profile);
    }
    args.push_back(option("base_json", 0, "base-json", "BASE_JSON", "Optional BASE AST JSON output path"));
    args.push_back(option("final_json", 0, "final-json", "FINAL_JSON", "Optional FINAL AST JSON output path"));
    args.push_back(flag("no_strict", "no-strict", "Disable strict SIDECAR merge checks"));
    return args;
}

CommandSpec make_definition() {
    CommandSpec root;
    root.name = kProgramName;
    root.about = "VellumForge engineering tool";
    root.version = kVersion;
    root.has_version = true;
    root.requires_subcommand = true;

    ArgSpec template_option = choice("template", "template", "TEMPLATE", "Legacy starter project template option",
                                     {"specification", "rust"}, "");
    template_option.default_value.reset();
    template_option.hidden = true;
    root.subcommands.push_back(command(
        "init", "Create a new sample VellumForge project from embedded assets",
        {positional("template_or_path", "TEMPLATE_OR_PATH", "Target directory, or template name when followed by PATH",
                    true),
         positional("path", "PATH", "Target directory when a template is given positionally", false), template_option,
         option("source", 0, "source", "SOURCE", "Existing VFG source used to initialize the project"),
         flag("force", "force", "Overwrite existing files if needed")}));

    root.subcommands.push_back(canonical_command("validate", "Validate the Semantic Source AST and Canonical System Model",
                                                 "text",
                                                 "Optional output file; JSON defaults to <source>.validation.json when "
                                                 "omitted"));
    root.subcommands.push_back(canonical_command("analyze", "Analyze requirement coverage and dependency structure",
                                                 "json",
                                                 "Optional output file; JSON defaults to <source>.analysis.json when "
                                                 "omitted"));
    root.subcommands.push_back(canonical_command("model", "Build and emit the Canonical System Model", "json",
                                                 "Optional output file; JSON defaults to "
                                                 "<source>.canonical_system_model.json"));
    root.subcommands.push_back(project_command());
    root.subcommands.push_back(
        group("implement", "Create an adaptive implementation template from a target projection",
              {command("rust", "Create a Rust implementation template from the current Rust projection",
                       {positional("project", "PROJECT",
                                   "VellumForge project or Rust projection crate; defaults to the current directory",
                                   false),
                        flag("force", "force", "Recreate the implementation template even if it already exists")})}));
    root.subcommands.push_back(group(
        "recover", "Recover a Canonical System Model from an existing implementation",
        {command("rust",
                 "Recover structural architecture from a Cargo/Rust project or workspace without invoking the compiler",
                 {positional("project", "PROJECT", "Cargo project/workspace directory or Cargo.toml", true),
                  option("output", 'o', "output", "OUTPUT",
                         "Canonical System Model JSON output; defaults to <project>/recovered.canonical_system_model.json"),
                  option("recovery_json", 0, "recovery-json", "RECOVERY_JSON",
                         "Recovery evidence/facts JSON output; defaults to <project>/rust.recovery.json")})}));
    root.subcommands.push_back(command("lsp", "Run the VellumForge Language Server over standard input/output"));

    CommandSpec build = hidden(command("build", "Legacy compatibility: build HTML from VFG input",
                                       legacy_build_args(true, "Output HTML file")));
    build.long_about =
        "Legacy compatibility: build HTML from VFG input\n\n"
        "Two usage styles: 1) File mode: vellumforge-cli build input.vfg --sidecar SIDECAR/sidecar.yaml -o out.html\n\n"
        "2) Project directory mode: vellumforge-cli build ./MyProject\n\n"
        "In project mode the CLI expects: input.vfg SIDECAR/sidecar.yaml (optional)\n\n"
        "And writes: <project_name>.base_ast.json <project_name>.final_ast.json <project_name>.html";
    root.subcommands.push_back(build);

    CommandSpec build_pdf =
        hidden(command("build-pdf", "Legacy compatibility: build PDF-ready print HTML from a VellumForge project",
                       legacy_build_args(false, "Output print HTML file")));
    build_pdf.long_about =
        "Legacy compatibility: build PDF-ready print HTML from a VellumForge project\n\n"
        "This does not invoke Chromium yet. It writes PDF-ready HTML with the pdf/print profile.";
    root.subcommands.push_back(build_pdf);

    root.subcommands.push_back(command("parse", "Parse mixed VFG input into narrative and semantic AST JSON",
                                       {positional("input", "INPUT", "Input TEXT file", true),
                                        option("o", 'o', "o", "O", "Output JSON file; defaults to <source>.source_ast.json")}));
    root.subcommands.push_back(
        hidden(command("parse-narrative", "Legacy compatibility: parse only PWZ narrative regions into BASE AST JSON",
                       {positional("input", "INPUT", "", true),
                        option("o", 'o', "o", "O", "Output JSON file; defaults to <source>.narrative_ast.json")})));
    CommandSpec build_semantic =
        hidden(command("build-semantic", "Legacy compatibility: build the VFG semantic Source AST as JSON",
                       {positional("input", "INPUT", "", true),
                        option("o", 'o', "o", "O", "Output JSON file; defaults to <source>.semantic_ast.json"),
                        flag("standalone", "standalone",
                             "Treat the input as standalone semantic source (without two-space envelopes)")}));
    build_semantic.aliases = {"extract"};
    root.subcommands.push_back(build_semantic);
    return root;
}

}  // namespace

const CommandSpec& cli_definition() {
    static const CommandSpec definition = make_definition();
    return definition;
}

}  // namespace vf::cli
