// End-to-end tests of `parse` and `parse-narrative` through the real program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/case_name.hpp"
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

// Both paths come from macros the build defines, and the golden files live in the fixtures'
// "parser" folder.
const fs::path kExamples = VF_EXAMPLES_DIR;
const fs::path kGolden = fs::path(VF_FIXTURES_DIR) / "parser";

class ParseExample : public ::testing::TestWithParam<std::string> {};

// The example is copied into a fresh temporary directory so the default output lands there. The
// run must exit 0 with nothing on stdout or stderr before its output is compared with the golden
// file.
TEST_P(ParseExample, ParseWritesTheSourceAst) {
    const std::string stem = GetParam();
    TempDir dir;
    fs::copy_file(kExamples / (stem + ".vfg"), dir / (stem + ".vfg"));
    const auto run = run_vellumforge({"parse", stem + ".vfg"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    expect_golden(kGolden / (stem + ".source_ast.json"), read_file(dir / (stem + ".source_ast.json")));
}

TEST_P(ParseExample, ParseNarrativeWritesTheNarrativeAst) {
    const std::string stem = GetParam();
    TempDir dir;
    fs::copy_file(kExamples / (stem + ".vfg"), dir / (stem + ".vfg"));
    const auto run = run_vellumforge({"parse-narrative", stem + ".vfg"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    expect_golden(kGolden / (stem + ".narrative_ast.json"), read_file(dir / (stem + ".narrative_ast.json")));
}

// Each stem names both an example "<stem>.vfg" and its golden "<stem>.source_ast.json" and
// "<stem>.narrative_ast.json".
INSTANTIATE_TEST_SUITE_P(Examples, ParseExample, ::testing::Values("order-service", "inventory-sync"),
                         vf::testing::CaseName{});

const std::string kCover = "Title\n\n  Author: Ann\n  Version: v2024.01.05\n\n";  // lines 1 to 5

// With "-o" the working directory must hold only "docs" and "out.json", and "docs" must still hold
// only the input. This shows no default file is also written beside the input.
TEST(ParseCommand, ExplicitOutputStillNeedsNoOtherFile) {
    for (const char* command : {"parse", "parse-narrative"}) {
        TempDir dir;
        fs::create_directory(dir / "docs");
        write_file(dir / "docs/spec.vfg", kCover + "1 Scope\n\nText.\n");
        const auto run = run_vellumforge({command, "docs/spec.vfg", "-o", "out.json"}, dir.path());
        EXPECT_EQ(run.status, 0) << command << ": " << run.err;
        EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"docs", "out.json"})) << command;
        EXPECT_EQ(files_in(dir / "docs"), std::vector<std::string>{"spec.vfg"}) << command;
    }
}

// Only the last extension is stripped from "spec.v1.vfg", so both outputs keep the stem "spec.v1"
// and land in "docs", not in the working directory.
TEST(ParseCommand, DefaultFilesLieBesideTheInput) {
    TempDir dir;
    fs::create_directory(dir / "docs");
    write_file(dir / "docs/spec.v1.vfg", kCover + "1 Scope\n\nText.\n");
    EXPECT_EQ(run_vellumforge({"parse", "docs/spec.v1.vfg"}, dir.path()).status, 0);
    EXPECT_EQ(run_vellumforge({"parse-narrative", "docs/spec.v1.vfg"}, dir.path()).status, 0);
    EXPECT_EQ(files_in(dir / "docs"),
              (std::vector<std::string>{"spec.v1.narrative_ast.json", "spec.v1.source_ast.json", "spec.v1.vfg"}));
}

// The same duplicate "id" keys make "parse" fail (see ParseYamlError), yet "parse-narrative" must
// succeed. The "line": 6 check ties the heading "1 Scope" to its real source line.
TEST(ParseCommand, NarrativeParseIgnoresTheRegions) {
    TempDir dir;
    write_file(dir / "in.vfg", kCover + "1 Scope\n\n  system:\n    id: a\n    id: b\n\nText.\n");
    const auto run = run_vellumforge({"parse-narrative", "in.vfg"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string json = read_file(dir / "in.narrative_ast.json");
    EXPECT_NE(json.find("\"text\": \"Text.\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"line\": 6"), std::string::npos) << json;
}

TEST(ParseCommand, WindowsLineEndingsAreLineEndings) {
    TempDir dir;
    std::string source = kCover + "1 Scope\n\nText.\n";
    // A "\r" is inserted before each "\n", which then sits at at+1, so the search resumes at at+2.
    // For example, "A\n" becomes "A\r\n" and the next search starts at index 3.
    for (std::size_t at = source.find('\n'); at != std::string::npos; at = source.find('\n', at + 2)) {
        source.insert(at, "\r");
    }
    write_file(dir / "in.vfg", source);
    const auto run = run_vellumforge({"parse-narrative", "in.vfg", "-o", "crlf.json"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    write_file(dir / "lf.vfg", kCover + "1 Scope\n\nText.\n");
    EXPECT_EQ(run_vellumforge({"parse-narrative", "lf.vfg", "-o", "lf.json"}, dir.path()).status, 0);
    // The CRLF and LF inputs must give byte-identical JSON.
    EXPECT_EQ(read_file(dir / "crlf.json"), read_file(dir / "lf.json"));
}

struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;  // written to in.vfg unless empty
    std::string stderr_text;
};

// gtest prints each parameter by its name instead of dumping the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ParseFailure : public ::testing::TestWithParam<FailureCase> {};

// The directory listing taken before the run must match the one after. The run must exit with
// status 1, print nothing on stdout and print exactly the expected text on stderr.
TEST_P(ParseFailure, ReportsOneErrorAndWritesNothing) {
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

std::string deep_list() {
    std::string text = kCover + "1 A\n\n";
    for (int depth = 0; depth < 1000; ++depth) text += std::string(2 * depth, ' ') + "- item\n";
    return text;
}

const FailureCase kFailures[] = {
    {"ParseMissingInput",
     {"parse", "missing.vfg"},
     "",
     "Error: failed to read input file: missing.vfg\n\nCaused by:\n    No such file or directory\n"},
    {"NarrativeMissingInput",
     {"parse-narrative", "missing.vfg"},
     "",
     "Error: failed to read input file: missing.vfg\n\nCaused by:\n    No such file or directory\n"},
    {"ParseNarrativeError",
     {"parse", "in.vfg"},
     kCover + "1 Scope\n\nText \n\n  system:\n    id: a\n    id: b\n",
     "Error: failed to parse PWZ narrative regions\n\nCaused by:\n    Line 8: Trailing whitespace is forbidden.\n"},
    {"NarrativeError",
     {"parse-narrative", "in.vfg"},
     kCover + "1 Scope\n\nText \n",
     "Error: Line 8: Trailing whitespace is forbidden.\n"},
    {"CarriageReturnInsideALine",
     {"parse-narrative", "in.vfg"},
     kCover + "1 Scope\n\nText\r.\n",
     "Error: Line 8: Windows-style CR characters are forbidden.\n"},
    {"CoverValidation",
     {"parse-narrative", "in.vfg"},
     "Title\n\n  Author: Ann\n\n1 Scope\n\n",
     "Error: Cover validation error: missing mandatory metadata field 'Version'.\n"},
    {"NumberTooLarge",
     {"parse-narrative", "in.vfg"},
     kCover + "99999999999999999999 Big\n\n",
     "Error: number too large to fit in target type\n"},
    {"DeepList",
     {"parse", "in.vfg"},
     deep_list(),
     "Error: failed to parse PWZ narrative regions\n\nCaused by:\n    Line 11: Nested bullet list maximum depth is 3 "
     "levels (0..2 indentation levels).\n"},
    {"ParseYamlError",
     {"parse", "in.vfg"},
     kCover + "1 Scope\n\n  system:\n    id: a\n    id: b\n",
     "Error: invalid VFG semantic YAML at lines 8-10\n\nCaused by:\n    duplicate mapping key 'id' (first at line 2) "
     "at "
     "line 3 column 3\n"},
    {"ParseDuplicateId",
     {"parse", "in.vfg"},
     kCover + "1 Scope\n\n  system:\n    id: a\n\n  module:\n    id: a\n",
     "Error: duplicate semantic id 'a': first declared as 'system' at lines 8-9, repeated as 'module' at lines "
     "11-12\n"},
    {"OutputDirectoryMissing",
     {"parse", "in.vfg", "-o", "nodir/out.json"},
     kCover + "1 Scope\n\n",
     "Error: failed to write output file: nodir/out.json\n\nCaused by:\n    No such file or directory\n"},
    {"NarrativeOutputDirectoryMissing",
     {"parse-narrative", "in.vfg", "-o", "nodir/out.json"},
     kCover + "1 Scope\n\n",
     "Error: failed to write output file: nodir/out.json\n\nCaused by:\n    No such file or directory\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseFailure, ::testing::ValuesIn(kFailures), vf::testing::CaseName{});

TEST(ParseCommand, HundredThousandLineSource) {
    TempDir dir;
    std::string text = kCover;
    int sections = 0;
    // Each pass adds exactly ten lines, so "line" follows the first line of each section. Passes
    // at 6, 16, …, 99996 give 10000 sections and a source of about 100000 lines.
    for (int line = 6; line <= 100000; line += 10) {
        text += std::to_string(++sections) + " Section\n\nParagraph line\nand more\n\n- a\n  - b\n\n1) x\n\n";
    }
    write_file(dir / "big.vfg", text);
    const auto run = run_vellumforge({"parse", "big.vfg"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string json = read_file(dir / "big.source_ast.json");
    // The last section's id, "sec-10000", must appear, so the whole file was parsed.
    EXPECT_NE(json.find("\"node_id\": \"sec-" + std::to_string(sections) + "\""), std::string::npos);
}

}  // namespace
}  // namespace vf::cli
