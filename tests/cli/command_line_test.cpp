/*
 * Tests the command line at two levels. parse_ok runs parse_command_line over the program's
 * cli_definition and then read_command, and returns the typed options record of the chosen
 * command, so defaults, aliases and list splitting can be checked field by field. The remaining
 * tests run the real program and check the exit status, which stream carries the text, and whole
 * or partial help and error texts. Help and version give 0 on stdout, usage errors give 2 on
 * stderr, and failures while running give 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/arg_parser.hpp"
#include "cli/cli_definition.hpp"
#include "cli/cli_reader.hpp"
#include "cli/commands.hpp"
#include "common/case_name.hpp"
#include "run_binary.hpp"

namespace vf::cli {
namespace {

using vf::testing::run_vellumforge;

// ---- Parsing into records -------------------------------------------------

// The command chosen by `args` (without the program name) and its options record.
template <class Args>
Args parse_ok(std::vector<std::string> args, const std::string& command) {
    // The parser expects the whole argument vector, program name first.
    args.insert(args.begin(), "vellumforge");
    // The parse gives either a ParserExit holding the text to print (help or an error) or the
    // matches used below.
    auto parsed = parse_command_line(cli_definition(), args);
    if (auto* exit = std::get_if<ParserExit>(&parsed)) {
        ADD_FAILURE() << "parse failed: " << exit->text;
        return {};
    }
    // read_command turns the matches into an invocation that carries the command name and its
    // options record; it can fail, as the guard test below shows.
    auto invocation = read_command(cli_definition(), std::get<Matches>(parsed));
    if (!invocation) {
        ADD_FAILURE() << invocation.error().message();
        return {};
    }
    EXPECT_EQ(invocation->name(), command);
    // options<Args>() gives null when the command's record is not an Args.
    const Args* options = invocation->options<Args>();
    if (!options) {
        ADD_FAILURE() << "options of another type for " << command;
        return {};
    }
    return *options;
}

// Defaults: validate formats as text and analyze as JSON, with no output path and the mixed
// reading. The model case shows --format=value, --output as the long form of -o, and a positional
// input placed between options.
TEST(CommandLineRecords, CanonicalCommandsTakeTheirDefaults) {
    auto v = parse_ok<CanonicalArgs>({"validate", "spec.vfg"}, "validate");
    EXPECT_EQ(v.input, "spec.vfg");
    EXPECT_EQ(v.format, OutputFormat::Text);
    EXPECT_FALSE(v.output);
    EXPECT_FALSE(v.standalone);
    EXPECT_EQ(parse_ok<CanonicalArgs>({"analyze", "spec.vfg"}, "analyze").format, OutputFormat::Json);
    auto m = parse_ok<CanonicalArgs>({"model", "--format=text", "--output", "o.txt", "x.vfg", "--standalone"}, "model");
    EXPECT_EQ(m.format, OutputFormat::Text);
    EXPECT_EQ(m.output, "o.txt");
    EXPECT_TRUE(m.standalone);
}

// A bare project graph gets every default: all formats, hierarchy layout, automatic edges with
// labels, no source links, empty filters and no output paths.
TEST(CommandLineRecords, ProjectGraphDefaultsAndCommaLists) {
    auto g = parse_ok<GraphArgs>({"project", "graph", "in.vfg"}, "project graph");
    EXPECT_EQ(g.format, GraphFormat::All);
    EXPECT_EQ(g.aggregate_names, GraphAggregation::Off);
    EXPECT_EQ(g.layout, GraphLayout::Hierarchy);
    EXPECT_EQ(g.edges, GraphEdges::Auto);
    EXPECT_EQ(g.edge_labels, GraphEdgeLabels::On);
    EXPECT_EQ(g.source_links, GraphSourceLinks::None);
    EXPECT_TRUE(g.show.empty() && g.hide.empty() && g.relationships.empty() && g.hide_relationships.empty());
    EXPECT_FALSE(g.o || g.svg_output || g.projection_json || g.recovery_json);

    // Repeated list options accumulate in order, and each value is split at commas. Empty items
    // and duplicates are kept as given, so system,,system gives three entries.
    auto lists = parse_ok<GraphArgs>({"project", "graph", "in.vfg", "--hide", "function", "--hide=type,test", "--show",
                                      "system,,system", "--edges", "off", "--edge-labels", "off"},
                                     "project graph");
    EXPECT_EQ(lists.hide, (std::vector<std::string>{"function", "type", "test"}));
    EXPECT_EQ(lists.show, (std::vector<std::string>{"system", "", "system"}));
    EXPECT_EQ(lists.edges, GraphEdges::Off);
    EXPECT_EQ(lists.edge_labels, GraphEdgeLabels::Off);

    // Every graph option is set once, and each maps onto its own field.
    auto all = parse_ok<GraphArgs>({"project",    "graph",
                                    "in.vfg",     "--format",
                                    "svg",        "-o",
                                    "g.txt",      "--svg-output",
                                    "g.svg",      "--projection-json",
                                    "p.json",     "--recovery-json",
                                    "r.json",     "--relationships",
                                    "contains",   "--hide-relationships",
                                    "references", "--aggregate-names",
                                    "on",         "--layout",
                                    "gravity",    "--source-links",
                                    "vscode",     "--standalone"},
                                   "project graph");
    EXPECT_EQ(all.format, GraphFormat::Svg);
    EXPECT_EQ(all.o, "g.txt");
    EXPECT_EQ(all.svg_output, "g.svg");
    EXPECT_EQ(all.projection_json, "p.json");
    EXPECT_EQ(all.recovery_json, "r.json");
    EXPECT_EQ(all.relationships, (std::vector<std::string>{"contains"}));
    EXPECT_EQ(all.hide_relationships, (std::vector<std::string>{"references"}));
    EXPECT_EQ(all.aggregate_names, GraphAggregation::On);
    EXPECT_EQ(all.layout, GraphLayout::Gravity);
    EXPECT_EQ(all.source_links, GraphSourceLinks::Vscode);
    EXPECT_TRUE(all.standalone);
}

TEST(CommandLineRecords, AliasesAndOptionalArguments) {
    // doc is an alias reported under the name project html, and --o sets the same field as -o.
    auto doc = parse_ok<DocumentationArgs>({"project", "doc", "dir", "-o", "x.html"}, "project html");
    EXPECT_EQ(doc.input, "dir");
    EXPECT_EQ(doc.o, "x.html");
    // project pdf reads into the same record as project html, with --no-strict as a plain flag.
    auto pdf = parse_ok<DocumentationArgs>(
        {"project", "pdf", "dir", "--o", "x.html", "--sidecar", "s.yaml", "--projection-json", "p.json", "--base-json",
         "b.json", "--final-json", "f.json", "--no-strict"},
        "project pdf");
    EXPECT_EQ(pdf.o, "x.html");
    EXPECT_EQ(pdf.sidecar, "s.yaml");
    EXPECT_EQ(pdf.projection_json, "p.json");
    EXPECT_EQ(pdf.base_json, "b.json");
    EXPECT_EQ(pdf.final_json, "f.json");
    EXPECT_TRUE(pdf.no_strict);

    // The extract alias reports as build-semantic. parse accepts --o, and parse-narrative has its
    // own name but uses the parse record.
    auto extract = parse_ok<BuildSemanticArgs>({"extract", "spec.vfg", "--standalone"}, "build-semantic");
    EXPECT_TRUE(extract.standalone);
    EXPECT_EQ(parse_ok<ParseArgs>({"parse", "s.vfg", "--o", "out.json"}, "parse").o, "out.json");
    EXPECT_EQ(parse_ok<ParseArgs>({"parse-narrative", "s.vfg"}, "parse-narrative").input, "s.vfg");

    // The project rust input is optional, and force defaults to off.
    auto rust = parse_ok<RustArgs>({"project", "rust"}, "project rust");
    EXPECT_FALSE(rust.input);
    EXPECT_FALSE(rust.force);
    auto rust_all = parse_ok<RustArgs>(
        {"project", "rust", "in.vfg", "-o", "lib.rs", "--projection-json", "p.json", "--standalone", "--force"},
        "project rust");
    EXPECT_EQ(rust_all.input, "in.vfg");
    EXPECT_EQ(rust_all.o, "lib.rs");
    EXPECT_EQ(rust_all.projection_json, "p.json");
    EXPECT_TRUE(rust_all.standalone && rust_all.force);
    // implement rust also takes an optional project.
    EXPECT_FALSE(parse_ok<ImplementRust>({"implement", "rust"}, "implement rust").project);
    auto implement = parse_ok<ImplementRust>({"implement", "rust", "p", "--force"}, "implement rust");
    EXPECT_EQ(implement.project, "p");
    EXPECT_TRUE(implement.force);
    parse_ok<LspArgs>({"lsp"}, "lsp");

    // build defaults its profile to screen.
    auto build = parse_ok<BuildArgs>({"build", "proj"}, "build");
    EXPECT_EQ(build.profile, "screen");
    EXPECT_EQ(parse_ok<BuildArgs>({"build", "proj", "--profile", "paper"}, "build").profile, "paper");
    auto build_pdf = parse_ok<BuildPdfArgs>({"build-pdf", "proj", "--no-strict", "--base-json", "b.json"}, "build-pdf");
    EXPECT_EQ(build_pdf.input, "proj");
    EXPECT_EQ(build_pdf.base_json, "b.json");
    EXPECT_TRUE(build_pdf.no_strict);

    // With two positionals and no --template, the first lands in template_or_path and the second
    // in path.
    auto init = parse_ok<InitArgs>({"init", "rust", "demo"}, "init");
    EXPECT_EQ(init.template_or_path, "rust");
    EXPECT_EQ(init.path, "demo");
    EXPECT_FALSE(init.template_);
    // With --template given, the single positional fills template_or_path. --template is accepted
    // here even though init's help leaves it out, as the help test checks.
    auto init2 = parse_ok<InitArgs>({"init", "--template", "rust", "demo", "--source", "s.vfg", "--force"}, "init");
    EXPECT_EQ(init2.template_, InitTemplate::Rust);
    EXPECT_EQ(init2.template_or_path, "demo");
    EXPECT_EQ(init2.source, "s.vfg");
    EXPECT_TRUE(init2.force);

    // recover rust names its -o field output rather than o.
    auto recover =
        parse_ok<RecoverRust>({"recover", "rust", "p", "-o", "m.json", "--recovery-json", "r.json"}, "recover rust");
    EXPECT_EQ(recover.project, "p");
    EXPECT_EQ(recover.output, "m.json");
    EXPECT_EQ(recover.recovery_json, "r.json");

    // "--" ends the options: what follows is positional even when it looks like one.
    EXPECT_EQ(parse_ok<ParseArgs>({"parse", "--", "-weird.vfg"}, "parse").input, "-weird.vfg");
}

// A guard of the record reader: matches that the parser would never produce.
TEST(CommandLineRecords, ReaderGuardsNameWhatIsMissing) {
    // An empty Matches lacks every value. A leaf command reports its missing required input, a
    // command group reports a missing subcommand, and an unknown path reports its name.
    Matches matches;
    matches.command_path = {"validate"};
    auto missing = read_command(cli_definition(), matches);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "the following required argument was not provided: input");
    matches.command_path = {"project"};
    EXPECT_EQ(read_command(cli_definition(), matches).error().message(),
              "a subcommand is required but one was not provided");
    matches.command_path = {"nope"};
    EXPECT_EQ(read_command(cli_definition(), matches).error().message(), "the subcommand 'nope' wasn't recognized");
}

// ---- The real program -------------------------------------------------------

struct ArgCase {
    // contains lists pieces that must all appear in the chosen stream, in any order.
    std::vector<std::string> args;
    int status;
    bool on_stdout;  // where the text goes
    std::vector<std::string> contains;
};

class ArgumentLines : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgumentLines, StatusStreamAndTexts) {
    const ArgCase& c = GetParam();
    auto r = run_vellumforge(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The stream not chosen must stay empty, so help never reaches stderr and errors never reach
    // stdout.
    const std::string& text = c.on_stdout ? r.out : r.err;
    const std::string& other = c.on_stdout ? r.err : r.out;
    EXPECT_TRUE(other.empty()) << other;
    for (const auto& piece : c.contains) EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n---\n" << text;
}

// The usage errors below end with this hint line.
const std::string kMore = "For more information, try '--help'.\n";

// Values are case sensitive (JSON, Rust, ON and the subcommand Validate fail), and subcommand
// names are never matched by prefix (valid). A flag or option given twice fails, including -o
// together with --output. A command group called without a subcommand prints its help to stderr
// with status 2. Options belong to the command that declares them, so validate rejects --version
// and --o, and parse rejects --output.
INSTANTIATE_TEST_SUITE_P(
    Cli, ArgumentLines,
    ::testing::Values(
        ArgCase{{"--version"}, 0, true, {"vellumforge 2026.9.6-1040\n"}},
        ArgCase{{"-V"}, 0, true, {"vellumforge 2026.9.6-1040\n"}},
        ArgCase{{"validate", "--version"}, 2, false, {"error: unexpected argument '--version' found", kMore}},
        ArgCase{{"validate", "-h"}, 0, true, {"Usage: vellumforge validate [OPTIONS] <INPUT>", "[default: text]"}},
        ArgCase{{"analyze", "-h"}, 0, true, {"[default: json] [possible values: text, json]"}},
        ArgCase{{"build", "-h"}, 0, true, {"Legacy compatibility: build HTML from VFG input\n\nUsage:"}},
        ArgCase{{"build", "--help"},
                0,
                true,
                {"And writes: <project_name>.base_ast.json <project_name>.final_ast.json <project_name>.html\n"}},
        ArgCase{{"build-pdf", "--help"}, 0, true, {"This does not invoke Chromium yet."}},
        ArgCase{{"help", "project", "graph"}, 0, true, {"Example: --show system,module,interface"}},
        ArgCase{{"project", "help", "graph"}, 0, true, {"Usage: vellumforge project graph [OPTIONS] <INPUT>"}},
        ArgCase{{"project", "graph", "--help"}, 0, true, {"[possible values: text, svg, all]"}},
        ArgCase{{"project"}, 2, false, {"Run an explicit VFG projector", "html   ", "[aliases: doc]"}},
        ArgCase{{"implement"}, 2, false, {"Usage: vellumforge implement <COMMAND>"}},
        ArgCase{{"recover"}, 2, false, {"Usage: vellumforge recover <COMMAND>"}},
        ArgCase{{"recover", "rust"}, 2, false, {"<PROJECT>", kMore}},
        ArgCase{{"validate"}, 2, false, {"error: the following required arguments were not provided:\n  <INPUT>"}},
        ArgCase{{"validate", "spec.vfg", "--format", "JSON"},
                2,
                false,
                {"invalid value 'JSON'", "[possible values: text, json]"}},
        ArgCase{{"validate", "spec.vfg", "--format", "yaml"}, 2, false, {"[possible values: text, json]"}},
        ArgCase{{"validate", "spec.vfg", "--o", "out.json"}, 2, false, {"unexpected argument '--o'"}},
        ArgCase{{"parse", "spec.vfg", "--output", "out.json"}, 2, false, {"unexpected argument '--output'"}},
        ArgCase{{"lsp", "extra"}, 2, false, {"unexpected argument 'extra'"}},
        ArgCase{{"init", "demo", "--force=true"}, 2, false, {"unexpected value 'true' for '--force'"}},
        ArgCase{{"init", "demo", "--template", "Rust"}, 2, false, {"[possible values: specification, rust]"}},
        ArgCase{{"validate", "a", "-o", "x", "--output", "y"}, 2, false, {"cannot be used multiple times"}},
        ArgCase{{"init", "a", "--force", "--force"}, 2, false, {"cannot be used multiple times"}},
        ArgCase{{"project", "graph", "a", "--format", "svg", "--format", "text"},
                2,
                false,
                {"cannot be used multiple times"}},
        ArgCase{{"project", "graph", "a", "--edges", "ON"}, 2, false, {"[possible values: auto, on, off]"}},
        ArgCase{{"project", "graph", "a", "--layout", "grid"}, 2, false, {"invalid value 'grid'"}},
        ArgCase{{"project", "graph", "a", "--sidecar", "s"}, 2, false, {"unexpected argument '--sidecar'"}},
        ArgCase{{"project", "graph", "a", "--output", "o"}, 2, false, {"unexpected argument '--output'"}},
        ArgCase{{"project", "html"}, 2, false, {"<INPUT>"}},
        ArgCase{{"project", "svg", "a"}, 2, false, {"unrecognized subcommand 'svg'"}},
        ArgCase{{"Validate", "a"}, 2, false, {"unrecognized subcommand 'Validate'"}},
        ArgCase{{"valid", "a"}, 2, false, {"unrecognized subcommand 'valid'"}},
        ArgCase{{"parse", "a", "b"}, 2, false, {"unexpected argument 'b'"}},
        ArgCase{{"validate", "a", "--format"}, 2, false, {"a value is required for '--format <FORMAT>'"}},
        ArgCase{{"help", "nope"}, 2, false, {"unrecognized subcommand 'nope'"}},
        ArgCase{{"init", "--help"}, 0, true, {"--source <SOURCE>"}}),
    vf::testing::CaseName<&ArgCase::args>{});

// Hidden commands stay out of the root help. Each visible one must appear as a line starting with
// two spaces, the name and a space, and in this order, since each search starts where the previous
// match was found.
TEST(CommandLine, HiddenCommandsAndOptionsStayOutOfHelp) {
    auto root = run_vellumforge({"--help"});
    for (const char* hidden : {"build ", "build-pdf", "parse-narrative", "build-semantic", "extract"}) {
        EXPECT_EQ(root.out.find(hidden), std::string::npos) << hidden;
    }
    const std::vector<std::string> listed = {"init",      "validate", "analyze", "model", "project",
                                             "implement", "recover",  "lsp",     "parse", "help"};
    std::size_t at = 0;
    for (const auto& name : listed) {
        at = root.out.find("\n  " + name + " ", at);
        ASSERT_NE(at, std::string::npos) << name;
    }
    EXPECT_EQ(run_vellumforge({"init", "--help"}).out.find("--template"), std::string::npos);
}

// Output that cannot be written is a failure, never a silent success.
TEST(CommandLine, UnwritableStandardOutputFails) {
    // Standard output goes to /dev/full, where every write fails for lack of space. Printing the
    // version, a validation report and a text model must each turn that into status 1 and one
    // error.
    const std::string source = std::string(VF_FIXTURES_DIR) + "/project/init/rust-x-source/x.vfg";
    const std::vector<std::vector<std::string>> cases{
        {"--version"}, {"validate", source}, {"model", "--format", "text", source}};
    for (const auto& args : cases) {
        const auto result = run_vellumforge(args, {}, "/dev/full");
        EXPECT_EQ(result.status, 1) << args.front();
        EXPECT_EQ(result.err, "Error: failed to write standard output\n\nCaused by:\n    No space left on device\n")
            << args.front();
    }
}

// A byte 0xFF cannot occur in UTF-8, so the argument is refused as a usage error with status 2.
TEST(CommandLine, NonUnicodeArgumentIsRefused) {
    auto r = run_vellumforge({"parse", "bad\xFFname.vfg"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("invalid UTF-8"), std::string::npos);
}

// Whole help texts of the commands users reach first.
struct GoldenCase {
    std::vector<std::string> args;
    int status;
    bool on_stdout;
    const char* golden;
};

class HelpGolden : public ::testing::TestWithParam<GoldenCase> {};

// Goldens live under the cli fixtures, and the compared text comes from stdout or stderr as the
// case says.
TEST_P(HelpGolden, MatchesWholeText) {
    const GoldenCase& c = GetParam();
    auto r = run_vellumforge(c.args);
    EXPECT_EQ(r.status, c.status);
    vf::testing::expect_golden(vf::testing::fixture_path(std::string("cli/") + c.golden), c.on_stdout ? r.out : r.err);
}

// No arguments at all prints the same root help as --help, but to stderr with status 2. Short -h
// and long --help for project graph have separate goldens.
INSTANTIATE_TEST_SUITE_P(
    Cli, HelpGolden,
    ::testing::Values(GoldenCase{{}, 2, false, "root_help.txt"}, GoldenCase{{"--help"}, 0, true, "root_help.txt"},
                      GoldenCase{{"validate", "-h"}, 0, true, "validate_help.txt"},
                      GoldenCase{{"project", "graph", "-h"}, 0, true, "project_graph_help.txt"},
                      GoldenCase{{"project", "graph", "--help"}, 0, true, "project_graph_long_help.txt"},
                      GoldenCase{{"build", "--help"}, 0, true, "build_long_help.txt"}),
    vf::testing::CaseName<&GoldenCase::golden>{});

}  // namespace
}  // namespace vf::cli
