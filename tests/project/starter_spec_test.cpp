// The specification starter's input.vfg through the real program: the long
// language reference that `init` writes must validate, build a model and parse
// as a narrative, and keep the title block and closing line a new project has.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using vf::testing::read_file;
using vf::testing::run_vellumforge;
using vf::testing::TempDir;

// VF_STARTER_SPEC_SOURCE is supplied by the build as the path to the starter's input.vfg.
const fs::path kStarter = VF_STARTER_SPEC_SOURCE;

// getline drops each newline, so a final newline adds no empty last line, and lines.back() is the
// last line of text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(SpecificationStarter, ValidatesWithoutDiagnostics) {
    // A clean validation means exit status 0, the success line on stdout and nothing at all on
    // stderr.
    const auto run = run_vellumforge({"validate", kStarter.string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Validation successful"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

TEST(SpecificationStarter, BuildsTheModelRootedAtTheSpecificationSystem) {
    TempDir dir;
    const auto out = dir / "model.json";
    const auto run = run_vellumforge({"model", kStarter.string(), "-o", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = read_file(out);
    EXPECT_NE(json.find("\"root_id\": \"org.vellumforge.vfg\""), std::string::npos);
    EXPECT_NE(json.find("\"requirement_id\": \"VFG-GEN-001\""), std::string::npos);
}

TEST(SpecificationStarter, NarrativeParses) {
    TempDir dir;
    const auto out = dir / "ast.json";
    const auto run = run_vellumforge({"parse", kStarter.string(), "-o", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = read_file(out);
    EXPECT_NE(json.find("\"title\": \"VFG Specification\""), std::string::npos);
    EXPECT_NE(json.find("\"node_id\": \"sec-48.8\""), std::string::npos);
}

// More than nine lines guarantees that the eight head lines can be indexed and that the closing
// line is not one of them.
TEST(SpecificationStarter, TitleBlockAndClosingLine) {
    const auto lines = lines_of(read_file(kStarter));
    ASSERT_GT(lines.size(), 9u);
    const std::vector<std::string> head = {
        "VFG Specification",
        "Velmora (VFG) Language Specification",
        "",
        " Author: Project Author",
        " Version: v2026.08.06-2000",
        " Language: en",
        " Status: RC4",
        " Comments: Rust, Zig, Python, namespaces, versioning, and generalized root schematics.",
    };
    for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
    EXPECT_EQ(lines.back(), "==== End of VFG 1.0 Language Specification ====");
}

}  // namespace
