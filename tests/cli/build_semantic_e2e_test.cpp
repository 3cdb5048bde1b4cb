// End-to-end tests of `build-semantic` (and its alias `extract`) through the
// real program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// Golden semantic documents live in the extraction fixtures.
const fs::path kExamples = VF_EXAMPLES_DIR;
const fs::path kGolden = fs::path(VF_FIXTURES_DIR) / "extraction";

// Without --standalone the example is read as mixed narrative and declarations. The default output
// is the input stem plus .semantic_ast.json, written beside the input, and the run prints nothing.
TEST(BuildSemanticCommand, MixedExampleWritesTheDefaultFile) {
    TempDir dir;
    fs::copy_file(kExamples / "order-service.vfg", dir / "order-service.vfg");
    const auto run = run_vellumforge({"build-semantic", "order-service.vfg"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    expect_golden(kGolden / "order-service.semantic_ast.json", read_file(dir / "order-service.semantic_ast.json"));
}

// extract is an alias of build-semantic, and --standalone may come before the input.
TEST(BuildSemanticCommand, StandaloneExampleThroughTheAlias) {
    TempDir dir;
    fs::copy_file(kExamples / "order-service.standalone.vfg", dir / "order-service.standalone.vfg");
    const auto run = run_vellumforge({"extract", "--standalone", "order-service.standalone.vfg"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    expect_golden(kGolden / "order-service.standalone.semantic_ast.json",
                  read_file(dir / "order-service.standalone.semantic_ast.json"));
}

// The default output follows the input into docs/, while an explicit -o path is resolved against
// the working directory. Both runs give the same bytes, and the top-level listing shows nothing
// else was created there.
TEST(BuildSemanticCommand, InputPathWithDirectoryAndExplicitOutput) {
    TempDir dir;
    fs::create_directory(dir / "docs");
    write_file(dir / "docs/spec.vfg", "T\n\n1 A\n\n  system:\n    id: s\n");
    const auto beside = run_vellumforge({"build-semantic", "docs/spec.vfg"}, dir.path());
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_TRUE(fs::exists(dir / "docs/spec.semantic_ast.json"));

    const auto explicit_output = run_vellumforge({"build-semantic", "docs/spec.vfg", "-o", "out.json"}, dir.path());
    EXPECT_EQ(explicit_output.status, 0) << explicit_output.err;
    EXPECT_EQ(read_file(dir / "out.json"), read_file(dir / "docs/spec.semantic_ast.json"));
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"docs", "out.json"}));
}

// In a mixed reading a declaration must be indented under the narrative, so system: at column 0
// yields an empty document; with --standalone the same text is one system declaration.
TEST(BuildSemanticCommand, StandaloneSwitchChangesTheReading) {
    TempDir dir;
    write_file(dir / "s.vfg", "system:\n  id: s\n");
    const auto mixed = run_vellumforge({"build-semantic", "s.vfg"}, dir.path());
    EXPECT_EQ(mixed.status, 0);
    EXPECT_EQ(read_file(dir / "s.semantic_ast.json"),
              "{\n  \"type\": \"vfg_semantic_document\",\n  \"declarations\": []\n}");
    const auto standalone = run_vellumforge({"build-semantic", "--standalone", "s.vfg"}, dir.path());
    EXPECT_EQ(standalone.status, 0);
    EXPECT_NE(read_file(dir / "s.semantic_ast.json").find("\"kind\": \"system\""), std::string::npos);
}

// An empty input means no in.vfg is written, which the missing-file and directory cases need.
struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;  // written to in.vfg unless empty
    std::string stderr_text;
};

class BuildSemanticFailure : public ::testing::TestWithParam<FailureCase> {};

// Comparing the directory listing before and after the run shows that a failing run leaves no
// output or temporary file behind.
TEST_P(BuildSemanticFailure, ReportsOneErrorAndWritesNothing) {
    const FailureCase& c = GetParam();
    TempDir dir;
    if (!c.input.empty()) write_file(dir / "in.vfg", c.input);
    const auto before = files_in(dir.path());
    const auto run = run_vellumforge(c.args, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.stderr_text);
    EXPECT_EQ(files_in(dir.path()), before);
}

const std::string kHeading = "Title\n\n1 Scope\n\n";  // lines 1-4

