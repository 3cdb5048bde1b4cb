// End-to-end tests of `analyze` through the real program, and of the summary
// it reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/model_commands.hpp"
#include "common/golden.hpp"
#include "run_binary.hpp"

namespace vf::cli {
namespace {

namespace fs = std::filesystem;
using vf::testing::expect_golden;
using vf::testing::read_file;
using vf::testing::run_vellumforge;
using vf::testing::TempDir;

// Both roots come from macros the build defines; every path below is joined onto one of them.
const fs::path kExamples = VF_EXAMPLES_DIR;
const fs::path kFixtures = VF_FIXTURES_DIR;
// A mixed source whose model builds, with packages, a deployment, three
// requirements, a constraint, a test, one dependency and two unused modules.
const fs::path kSource = kFixtures / "cli" / "analysis.vfg";

// With the temporary directory as working directory and no -o or --format, the JSON report is
// written beside the input, named after the input stem plus .analysis.json, and nothing is
// printed.
TEST(AnalyzeCommand, JsonReportGoesToTheDefaultFileBesideTheInput) {
    TempDir dir;
    fs::copy_file(kSource, dir / "analysis.vfg");
    const auto run = run_vellumforge({"analyze", "analysis.vfg"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    expect_golden(kFixtures / "cli" / "analysis.analysis.json", read_file(dir / "analysis.analysis.json"));
}

// An explicit -o path receives the same bytes as the default file, so the choice of output does
// not change the report.
TEST(AnalyzeCommand, JsonReportToTheOutputPath) {
    TempDir dir;
    const auto out = dir / "report.json";
    const auto run = run_vellumforge({"analyze", kSource.string(), "--format", "json", "-o", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    expect_golden(kFixtures / "cli" / "analysis.analysis.json", read_file(out));
}

// The text report written to a file matches its golden with no trailing line break, while the same
// report on standard output ends with one, as the next test shows.
TEST(AnalyzeCommand, TextReportToAFileHasNoFinalLineBreak) {
    TempDir dir;
    const auto out = dir / "report.txt";
    const auto run = run_vellumforge({"analyze", kSource.string(), "--format", "text", "-o", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    expect_golden(kFixtures / "cli" / "analysis.analysis.txt", read_file(out));
}

// Text format without -o prints to standard output, and the last check confirms that no default
// JSON file is written as well.
TEST(AnalyzeCommand, TextReportOfTheOrderServiceExampleGoesToStandardOutput) {
    TempDir dir;
    fs::copy_file(kExamples / "order-service.vfg", dir / "order-service.vfg");
    const auto run = run_vellumforge({"analyze", "order-service.vfg", "--format", "text"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "Analysis for root: order_service\n"
              "Elements: 20\n"
              "Relationships: 33\n"
              "Requirement coverage: 2/2 covered, 2/2 satisfied, 2/2 verified\n"
              "Dependency edges: 3\n"
              "Unused modules: orders.notifications\n");
    EXPECT_FALSE(fs::exists(dir / "order-service.analysis.json"));
}

// Coverage, satisfaction and verification are counted separately: the one requirement here is
// satisfied yet neither covered nor verified, so the line reads 0/1, 1/1, 0/1.
TEST(AnalyzeCommand, NoUnusedModuleAndUncoveredRequirement) {
    const auto run = run_vellumforge({"analyze", (kExamples / "flight_control.vfg").string(), "--format", "text"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Analysis for root: fcs\n"
              "Elements: 13\n"
              "Relationships: 17\n"
              "Requirement coverage: 0/1 covered, 1/1 satisfied, 0/1 verified\n"
              "Dependency edges: 2\n"
              "Unused modules: none\n");
}

// With no requirements every ratio is 0/0 and the run still succeeds; core is still reported as an
// unused module.
TEST(AnalyzeCommand, StandaloneSourceWithoutRequirements) {
    const auto run = run_vellumforge(
        {"analyze", "--standalone", (kFixtures / "model" / "standalone.vfg").string(), "--format", "text"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Analysis for root: app\n"
              "Elements: 2\n"
              "Relationships: 1\n"
              "Requirement coverage: 0/0 covered, 0/0 satisfied, 0/0 verified\n"
              "Dependency edges: 0\n"
              "Unused modules: core\n");
}

// When the model build fails, standard error holds "Error: ", then the model diagnostics JSON
// exactly as in the fixture, then a newline, and no report file is created.
TEST(AnalyzeCommand, FailedBuildReportsTheModelDiagnosticsAndWritesNothing) {
    TempDir dir;
    fs::copy_file(kFixtures / "model" / "analysis.vfg", dir / "cycle.vfg");
    const auto run = run_vellumforge({"analyze", "--standalone", "cycle.vfg"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error: " + read_file(kFixtures / "model" / "analysis.diagnostics.json") + "\n");
    EXPECT_FALSE(fs::exists(dir / "cycle.analysis.json"));
}

// A validator failure stops the command; only the start of the diagnostics array (its first entry,
// VFG-V001) and its closing bracket are compared, with rfind at position 0 serving as a prefix
// test.
TEST(AnalyzeCommand, InvalidSourceFailsWithTheValidatorDiagnostics) {
    TempDir dir;
    fs::copy_file(kFixtures / "validator" / "invalid.vfg", dir / "invalid.vfg");
    const auto run = run_vellumforge({"analyze", "invalid.vfg"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Error: [\n  {\n    \"code\": \"VFG-V001\",\n    \"severity\": \"error\",", 0), 0u)
        << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - 3), "\n]\n");
    EXPECT_FALSE(fs::exists(dir / "invalid.analysis.json"));
}

// Only the prefix is compared; the cause text after it is not.
TEST(AnalyzeCommand, UnreadableInput) {
    TempDir dir;
    const auto run = run_vellumforge({"analyze", "missing.vfg", "--format", "text"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Error: failed to read input file: missing.vfg\n\nCaused by:\n", 0), 0u) << run.err;
}

// The missing parent directory makes the write fail, and the message repeats the -o path as given.
TEST(AnalyzeCommand, UnwritableOutput) {
    TempDir dir;
    const auto out = dir / "no-such-dir" / "report.json";
    const auto run = run_vellumforge({"analyze", kSource.string(), "-o", out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Error: failed to write output file: " + out.string() + "\n\nCaused by:\n", 0), 0u)
        << run.err;
}

// The build is assembled by hand with one element, m, at index 0. Unused module ref 5 points past
// the element list and is dropped, leaving only m. In coverage the first flag is true in both
// entries and is counted as satisfied 2/2. The other two flags are true only in the second entry,
// giving 1/2 covered and 1/2 verified. The summary text has no final line break.
TEST(AnalysisSummary, UnusedModuleReferencesOutsideTheModelAreSkipped) {
    model::CanonicalBuild build;
    build.root_id = "m";
    build.model.elements.push_back(model::CanonicalElement{model::ElementKind::Module, "m", {}, {}, {}});
    build.model.dependency_graph.unused_modules = {model::ElementRef{5}, model::ElementRef{0}};
    build.model.requirement_coverage.push_back({model::ElementRef{0}, "r", true, false, false, {}, {}, {}});
    build.model.requirement_coverage.push_back({model::ElementRef{0}, "s", true, true, true, {}, {}, {}});
    const auto summary = analysis_summary(build);
    EXPECT_EQ(summary.dependency_graph.unused_modules, std::vector<std::string>{"m"});
    EXPECT_EQ(analysis_summary_text(summary),
              "Analysis for root: m\n"
              "Elements: 1\n"
              "Relationships: 0\n"
              "Requirement coverage: 1/2 covered, 2/2 satisfied, 1/2 verified\n"
              "Dependency edges: 0\n"
              "Unused modules: m");
}

}  // namespace
}  // namespace vf::cli
