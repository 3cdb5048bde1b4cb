// End-to-end tests of `project graph` through the real program: each input
// route (VFG source, standalone source, model document, build envelope,
// recovered model with its recovery report), the filters, the write order and
// the command's errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/case_name.hpp"
#include "common/golden.hpp"
#include "run_binary.hpp"

namespace vf::cli {
namespace {

namespace fs = std::filesystem;
using vf::testing::expect_golden;
using vf::testing::files_in;
using vf::testing::read_file;
using vf::testing::run_vellumforge;
using vf::testing::TempDir;
using vf::testing::write_file;

// Examples are the shared VFG sources; the fixtures directory holds this command's goldens and the
// prepared JSON inputs that the tests copy in.
const fs::path kExamples = VF_EXAMPLES_DIR;
const fs::path kFixtures = fs::path(VF_FIXTURES_DIR) / "cli" / "project_graph";

// An output file's text; the file must exist.
std::string read_output(const fs::path& path) {
    // EXPECT rather than ASSERT: a missing file records a failure, but read_file is still called,
    // so the caller's comparison also runs and reports.
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    return read_file(path);
}

// Runs the command in `dir` and expects success with nothing printed.
void expect_success(const std::vector<std::string>& args, const fs::path& dir) {
    // The status check prints stderr, so a nonzero exit shows the command's own message.
    const auto run = run_vellumforge(args, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    // Success must be silent on both streams; any printed text fails the test.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

// ---------------------------------------------------------------------------
// Input routes.

TEST(ProjectGraphRoutes, MixedSourceWritesTheTextGraphBesideItAndTheProjection) {
    TempDir dir;
    // Copied into the temporary directory so that the default output, derived from the input's
    // name, lands beside it there.
    fs::copy_file(kExamples / "order-service.vfg", dir / "order-service.vfg");
    // No -o is given, so the text graph's name comes from the input stem: order-service.vfg gives
    // order-service.graph.txt, written beside the input; the projection goes where
    // --projection-json says.
    expect_success({"project", "graph", "order-service.vfg", "--format", "text", "--projection-json", "graph.json"},
                   dir.path());
    expect_golden(kFixtures / "order-service.graph.txt", read_output(dir / "order-service.graph.txt"));
    expect_golden(kFixtures / "order-service.projection.json", read_output(dir / "graph.json"));
    // The sorted listing proves nothing else is written: with --format text there is no SVG graph.
    EXPECT_EQ(files_in(dir.path()),
              (std::vector<std::string>{"graph.json", "order-service.graph.txt", "order-service.vfg"}));
}

TEST(ProjectGraphRoutes, StandaloneSourceWithTheFlag) {
    TempDir dir;
    // The standalone example is read in place from the examples directory; -o and
    // --projection-json put both outputs in the temporary working directory.
    expect_success({"project", "graph", (kExamples / "order-service.standalone.vfg").string(), "--standalone",
                    "--format", "text", "-o", "graph.txt", "--projection-json", "graph.json"},
                   dir.path());
    expect_golden(kFixtures / "order-service.standalone.graph.txt", read_output(dir / "graph.txt"));
    expect_golden(kFixtures / "order-service.standalone.projection.json", read_output(dir / "graph.json"));
}

TEST(ProjectGraphRoutes, StandaloneSourceWithoutTheFlagFailsWithItsDiagnostics) {
    TempDir dir;
    const auto run = run_vellumforge({"project", "graph", (kExamples / "order-service.standalone.vfg").string(),
                                      "--format", "text", "-o", "graph.txt"},
                                     dir.path());
    // Without --standalone, the file is read by the mixed route and rejected with status 1 and its
    // diagnostics on stderr.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    expect_golden(kFixtures / "standalone_as_mixed.err.txt", run.err);
    // An empty directory proves a failed run writes neither the -o target nor anything else.
    EXPECT_TRUE(files_in(dir.path()).empty());
}

// The model document and the build envelope of the mixed example give exactly
// the outputs of the source itself.
TEST(ProjectGraphRoutes, ModelDocumentAndBuildEnvelopeGiveTheSourcesGraph) {
    // Both JSON forms are compared with plain EXPECT_EQ against the same fixture files the
    // mixed-source test checks, so all three routes must agree byte for byte.
    for (const char* input : {"order-service.model.json", "order-service.canonical_system_model.json"}) {
        SCOPED_TRACE(input);
        TempDir dir;
        fs::copy_file(kFixtures / input, dir / input);
        // The out directory does not exist beforehand; the command must create it for the
        // projection.
        expect_success({"project", "graph", input, "--format", "text", "--projection-json", "out/graph.json"},
                       dir.path());
        // stem drops only the last extension: order-service.model.json gives order-service.model,
        // so the text graph is order-service.model.graph.txt beside the input.
        const std::string stem = fs::path(input).stem().string();
        EXPECT_EQ(read_output(dir / (stem + ".graph.txt")), read_file(kFixtures / "order-service.graph.txt"));
        EXPECT_EQ(read_output(dir / "out" / "graph.json"), read_file(kFixtures / "order-service.projection.json"));
    }
}

// The recovered model (its model document built from recovered.standalone.vfg)
// with its recovery report beside it.
void copy_recovered(const fs::path& to) {
    // create_directories tolerates an existing directory, so `to` may be a new subdirectory or the
    // working directory itself.
    fs::create_directories(to);
    fs::copy_file(kFixtures / "recovered.canonical_system_model.json", to / "recovered.canonical_system_model.json");
    // Under the name rust.recovery.json beside the model, the report is found as the model's
    // sibling without any flag.
    fs::copy_file(kFixtures / "rust.recovery.json", to / "rust.recovery.json");
}

// A recovered model's sibling report gives the nodes their provenance.
TEST(ProjectGraphRoutes, RecoveredModelTakesItsSiblingReport) {
    TempDir dir;
    // The pair sits in a subdirectory, so the sibling is looked up beside the model, not in the
    // working directory.
    copy_recovered(dir / "recovered");
    expect_success({"project", "graph", "recovered/recovered.canonical_system_model.json", "--format", "text",
                    "--projection-json", "recovered.projection.json"},
                   dir.path());
    // The default text graph is written beside the model inside recovered/, not in the working
    // directory.
    expect_golden(kFixtures / "recovered.graph.txt",
                  read_output(dir / "recovered" / "recovered.canonical_system_model.graph.txt"));
    expect_golden(kFixtures / "recovered.projection.json", read_output(dir / "recovered.projection.json"));
}

TEST(ProjectGraphRoutes, AggregatedRecoveredNodeGathersEveryMembersEvidence) {
    TempDir dir;
    copy_recovered(dir.path());
    // With names aggregated and only type and interface kinds shown, each merged node must carry
    // the evidence of every member it gathers.
    expect_success({"project", "graph", "recovered.canonical_system_model.json", "--format", "text",
                    "--aggregate-names", "on", "--show", "type,interface", "--projection-json", "p.json"},
                   dir.path());
    expect_golden(kFixtures / "recovered.aggregated.graph.txt",
                  read_output(dir / "recovered.canonical_system_model.graph.txt"));
    expect_golden(kFixtures / "recovered.aggregated.projection.json", read_output(dir / "p.json"));
}

TEST(ProjectGraphRoutes, ExplicitReportForAnyModelAndNoSiblingMeansNoProvenance) {
    TempDir dir;
    fs::copy_file(kFixtures / "recovered.canonical_system_model.json", dir / "recovered.canonical_system_model.json");
    // The same model under a second name, shop.json, which has no sibling report under any name.
    fs::copy_file(kFixtures / "recovered.canonical_system_model.json", dir / "shop.json");
    fs::create_directories(dir / "evidence");
    // The report sits in evidence/ under another name, so neither model copy has a sibling report.
    fs::copy_file(kFixtures / "rust.recovery.json", dir / "evidence" / "report.json");
    // No sibling: no provenance.
    expect_success({"project", "graph", "recovered.canonical_system_model.json", "--format", "text",
                    "--projection-json", "plain.json"},
                   dir.path());
    // No provenance is checked by the word not appearing anywhere in the projection.
    EXPECT_EQ(read_output(dir / "plain.json").find("provenance"), std::string::npos);
    // A report named on the command line serves any input name.
    expect_success({"project", "graph", "shop.json", "--format", "text", "--recovery-json", "evidence/report.json",
                    "--projection-json", "named.json"},
                   dir.path());
    // With --recovery-json, shop.json gives exactly the projection the sibling route gives, so the
    // input's name plays no part once the report is named.
    EXPECT_EQ(read_output(dir / "named.json"), read_file(kFixtures / "recovered.projection.json"));
}

// ---------------------------------------------------------------------------
// Filters from the command line.

TEST(ProjectGraphFilters, ListsAreSplitAtCommasAndHideWins) {
    TempDir dir;
    fs::copy_file(kExamples / "order-service.vfg", dir / "order-service.vfg");
    // Repeated --show flags add up to system, module and requirement; --hide removes requirement
    // even though it is shown, and depends-on edges are dropped.
    expect_success({"project", "graph", "order-service.vfg", "--format", "text", "--show", "system,module", "--show",
                    "requirement", "--hide", "requirement", "--hide-relationships", "depends-on"},
                   dir.path());
    expect_golden(kFixtures / "order-service.filtered.graph.txt", read_output(dir / "order-service.graph.txt"));
    // Items are compared whole: " module" and "System" are no kind names.
    expect_success({"project", "graph", "order-service.vfg", "--format", "text", "--show", "System, module"},
                   dir.path());
    // With nothing shown the text graph keeps its header and both section titles, with nothing
    // under either.
    EXPECT_EQ(read_output(dir / "order-service.graph.txt"), "VFG SYSTEM GRAPH\n\nNODES\n\nEDGES\n");
}

// ---------------------------------------------------------------------------
// Formats and the write order.

TEST(ProjectGraphFormats, SvgWritesOnlyTheSvgGraph) {
    TempDir dir;
    fs::copy_file(kExamples / "flight_control.vfg", dir / "fcs.vfg");
    // --format svg writes only fcs.graph.svg as its graph; the projection is still written, and no
    // text graph appears in the listing.
    expect_success({"project", "graph", "fcs.vfg", "--format", "svg", "--projection-json", "p.json"}, dir.path());
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"fcs.graph.svg", "fcs.vfg", "p.json"}));
}

TEST(ProjectGraphFormats, AllWritesBothGraphs) {
    TempDir dir;
    fs::copy_file(kExamples / "flight_control.vfg", dir / "fcs.vfg");
    // With no --format both graphs are written: the text graph under its default name in the
    // working directory, and the SVG graph at --svg-output.
    expect_success({"project", "graph", "fcs.vfg", "--svg-output", "deep/g.svg"}, dir.path());
    // The listing holds top-level names only, so the new deep directory appears but not the g.svg
    // inside it.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"deep", "fcs.graph.txt", "fcs.vfg"}));
    const std::string svg = read_output(dir / "deep" / "g.svg");
    // rfind with start 0 returns 0 only when the document begins with the XML declaration, acting
    // as a starts-with check.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
}

TEST(ProjectGraphFormats, OutputDirectoriesAreCreated) {
    TempDir dir;
    fs::copy_file(kExamples / "flight_control.vfg", dir / "fcs.vfg");
    // Neither a/b nor c/d exists beforehand; both output paths need their directories created.
    expect_success(
        {"project", "graph", "fcs.vfg", "--format", "text", "-o", "a/b/g.txt", "--projection-json", "c/d/p.json"},
        dir.path());
    EXPECT_TRUE(fs::is_regular_file(dir / "a" / "b" / "g.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir / "c" / "d" / "p.json"));
}

// ---------------------------------------------------------------------------
// The SVG graph.

// The document with the hover script's body (tested with the renderer) cut
// out, and the recovery source root (a temporary directory) shown as {root}.
std::string comparable_svg(std::string svg, const fs::path& root = {}) {
    // The markers must match byte for byte, indentation and line breaks included, or nothing is
    // cut out.
    const std::string open = "  <script><![CDATA[\n";
    const std::string close = "  ]]></script>\n";
    const auto begin = svg.find(open);
    const auto end = svg.find(close);
    // EXPECT, not ASSERT: if a marker is missing the failure is recorded and the document is
    // returned without the cut, so the golden comparison still runs.
    EXPECT_NE(begin, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    if (begin != std::string::npos && end != std::string::npos) {
        // Only the text between the end of the open marker and the start of the close marker is
        // replaced; for example, open at 10 with size 21 and close at 100 replaces 69 characters
        // starting at 31.
        svg.replace(begin + open.size(), end - begin - open.size(), "    (hover script)\n");
    }
    if (!root.empty()) {
        // The root is matched in canonical form, so links on the way to the temporary directory
        // are resolved the same way as in the absolute paths the SVG holds.
        const std::string from = fs::canonical(root).string();
        // Every occurrence is replaced, and the search resumes at the placeholder that was just
        // written.
        for (auto at = svg.find(from); at != std::string::npos; at = svg.find(from, at)) {
            svg.replace(at, from.size(), "{root}");
        }
    }
    return svg;
}

TEST(ProjectGraphSvg, HierarchyOfTheMixedExample) {
    TempDir dir;
    fs::copy_file(kExamples / "order-service.vfg", dir / "order-service.vfg");
    // With only --format svg, the graph goes to the default order-service.graph.svg beside the
    // input.
    expect_success({"project", "graph", "order-service.vfg", "--format", "svg"}, dir.path());
    expect_golden(kFixtures / "order-service.graph.svg", comparable_svg(read_output(dir / "order-service.graph.svg")));
}

TEST(ProjectGraphSvg, GravityWithEdgesAndNoLabels) {
    TempDir dir;
    fs::copy_file(kExamples / "order-service.vfg", dir / "order-service.vfg");
    // Gravity layout with edge labels off, written below out/, which the command creates.
    expect_success({"project", "graph", "order-service.vfg", "--format", "svg", "--layout", "gravity", "--edge-labels",
                    "off", "--svg-output", "out/gravity.svg"},
                   dir.path());
    expect_golden(kFixtures / "order-service.gravity.svg", comparable_svg(read_output(dir / "out" / "gravity.svg")));
}

TEST(ProjectGraphSvg, HierarchyWithEdgesOn) {
    TempDir dir;
    fs::copy_file(kExamples / "order-service.vfg", dir / "order-service.vfg");
    // The first run keeps the default layout with edges on; the second uses the gravity layout
    // with edges off and writes to its own file.
    expect_success({"project", "graph", "order-service.vfg", "--format", "svg", "--edges", "on"}, dir.path());
    const std::string with_edges = read_output(dir / "order-service.graph.svg");
    expect_success({"project", "graph", "order-service.vfg", "--format", "svg", "--layout", "gravity", "--edges", "off",
                    "--svg-output", "off.svg"},
                   dir.path());
    // An edge path's class attribute marks drawn edges; it must appear in the first document and
    // nowhere in the second.
    EXPECT_NE(with_edges.find("<path class=\"vfg-edge"), std::string::npos);
    EXPECT_EQ(read_output(dir / "off.svg").find("<path class=\"vfg-edge"), std::string::npos);
}

// The recovered model's evidence links to the sources below the report's
// directory, made absolute.
TEST(ProjectGraphSvg, RecoveredModelWithVscodeAndFileLinks) {
    TempDir dir;
    copy_recovered(dir / "recovered");
    // With vscode links the evidence links hold absolute paths below the temporary copy, so
    // comparable_svg replaces that root with {root} before the golden check.
    expect_success({"project", "graph", "recovered/recovered.canonical_system_model.json", "--format", "svg",
                    "--source-links", "vscode", "--svg-output", "vscode.svg"},
                   dir.path());
    expect_golden(kFixtures / "recovered.vscode.svg",
                  comparable_svg(read_output(dir / "vscode.svg"), dir / "recovered"));
    // File links together with aggregated names, checked against their own golden.
    expect_success({"project", "graph", "recovered/recovered.canonical_system_model.json", "--format", "svg",
                    "--source-links", "file", "--aggregate-names", "on", "--svg-output", "file.svg"},
                   dir.path());
    expect_golden(kFixtures / "recovered.aggregated.file.svg",
                  comparable_svg(read_output(dir / "file.svg"), dir / "recovered"));
    // Without links the panels still show the evidence.
    expect_success({"project", "graph", "recovered/recovered.canonical_system_model.json", "--format", "svg",
                    "--svg-output", "plain.svg"},
                   dir.path());
    const std::string plain = read_output(dir / "plain.svg");
    // Without --source-links no link anchor is written, yet the panel text still names the source
    // file.
    EXPECT_EQ(plain.find("vfg-source-link\" href"), std::string::npos);
    EXPECT_NE(plain.find("source: src/orders.rs"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Errors.

struct ErrorCase {
    // The case's label, which the parameterised suite uses to name it.
    const char* name;
    // Arguments after "project graph".
    std::vector<std::string> args;
    // The exact stderr expected.
    std::string err;
};

// Files of the error cases, made in each case's directory.
void make_error_inputs(const fs::path& dir) {
    // JSON whose type is not one of the graph inputs; the source-route test below shows it is
    // compiled as VFG.
    write_file(dir / "stray.json", R"({"type": "other", "model": {"type": "other"}})");
    write_file(dir / "broken.json", "{\"type\": \"vfg_canonical_system_model\",\n  \"elements\": [}\n");
    // The model type is right but elements is a number, so deserialisation expects a sequence.
    write_file(dir / "bad_model.json", R"({"type": "vfg_canonical_system_model", "elements": 3})");
    // The message for this case names the build envelope, so an object with a model member is read
    // on that route; the integer root_id fails where a string is expected.
    write_file(dir / "bad_build.json", R"({"root_id": 1, "model": {"type": "vfg_canonical_system_model"}})");
    // The model document under an upper-case extension, which the source-route test shows is
    // compiled as VFG.
    fs::copy_file(kFixtures / "order-service.model.json", dir / "MODEL.JSON");
    fs::create_directories(dir / "bad-sibling");
    fs::copy_file(kFixtures / "recovered.canonical_system_model.json",
                  dir / "bad-sibling" / "recovered.canonical_system_model.json");
    write_file(dir / "bad-sibling" / "rust.recovery.json", "{\"type\": \"vfg_rust_recovery\",\n  \"project\" \"x\"}");
    fs::copy_file(kExamples / "flight_control.vfg", dir / "fcs.vfg");
    // A regular file where an output directory would have to be created.
    write_file(dir / "a-file", "");
    // A directory where an output file would have to be written.
    fs::create_directories(dir / "a-dir");
}

class ProjectGraphErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ProjectGraphErrors, FailsWithItsMessage) {
    TempDir dir;
    make_error_inputs(dir.path());
    // A snapshot of the top-level listing before the run; the same listing afterwards shows the
    // failing run wrote nothing.
    const auto before = files_in(dir.path());
    std::vector<std::string> args = {"project", "graph"};
    // Each case's arguments follow the command words.
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const auto run = run_vellumforge(args, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(files_in(dir.path()), before) << "nothing is written";
}

// The system's error text for a missing path, which the command reports under "Caused by".
const std::string kNoFile = "No such file or directory";

// The ".." case fails on the default name even with both output paths given, before any input is
// read. A .json name and a .vfg name get different read messages, the explicit report is read even
// for a VFG source, and failing directory creation names the parent of the output path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectGraphErrors,
    ::testing::Values(
        ErrorCase{"BadDefaultNameEvenWithBothOutputs",
                  {"..", "-o", "g.txt", "--svg-output", "g.svg", "--format", "text"},
                  "Error: cannot derive output name from input path: ..\n"},
        ErrorCase{"MissingJsonInput",
                  {"missing.json", "--format", "text"},
                  "Error: failed to read graph input: missing.json\n\nCaused by:\n    " + kNoFile + "\n"},
        ErrorCase{"MissingSourceInput",
                  {"missing.vfg", "--format", "text"},
                  "Error: failed to read input file: missing.vfg\n\nCaused by:\n    " + kNoFile + "\n"},
        ErrorCase{"JsonThatDoesNotParse",
                  {"broken.json", "--format", "text"},
                  "Error: failed to parse graph input JSON: broken.json\n\nCaused by:\n"
                  "    expected value at line 2 column 16\n"},
        ErrorCase{"ModelDocumentThatDoesNotRead",
                  {"bad_model.json", "--format", "text"},
                  "Error: failed to deserialize Canonical System Model JSON: bad_model.json\n\nCaused by:\n"
                  "    invalid type: integer `3`, expected a sequence\n"},
        ErrorCase{"BuildEnvelopeThatDoesNotRead",
                  {"bad_build.json", "--format", "text"},
                  "Error: failed to deserialize Canonical Build JSON: bad_build.json\n\nCaused by:\n"
                  "    invalid type: integer `1`, expected a string\n"},
        ErrorCase{"UnreadableExplicitReport",
                  {"fcs.vfg", "--format", "text", "--recovery-json", "nowhere/rust.recovery.json"},
                  "Error: failed to read Rust recovery evidence: nowhere/rust.recovery.json\n\nCaused by:\n    " +
                      kNoFile + "\n"},
        ErrorCase{"SiblingReportThatDoesNotParse",
                  {"bad-sibling/recovered.canonical_system_model.json", "--format", "text"},
                  "Error: failed to parse Rust recovery evidence: bad-sibling/rust.recovery.json\n\nCaused by:\n"
                  "    expected `:` at line 2 column 13\n"},
        ErrorCase{"OutputDirectoryUnderAFile",
                  {"fcs.vfg", "--format", "text", "--projection-json", "a-file/sub/p.json"},
                  "Error: failed to create output directory: a-file/sub\n\nCaused by:\n    Not a directory\n"},
        ErrorCase{"TextGraphOntoADirectory",
                  {"fcs.vfg", "--format", "text", "-o", "a-dir"},
                  "Error: failed to write text graph: a-dir\n\nCaused by:\n    Is a directory\n"},
        ErrorCase{"SvgGraphOntoADirectory",
                  {"fcs.vfg", "--format", "svg", "--svg-output", "a-dir"},
                  "Error: failed to write SVG graph: a-dir\n\nCaused by:\n    Is a directory\n"},
        ErrorCase{"SvgOutputDirectoryUnderAFile",
                  {"fcs.vfg", "--format", "svg", "--svg-output", "a-file/g.svg"},
                  "Error: failed to create output directory: a-file\n\nCaused by:\n    Not a directory\n"}),
    vf::testing::CaseName{});

// Any other JSON is compiled as a VFG source, and fails as that compilation fails.
TEST(ProjectGraphErrorsOfTheSourceRoute, StrayJsonAndCapitalExtensionAreCompiledAsVfg) {
    // Each input gets a fresh directory with all error inputs, and its own golden named after it
    // with .err.txt.
    for (const char* input : {"stray.json", "MODEL.JSON"}) {
        SCOPED_TRACE(input);
        TempDir dir;
        make_error_inputs(dir.path());
        const auto run = run_vellumforge({"project", "graph", input, "--format", "text"}, dir.path());
        EXPECT_EQ(run.status, 1);
        // Only status and stderr are checked here; the compile diagnostics are kept in the golden
        // files.
        expect_golden(kFixtures / (std::string(input) + ".err.txt"), run.err);
    }
}

}  // namespace
}  // namespace vf::cli