const FailureCase kFailures[] = {
    {"MissingInput",
     {"build-semantic", "missing.vfg"},
     "",
     "Error: failed to read input file: missing.vfg\n\nCaused by:\n    No such file or directory\n"},
    {"InputIsDirectory",
     {"build-semantic", "."},
     "",
     "Error: failed to read input file: .\n\nCaused by:\n    Is a directory\n"},
    {"InvalidUtf8",
     {"build-semantic", "in.vfg"},
     kHeading + "  system:\n    id: \xff\n",
     "Error: failed to read input file: in.vfg\n\nCaused by:\n    stream did not contain valid UTF-8\n"},
    {"OutputDirectoryMissing",
     {"build-semantic", "in.vfg", "-o", "nodir/out.json"},
     kHeading,
     "Error: failed to write output file: nodir/out.json\n\nCaused by:\n    No such file or directory\n"},
    {"DuplicateId",
     {"build-semantic", "in.vfg"},
     kHeading + "  system:\n    id: a\n\n  module:\n    id: a\n",
     "Error: duplicate semantic id 'a': first declared as 'system' at lines 5-6, repeated as 'module' at lines 8-9\n"},
    {"BlankId",
     {"extract", "in.vfg"},
     kHeading + "  module:\n    id: ' '\n",
     "Error: semantic 'module' declaration at lines 5-6 has a missing or empty id\n"},
    {"YamlError",
     {"build-semantic", "in.vfg"},
     kHeading + "  system:\n    id: a\n    id: b\n",
     "Error: invalid VFG semantic YAML at lines 5-7\n\nCaused by:\n    duplicate mapping key 'id' (first at line 2) at "
     "line 3 column 3\n"},
    {"StandaloneUnindentedBody",
     {"build-semantic", "--standalone", "in.vfg"},
     "system:\n- a\n",
     "Error: expected VFG declaration header at line 2\n"},
    {"KeyNotString",
     {"build-semantic", "in.vfg"},
     kHeading + "  null:\n",
     "Error: VFG declaration key must be a string\n"},
    {"ConversionError",
     {"build-semantic", "in.vfg"},
     kHeading + "  type:\n    id: t\n    keys:\n      .nan: x\n",
     "Error: float key must be finite (got NaN or +/-inf)\n"},
    {"StandaloneNotHeader",
     {"build-semantic", "--standalone", "in.vfg"},
     "\n  system:\n",
     "Error: expected VFG declaration header at line 2\n"},
    {"NulByte",
     {"build-semantic", "in.vfg"},
     kHeading + std::string("  system:\n    id: a\0\n", 21),
     "Error: invalid VFG semantic YAML at lines 5-6\n\nCaused by:\n    control characters are not allowed at line 2 "
     "column 8\n"},
    {"DeepFlowNesting",
     {"build-semantic", "in.vfg"},
     kHeading + "  system:\n    x: " + std::string(500000, '[') + "\n",
     "Error: invalid VFG semantic YAML at lines 5-6\n\nCaused by:\n    nesting depth exceeds the limit of 128 at line "
     "2 "
     "column 132\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BuildSemanticFailure, ::testing::ValuesIn(kFailures), vf::testing::CaseName{});

TEST(BuildSemanticCommand, AliasBombFailsQuickly) {
    TempDir dir;
    std::string source = kHeading + "  system:\n    a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    for (char c = 'b'; c <= 'j'; ++c) {
        const char p = static_cast<char>(c - 1);
        source += std::string("    ") + c + ": &" + c + " [";
        // The first alias has no leading comma, giving [*a, *a, ...] with ten items.
        for (int i = 0; i < 10; ++i) source += std::string(i ? ", *" : "*") + p;
        source += "]\n";
    }
    write_file(dir / "in.vfg", source);
    const auto run = run_vellumforge({"build-semantic", "in.vfg"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        run.err.starts_with("Error: invalid VFG semantic YAML at lines 5-15\n\nCaused by:\n    alias expansion "
                            "exceeds the limit of 1000000 nodes at line "))
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "in.semantic_ast.json"));
}

struct AcceptedCase {
    const char* name;
    bool standalone;
    std::string input;
    std::string json;
};

class BuildSemanticAccepted : public ::testing::TestWithParam<AcceptedCase> {};

// An accepted input must write exactly the expected JSON and print nothing at all.
TEST_P(BuildSemanticAccepted, WritesTheDocument) {
    const AcceptedCase& c = GetParam();
    TempDir dir;
    write_file(dir / "in.vfg", c.input);
    std::vector<std::string> args{"build-semantic", "in.vfg"};
    if (c.standalone) args.push_back("--standalone");
    const auto run = run_vellumforge(args, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(read_file(dir / "in.semantic_ast.json"), c.json);
}

// An empty document still has its type and an empty declarations array, and the file ends without
// a newline.
const std::string kEmpty = "{\n  \"type\": \"vfg_semantic_document\",\n  \"declarations\": []\n}";
const std::string kOneSystem =
    "{\n  \"type\": \"vfg_semantic_document\",\n  \"declarations\": [\n    {\n      \"kind\": \"system\",\n"
    "      \"source\": {\n        \"start_line\": START,\n        \"end_line\": END\n      },\n      \"value\": {\n"
    "        \"id\": \"s\"\n      }\n    }\n  ]\n}";

// Fills the START and END placeholders (5 and 3 characters long) with the line range of the single
// declaration.
std::string one_system(int start, int end) {
    std::string text = kOneSystem;
    text.replace(text.find("START"), 5, std::to_string(start));
    text.replace(text.find("END"), 3, std::to_string(end));
    return text;
}

const AcceptedCase kAccepted[] = {
    {"EmptyFile", false, "", kEmpty},
    {"EmptyFileStandalone", true, "", kEmpty},
    {"BlankLines", false, "\n\n\n\n", kEmpty},
    {"BlankLinesStandalone", true, "\n   \n\n", kEmpty},
    {"Bom", false, "\xEF\xBB\xBFTitle\n\n1 A\n\n  system:\n    id: s\n", one_system(5, 6)},
    {"LoneCarriageReturn", false, "1 A\rB\n\n  system:\n    id: s\n", one_system(3, 4)},
    {"Crlf", false, "Title\r\n\r\n1 A\r\n\r\n  system:\r\n    id: s\r\n", one_system(5, 6)},
    {"LongNarrativeLine", false, "Title\n\n1 A\n\n" + std::string(10 * 1024 * 1024, 'x') + "\n  system:\n    id: s\n",
     one_system(6, 7)},
};

INSTANTIATE_TEST_SUITE_P(Cases, BuildSemanticAccepted, ::testing::ValuesIn(kAccepted), vf::testing::CaseName{});

}  // namespace
}  // namespace vf::cli
