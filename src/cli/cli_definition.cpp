/*
 * Builds the program's whole command tree once, as a CommandSpec table that parsing, help, usage
 * and error texts all read from. Each builder function returns one command or group. It ties the
 * command's texts and arguments to the fields of its options record and to its run_* handler.
 * make_definition puts them in help order under the root, and cli_definition keeps the single
 * finished tree for the rest of the program. Several builders take name, about and handler as
 * parameters, so that commands with the same arguments, such as validate, analyze and model, share
 * one argument list.
 */
#include "cli/cli_definition.hpp"

#include "cli/command_binding.hpp"
#include "cli/documentation.hpp"
#include "cli/handlers.hpp"
#include "cli/implement_rust.hpp"
#include "cli/init_command.hpp"
#include "cli/lsp_command.hpp"
#include "cli/project_graph.hpp"
#include "cli/project_rust.hpp"
#include "cli/recover_rust.hpp"

namespace vf::cli {

// The command tree in help order. Each command is registered here once: its
// texts, its arguments bound to the members of its options record
// (cli/commands.hpp), and its handler.

namespace {

// Shared by validate, analyze, model, project graph and project rust so their --standalone help
// reads the same; build-semantic uses its own longer wording.
constexpr const char* kStandaloneHelp = "Treat the input as standalone semantic source";

// Both positionals are optional slots filled in table order. `init DIR` fills only
// template_or_path, while `init TEMPLATE DIR` fills both, which is how the help texts tell a
// template from a path.
CommandSpec init_command() {
    return command<InitArgs>(
        "init", "Create a new sample VellumForge project from embedded assets", run_init,
        {positional(&InitArgs::template_or_path, "TEMPLATE_OR_PATH",
                    "Target directory, or template name when followed by PATH"),
         positional(&InitArgs::path, "PATH", "Target directory when a template is given positionally"),
         hidden(choice(&InitArgs::template_, "template", "Legacy starter project template option")),
         option(&InitArgs::source, "source", "Existing VFG source used to initialize the project"),
         flag(&InitArgs::force, "force", "Overwrite existing files if needed")});
}

// The three commands differ only in name, about, handler, the --format default and the -o help.
// The default matters for output: report_output sends JSON without -o to `<source>.<kind>.json`
// but text without -o to standard output. So a bare `validate x.vfg` (Text) prints, while a bare
// `analyze x.vfg` (Json) writes a file.
CommandSpec canonical_command(std::string name, std::string about, Handler<CanonicalArgs> handler,
                              OutputFormat default_format, std::string output_help) {
    // Argument order here is the order help and usage show; INPUT is the only positional, so the
    // first bare word fills it.
    return command(std::move(name), std::move(about), handler,
                   {positional(&CanonicalArgs::input, "INPUT", "Input VFG file"),
                    choice(&CanonicalArgs::format, "format", "Output format", default_format),
                    option(&CanonicalArgs::output, 'o', "output", std::move(output_help)),
                    flag(&CanonicalArgs::standalone, "standalone", kStandaloneHelp)});
}

// The --show/--hide and --relationships/--hide-relationships lists are repeatable and
// comma-separated, so `--show system --show module,interface` collects three kinds. The hide lists
// are applied after the show lists, as their help states. The long help strings of the choices
// document their values for --help only.
CommandSpec graph_command() {
    return command(
        "graph", "Project the Canonical System Model into deterministic text and SVG graphs", run_project_graph,
        {positional(&GraphArgs::input, "INPUT", "Input VFG file or Canonical System Model JSON"),
         choice(&GraphArgs::format, "format", "Graph output format; defaults to both text and SVG", GraphFormat::All),
         option(&GraphArgs::o, 'o', "o", "Output text graph; defaults to <source>.graph.txt"),
         option(&GraphArgs::svg_output, "svg-output", "Output SVG graph; defaults to <source>.graph.svg"),
         option(&GraphArgs::projection_json, "projection-json", "Optional Graph Projection Model JSON output"),
         option(&GraphArgs::recovery_json, "recovery-json",
                "Optional Rust recovery evidence used for graph hover provenance",
                "When omitted for recovered.canonical_system_model.json, a sibling rust.recovery.json is used "
                "automatically when present."),
         list(&GraphArgs::show, "show", "Show only these element kinds (comma-separated); defaults to all kinds",
              "Example: --show system,module,interface"),
         list(&GraphArgs::hide, "hide",
              "Hide these element kinds (comma-separated); applied after --show, so hide wins",
              "Example: --hide function,type,test"),
         list(&GraphArgs::relationships, "relationships",
              "Show only these relationship predicates (comma-separated); defaults to all predicates",
              "Example: --relationships contains,depends_on,provides"),
         list(&GraphArgs::hide_relationships, "hide-relationships",
              "Hide these relationship predicates (comma-separated); applied after --relationships",
              "Example: --hide-relationships references,configures"),
         choice(&GraphArgs::aggregate_names, "aggregate-names",
                "Collapse repeated element names of the same kind into one visual node", GraphAggregation::Off,
                "Aggregated nodes show their multiplicity, for example `tests \xC3\x97 7`. Canonical elements remain "
                "distinct; aggregation affects graph projection only."),
         choice(&GraphArgs::layout, "layout", "Select the deterministic SVG layout engine", GraphLayout::Hierarchy,
                "`hierarchy` uses a compact contains-based grid; `gravity` applies deterministic semantic attraction "
                "and node repulsion without external tools."),
         choice(&GraphArgs::edges, "edges", "Render relationship edges in SVG output", GraphEdges::Auto,
                "`auto` hides edges for hierarchy and shows them for gravity."),
         choice(&GraphArgs::edge_labels, "edge-labels", "Render relationship labels in SVG output", GraphEdgeLabels::On,
                "Use --edge-labels off for dense architecture views."),
         choice(&GraphArgs::source_links, "source-links", "Make recovery source paths clickable in SVG hover panels",
                GraphSourceLinks::None,
                "`file` opens the source file; `vscode` jumps to the recovered start line/column."),
         flag(&GraphArgs::standalone, "standalone", kStandaloneHelp)});
}

// INPUT may be left out, and the help then points to the current project manifest. --force is
// still accepted, although its help says the artifacts are regenerated regardless.
CommandSpec rust_command() {
    return command<RustArgs>(
        "rust", "Project the Canonical System Model into deterministic Rust source", run_project_rust,
        {positional(&RustArgs::input, "INPUT",
                    "Input VFG file or project directory; defaults to the current project manifest"),
         option(&RustArgs::o, 'o', "o",
                "Output Rust source file; when omitted for a VFG file, create a Rust projection crate named after the "
                "source"),
         option(&RustArgs::projection_json, "projection-json", "Optional Rust Projection Model JSON output"),
         flag(&RustArgs::standalone, "standalone", kStandaloneHelp),
         flag(&RustArgs::force, "force",
              "Legacy compatibility; Rust projection artifacts are regenerated automatically")});
}

// project html and project pdf get the same argument list; only the name, about, handler and the
// -o help differ, so an argument added here appears in both.
CommandSpec documentation_command(std::string name, std::string about, Handler<DocumentationArgs> handler,
                                  std::string output_help) {
    return command(std::move(name), std::move(about), handler,
                   {positional(&DocumentationArgs::input, "INPUT", "Input VFG file or project directory"),
                    option(&DocumentationArgs::sidecar, "sidecar", "Optional SIDECAR YAML file (file mode only)"),
                    option(&DocumentationArgs::o, 'o', "o", std::move(output_help)),
                    option(&DocumentationArgs::projection_json, "projection-json",
                           "Optional Documentation Projection Model JSON output"),
                    option(&DocumentationArgs::base_json, "base-json", "Optional BASE Narrative AST JSON output"),
                    option(&DocumentationArgs::final_json, "final-json", "Optional FINAL Narrative AST JSON output"),
                    flag(&DocumentationArgs::no_strict, "no-strict", "Disable strict SIDECAR merge checks")});
}

CommandSpec project_command() {
    CommandSpec html =
        documentation_command("html", "Project Narrative AST + Semantic Source AST into documentation HTML",
                              run_project_html, "Output HTML file");
    // The alias lets `project doc x.vfg` select html, while Matches.command_path still records the
    // canonical names {"project", "html"}. Setting aliases_visible lets help list the alias.
    html.aliases = {"doc"};
    html.aliases_visible = true;
    CommandSpec pdf =
        documentation_command("pdf", "Project Narrative AST + Semantic Source AST into PDF-ready documentation HTML",
                              run_project_pdf, "Output print HTML file");
    // Built with group, a command with no bind of its own, and the subcommands are listed in the
    // order help shows them.
    return group("project", "Run an explicit VFG projector",
                 {graph_command(), rust_command(), std::move(html), std::move(pdf)});
}

// A group holding a single subcommand, so its target is named on the command line (`implement
// rust`) rather than implied.
CommandSpec implement_command() {
    return group(
        "implement", "Create an adaptive implementation template from a target projection",
        {command<ImplementRust>(
            "rust", "Create a Rust implementation template from the current Rust projection", run_implement_rust,
            {positional(&ImplementRust::project, "PROJECT",
                        "VellumForge project or Rust projection crate; defaults to the current directory"),
             flag(&ImplementRust::force, "force", "Recreate the implementation template even if it already exists")})});
}

// Both outputs have defaults inside the project directory, so a bare `recover rust DIR` writes two
// files there.
CommandSpec recover_command() {
    return group(
        "recover", "Recover a Canonical System Model from an existing implementation",
        {command<RecoverRust>(
            "rust",
            "Recover structural architecture from a Cargo/Rust project or workspace without invoking the compiler",
            run_recover_rust,
            {positional(&RecoverRust::project, "PROJECT", "Cargo project/workspace directory or Cargo.toml"),
             option(&RecoverRust::output, 'o', "output",
                    "Canonical System Model JSON output; defaults to <project>/recovered.canonical_system_model.json"),
             option(&RecoverRust::recovery_json, "recovery-json",
                    "Recovery evidence/facts JSON output; defaults to <project>/rust.recovery.json")})});
}

// The hidden build commands share their arguments; build adds --profile
// after -o.
template <class Args>
CommandSpec legacy_build_command(std::string name, std::string about, Handler<Args> handler, std::string output_help,
                                 std::string long_about) {
    // Kept as a vector rather than a single braced list so --profile can be slotted in right after
    // -o, keeping the argument order the header comment describes for help and usage.
    std::vector<Arg<Args>> args = {positional(&Args::input, "INPUT", "Input TEXT file or project directory"),
                                   option(&Args::sidecar, "sidecar", "Optional SIDECAR YAML file"),
                                   option(&Args::o, 'o', "o", std::move(output_help))};
    // A compile-time check on the options record: only records with a `profile` member get the
    // option, so one template serves both build and build-pdf without a runtime flag.
    if constexpr (requires { &Args::profile; }) {
        // Defaults to "screen"; the value text is free, since option takes no possible_values list
        // here.
        args.push_back(option(&Args::profile, "profile", "Render profile: screen/html or pdf/print", "screen"));
    }
    args.push_back(option(&Args::base_json, "base-json", "Optional BASE AST JSON output path"));
    args.push_back(option(&Args::final_json, "final-json", "Optional FINAL AST JSON output path"));
    args.push_back(flag(&Args::no_strict, "no-strict", "Disable strict SIDECAR merge checks"));
    // The long about is set after the command is made because command takes no long_about
    // argument. An empty string would mean no second paragraph.
    CommandSpec spec = hidden(command<Args>(std::move(name), std::move(about), handler, std::move(args)));
    spec.long_about = std::move(long_about);
    return spec;
}

// The long about begins with the same sentence as the short about, so --help shows the summary
// line followed by the two usage styles.
CommandSpec build_command() {
    return legacy_build_command<BuildArgs>(
        "build", "Legacy compatibility: build HTML from VFG input", run_build, "Output HTML file",
        "Legacy compatibility: build HTML from VFG input\n\n"
        "Two usage styles: 1) File mode: vellumforge build input.vfg --sidecar SIDECAR/sidecar.yaml -o out.html\n\n"
        "2) Project directory mode: vellumforge build ./MyProject\n\n"
        "In project mode the CLI expects: input.vfg SIDECAR/sidecar.yaml (optional)\n\n"
        "And writes: <project_name>.base_ast.json <project_name>.final_ast.json <project_name>.html");
}

// Same arguments as build, minus --profile, since BuildPdfArgs is not expected to carry one.
CommandSpec build_pdf_command() {
    return legacy_build_command<BuildPdfArgs>(
        "build-pdf", "Legacy compatibility: build PDF-ready print HTML from a VellumForge project", run_build_pdf,
        "Output print HTML file",
        "Legacy compatibility: build PDF-ready print HTML from a VellumForge project\n\n"
        "This does not invoke Chromium yet. It writes PDF-ready HTML with the pdf/print profile.");
}

// INPUT has an empty help text. The handler, run_build_semantic, derives the default
// `<source>.semantic_ast.json` name even when -o is given, so an input without a usable name fails
// either way.
CommandSpec build_semantic_command() {
    CommandSpec build_semantic = hidden(
        command("build-semantic", "Legacy compatibility: build the VFG semantic Source AST as JSON", run_build_semantic,
                {positional(&BuildSemanticArgs::input, "INPUT", ""),
                 option(&BuildSemanticArgs::o, 'o', "o", "Output JSON file; defaults to <source>.semantic_ast.json"),
                 flag(&BuildSemanticArgs::standalone, "standalone",
                      "Treat the input as standalone semantic source (without two-space envelopes)")}));
    // aliases_visible stays false, so `extract` is accepted on the command line without being
    // listed in help.
    build_semantic.aliases = {"extract"};
    return build_semantic;
}

// The root carries the only version: has_version enables -V/--version, which the parser offers on
// the root alone. requires_subcommand makes a bare invocation show the root help instead of
// running anything.
CommandSpec make_definition() {
    CommandSpec root;
    root.name = kProgramName;
    root.about = "VellumForge engineering tool";
    root.version = kVersion;
    root.has_version = true;
    root.requires_subcommand = true;
    // The list order is the help order; the hidden commands stay parseable wherever they sit, but
    // are kept out of the listing.
    root.subcommands = moved_list<CommandSpec>({
        init_command(),
        canonical_command("validate", "Validate the Semantic Source AST and Canonical System Model", run_validate,
                          OutputFormat::Text,
                          "Optional output file; JSON defaults to <source>.validation.json when omitted"),
        canonical_command("analyze", "Analyze requirement coverage and dependency structure", run_analyze,
                          OutputFormat::Json,
                          "Optional output file; JSON defaults to <source>.analysis.json when omitted"),
        canonical_command("model", "Build and emit the Canonical System Model", run_model, OutputFormat::Json,
                          "Optional output file; JSON defaults to <source>.canonical_system_model.json"),
        project_command(),
        implement_command(),
        recover_command(),
        command<LspArgs>("lsp", "Run the VellumForge Language Server over standard input/output", run_lsp),
        build_command(),
        build_pdf_command(),
        command("parse", "Parse mixed VFG input into narrative and semantic AST JSON", run_parse,
                {positional(&ParseArgs::input, "INPUT", "Input TEXT file"),
                 option(&ParseArgs::o, 'o', "o", "Output JSON file; defaults to <source>.source_ast.json")}),
        hidden(command("parse-narrative", "Legacy compatibility: parse only PWZ narrative regions into BASE AST JSON",
                       run_parse_narrative,
                       {positional(&ParseArgs::input, "INPUT", ""),
                        option(&ParseArgs::o, 'o', "o", "Output JSON file; defaults to <source>.narrative_ast.json")})),
        build_semantic_command(),
    });
    return root;
}

}  // namespace

// A function-local static is built on the first call, once, with C++11's thread-safe
// initialization. The tree lives until the program ends, so the returned reference stays valid for
// any caller.
const CommandSpec& cli_definition() {
    static const CommandSpec definition = make_definition();
    return definition;
}

}  // namespace vf::cli
