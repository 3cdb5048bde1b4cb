/*
 * Tests the `model` and `validate` commands end to end, plus one direct call of
 * `require_valid_build`. Each test either copies an example or fixture into a `TempDir` and runs
 * the binary there with a relative name, or runs it on an absolute path. It then checks the exit
 * status, standard output, standard error and any file written, against golden fixtures or inline
 * text. JSON goes by default to `<stem>.canonical_system_model.json` beside the input. Text goes
 * to standard output with a final line break, or to the `-o` file without one. Every failure exits
 * 1, prints `Error: ` first and leaves no output file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/canonical_cli.hpp"
#include "cli/model_commands.hpp"
#include "run_binary.hpp"

namespace vf::cli {
namespace {

namespace fs = std::filesystem;
using vf::testing::expect_golden;
using vf::testing::read_file;
using vf::testing::run_vellumforge;
using vf::testing::TempDir;

// Model fixtures come from the `model` subfolder, so the validator fixture used further down is
// spelled out from `VF_FIXTURES_DIR` by hand.
std::string fixture(const std::string& name) { return std::string(VF_FIXTURES_DIR) + "/model/" + name; }
std::string example(const std::string& name) { return std::string(VF_EXAMPLES_DIR) + "/" + name; }

// The text summary of `flight_control.vfg`: ten lines with no final line break. Tests add `"\n"`
// when comparing standard output and compare it bare against a file written with `-o`.
const char* const kFlightControlSummary =
    "Canonical System Model: fcs\n"
    "Elements: 13\n"
    "Relationships: 17\n"
    "Interfaces: 2\n"
    "Functions: 3\n"
    "Types: 1\n"
    "Requirements: 1\n"
    "Packages: 0\n"
    "Deployments: 0\n"
    "Dependency edges: 2";

// The array printed after `Error: ` for `model_failure.vfg`, in the order the builder reports it.
// Only diagnostics naming an element carry `element_id`, so the anonymous relationship has none.
const char* const kModelFailureDiagnostics = R"([
  {
    "code": "VFG-M009",
    "message": "relationship '<anonymous-relationship>' uses unknown predicate 'owns'",
    "source": {
      "start_line": 20,
      "end_line": 23
    }
  },
  {
    "code": "VFG-M013",
    "message": "relationship 'nest' predicate 'contains' is not legal from 'module' to 'module'",
    "element_id": "nest",
    "source": {
      "start_line": 25,
      "end_line": 29
    }
  },
  {
    "code": "VFG-M017",
    "message": "element 'core' is not the root and has no incoming 'contains' relationship",
    "element_id": "core",
    "source": {
      "start_line": 14,
      "end_line": 15
    }
  },
  {
    "code": "VFG-M017",
    "message": "element 'extra' is not the root and has no incoming 'contains' relationship",
    "element_id": "extra",
    "source": {
      "start_line": 17,
      "end_line": 18
    }
  }
])";

// An empty `SemanticDocument` gives the single `VFG-M005` diagnostic. The error message is the
// JSON array itself, with no causes, which is why the command prints the array directly after
// `Error: `.
TEST(RequireValidBuild, FailedBuildGivesTheModelDiagnosticsArray) {
    const auto built = require_valid_build(frontend::run_frontend(extraction::SemanticDocument{}));
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message(), R"([
  {
    "code": "VFG-M005",
    "message": "the compilation unit contains no canonical semantic element"
  }
])");
    EXPECT_TRUE(built.error().causes().empty());
}

TEST(ModelCommand, WritesTheEnvelopeToTheOutputPath) {
    TempDir dir;
    const auto out = dir / "out.json";
    // With an absolute `-o` path the command is silent on both streams, and the file must match
    // the golden envelope.
    const auto run = run_vellumforge({"model", example("flight_control.vfg"), "-o", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    expect_golden(fixture("flight_control.canonical_system_model.json"), read_file(out));
}

TEST(ModelCommand, WritesTypesAndConstants) {
    TempDir dir;
    fs::copy_file(example("types-showcase.vfg"), dir / "types-showcase.vfg");
    // Running inside `dir` with a relative input makes the default output land in `dir` beside the
    // copy.
    const auto run = run_vellumforge({"model", "types-showcase.vfg"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    expect_golden(fixture("types-showcase.canonical_system_model.json"),
                  read_file(dir / "types-showcase.canonical_system_model.json"));

    // Same input with `--format text`: the counts go to standard output and end with a line break.
    const auto text = run_vellumforge({"model", "types-showcase.vfg", "--format", "text"}, dir.path());
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out,
              "Canonical System Model: telemetry_link\nElements: 38\nRelationships: 43\nInterfaces: 1\n"
              "Functions: 4\nTypes: 11\nRequirements: 0\nPackages: 0\nDeployments: 0\nDependency edges: 0\n");
}

TEST(ModelCommand, DefaultOutputLiesBesideTheInput) {
    TempDir dir;
    fs::copy_file(example("flight_control.vfg"), dir / "flight_control.vfg");
    const auto run = run_vellumforge({"model", "flight_control.vfg"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    expect_golden(fixture("flight_control.canonical_system_model.json"),
                  read_file(dir / "flight_control.canonical_system_model.json"));
}

TEST(ModelCommand, TextSummaryGoesToStandardOutput) {
    TempDir dir;
    fs::copy_file(example("flight_control.vfg"), dir / "flight_control.vfg");
    const auto run = run_vellumforge({"model", "flight_control.vfg", "--format", "text"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string(kFlightControlSummary) + "\n");
    // Text format writes no JSON file, not even the default one.
    EXPECT_FALSE(fs::exists(dir / "flight_control.canonical_system_model.json"));
}

TEST(ModelCommand, TextSummaryToAFileHasNoFinalLineBreak) {
    TempDir dir;
    const auto out = dir / "summary.txt";
    const auto run = run_vellumforge({"model", example("flight_control.vfg"), "--format", "text", "-o", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_file(out), kFlightControlSummary);
}

TEST(ModelCommand, StandaloneSource) {
    TempDir dir;
    const auto out = dir / "out.json";
    // `--standalone` comes before the path; the summary is read from the `-o` file, so it has no
    // final line break.
    const auto run =
        run_vellumforge({"model", "--standalone", fixture("standalone.vfg"), "--format", "text", "-o", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(out),
              "Canonical System Model: app\nElements: 2\nRelationships: 1\nInterfaces: 0\nFunctions: 0\nTypes: 0\n"
              "Requirements: 0\nPackages: 0\nDeployments: 0\nDependency edges: 0");
}

TEST(ModelCommand, FailedBuildReportsEveryModelDiagnosticAndWritesNothing) {
    TempDir dir;
    fs::copy_file(fixture("model_failure.vfg"), dir / "model_failure.vfg");
    const auto run = run_vellumforge({"model", "model_failure.vfg"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error: " + std::string(kModelFailureDiagnostics) + "\n");
    EXPECT_FALSE(fs::exists(dir / "model_failure.canonical_system_model.json"));
}

TEST(ModelCommand, UnreadableInput) {
    TempDir dir;
    const auto run = run_vellumforge({"model", "missing.vfg"}, dir.path());
    EXPECT_EQ(run.status, 1);
    // `rfind(prefix, 0) == 0` is a starts-with test. Only the prefix through `Caused by:` is
    // pinned, since the cause text comes from the system.
    EXPECT_EQ(run.err.rfind("Error: failed to read input file: missing.vfg\n\nCaused by:\n", 0), 0u) << run.err;
}

TEST(ModelCommand, ExtractionFailure) {
    TempDir dir;
    // A mixed source read as standalone fails at its first line.
    const auto run = run_vellumforge({"model", "--standalone", example("flight_control.vfg")}, dir.path());
    EXPECT_EQ(run.status, 1);
    // The message quotes the input exactly as given, here the absolute example path.
    EXPECT_EQ(
        run.err.rfind(
            "Error: failed to build semantic source AST: " + example("flight_control.vfg") + "\n\nCaused by:\n", 0),
        0u)
        << run.err;
}

TEST(ModelCommand, InvalidSourceFailsWithTheValidatorDiagnostics) {
    TempDir dir;
    fs::copy_file(std::string(VF_FIXTURES_DIR) + "/validator/invalid.vfg", dir / "invalid.vfg");
    const auto run = run_vellumforge({"model", "invalid.vfg"}, dir.path());
    EXPECT_EQ(run.status, 1);
    // Only the opening of the first validator diagnostic and the closing bracket are pinned, so
    // adding diagnostics in between does not break the test.
    EXPECT_EQ(run.err.rfind("Error: [\n  {\n    \"code\": \"VFG-V001\",\n    \"severity\": \"error\",", 0), 0u)
        << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - 3), "\n]\n");
    EXPECT_FALSE(fs::exists(dir / "invalid.canonical_system_model.json"));
}

TEST(ValidateCommand, ReportsModelDiagnosticsThenFails) {
    TempDir dir;
    // Even on failure, `validate` prints its full text report on standard output, followed by a
    // line break, and gives only a short error on standard error.
    const auto text = run_vellumforge({"validate", fixture("model_failure.vfg")});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, read_file(fixture("model_failure.validation.txt")) + "\n");
    EXPECT_EQ(text.err, "Error: validation failed\n");

    const auto out = dir / "report.json";
    // With `--format json -o`, standard output stays empty, the status is still 1 and the report
    // file is still written.
    const auto json =
        run_vellumforge({"validate", fixture("model_failure.vfg"), "--format", "json", "-o", out.string()});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out, "");
    EXPECT_EQ(json.err, "Error: validation failed\n");
    expect_golden(fixture("model_failure.validation.json"), read_file(out));
}

TEST(ValidateCommand, BuildableExampleIsValid) {
    const auto run = run_vellumforge({"validate", example("flight_control.vfg")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Validation successful\nSource errors: 0\nSource warnings: 0\nModel errors: 0\n");
}

}  // namespace
}  // namespace vf::cli
