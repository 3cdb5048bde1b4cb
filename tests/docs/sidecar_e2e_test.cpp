// End-to-end tests of sidecar injections through the real program: the page
// and FINAL JSON of a sidecar that uses every entry kind, and what strict and
// lenient builds print and write when entries go wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/golden.hpp"
#include "run_binary.hpp"

namespace vf::docs {
namespace {

namespace fs = std::filesystem;
using vf::testing::expect_golden;
using vf::testing::files_in;
using vf::testing::read_file;
using vf::testing::run_vellumforge;
using vf::testing::TempDir;
using vf::testing::write_file;

// The fixtures root comes from the VF_FIXTURES_DIR compile definition.
const fs::path kFixtures = fs::path(VF_FIXTURES_DIR) / "docs";
const fs::path kGolden = kFixtures / "golden";

// Section 1 holds two paragraphs around a two-item list, three child blocks in all, and section 2
// holds none. The error texts below depend on these counts.
const std::string kSource =
    "Title\n\n  Author: Ann\n  Version: v2024.01.05\n\n"
    "1 One\n\nFirst.\n\n- a\n- b\n\nSecond.\n\n"
    "2 Two\n";

// A project "p" whose sidecar is `yaml`.
fs::path make_project(const TempDir& dir, const std::string& yaml) {
    // The project name "p" also names the outputs, such as p.base_ast.json and p.html, written
    // into this folder.
    const fs::path project = dir / "p";
    fs::create_directories(project / "SIDECAR");
    write_file(project / "input.vfg", kSource);
    write_file(project / "SIDECAR/sidecar.yaml", yaml);
    return project;
}

// A valid sidecar must build silently with status 0. The page and the final AST JSON must both
// match their golden files.
TEST(SidecarBuild, EveryEntryKindGoldenPage) {
    TempDir dir;
    dir.copy_in(kFixtures / "sidecar");
    const auto run = run_vellumforge({"project", "html", "sidecar"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    expect_golden(kGolden / "sidecar.html", read_file(dir / "sidecar/sidecar.html"));
    expect_golden(kGolden / "sidecar.final_ast.json", read_file(dir / "sidecar/sidecar.final_ast.json"));
    // The hidden build merges the same way.
    const auto build = run_vellumforge({"build", "sidecar", "--o", "build.html"}, dir.path());
    ASSERT_EQ(build.status, 0) << build.err;
    EXPECT_EQ(read_file(dir / "build.html"), read_file(dir / "sidecar/sidecar.html"));
}

// Pairs a sidecar text with the exact stderr expected from the program.
struct Case {
    std::string yaml;
    std::string err;
};

// A default (strict) build stops at its single bad entry with status 1 and an "Error: … Caused
// by:" report. The block range end is inclusive: [0..=3] names four blocks, one more than the
// three children of section 1.
TEST(SidecarBuild, StrictBuildFailsAtTheFirstProblem) {
    const Case cases[] = {
        {"injections:\n  - {type: paragraph, text: x, target: {section: '1', where: 1}}\n",
         "Error: failed to validate target keys for injection #0 (paragraph)\n\nCaused by:\n    unsupported target "
         "selector key(s): where\n"},
        {"injections:\n  - {type: paragraph, text: x, target: {section: '4'}}\n",
         "Error: failed to apply injection #0 (paragraph)\n\nCaused by:\n    target section not found: 4\n"},
        {"reclassify:\n  - {type: caution, target: {section: '1'}}\n",
         "Error: failed to apply reclassify #0 (caution)\n\nCaused by:\n    unsupported reclassify type: caution\n"},
        {"injections:\n  - {type: quote, target: {section: '1'}}\n",
         "Error: failed to apply injection #0 (quote)\n\nCaused by:\n    unsupported injection type: quote\n"},
        {"reclassify:\n  - {type: note, target: {section: '2', start_block: 0, end_block: 0}}\n",
         "Error: failed to apply reclassify #0 (note)\n\nCaused by:\n    section 2 has no child blocks\n"},
        {"reclassify:\n  - {type: note, target: {section: '1', start_block: 0, end_block: 3}}\n",
         "Error: failed to apply reclassify #0 (note)\n\nCaused by:\n    admonition block range [0..=3] exceeds "
         "section "
         "'1' child count 3\n"},
        {"injections:\n  - {type: note, target: {section: '1', after_block: 7}}\n",
         "Error: failed to apply injection #0 (note)\n\nCaused by:\n    after_block=7 is out of range for section '1' "
         "with 3 child blocks\n"},
        {"injections:\n  - {type: note, target: {section: '1', after_paragraph: 2}}\n",
         "Error: failed to apply injection #0 (note)\n\nCaused by:\n    target paragraph #2 not found in section 1\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        make_project(dir, c.yaml);
        const auto run = run_vellumforge({"project", "html", "p"}, dir.path());
        EXPECT_EQ(run.status, 1) << c.yaml;
        EXPECT_EQ(run.err, c.err);
        // After a failure only the base AST has been written; no final AST or page exists.
        EXPECT_EQ(files_in(dir / "p"), (std::vector<std::string>{"SIDECAR", "input.vfg", "p.base_ast.json"}));
    }
}

// A lenient build reports each bad entry as a WARN line and carries on. A bad reclassify type, a
// bad injection type or a missing section skips the entry. An unknown paragraph or block index
// falls back to appending.
TEST(SidecarBuild, LenientBuildWarnsAndGoesOn) {
    TempDir dir;
    make_project(dir,
                 "reclassify:\n"
                 "  - {type: caution, target: {section: '1', start_block: 0, end_block: 0}}\n"
                 "injections:\n"
                 "  - {type: quote, target: {section: '1'}}\n"
                 "  - {type: paragraph, text: x, target: {section: '9'}}\n"
                 "  - {type: paragraph, text: Added, target: {section: '1', after_paragraph: 4, where: 1, at: 2}}\n"
                 "  - {type: note, text: Late, target: {section: '1', after_block: 9}}\n"
                 "  - {type: note, target: {section: '2', start_block: 0, end_block: 1}}\n");
    const auto run = run_vellumforge({"project", "html", "p", "--no-strict"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Unknown selector keys are listed sorted ("at, where"), yet that entry is still applied. The
    // block count reads 4 because "Added" was already appended, so entries apply in order.
    EXPECT_EQ(run.err,
              "WARN: unsupported reclassify type: caution\n"
              "WARN: unsupported injection type: quote\n"
              "WARN: target section not found: 9\n"
              "WARN: unsupported target selector key(s): at, where\n"
              "WARN: target paragraph #4 not found in section 1; appending\n"
              "WARN: after_block=9 is out of range for section '1' with 4 child blocks; appending\n"
              "WARN: section 2 has no child blocks\n");
    // A lenient build writes the final AST and page as well as the base AST.
    EXPECT_EQ(files_in(dir / "p"),
              (std::vector<std::string>{"SIDECAR", "input.vfg", "p.base_ast.json", "p.final_ast.json", "p.html"}));
    const std::string page = read_file(dir / "p/p.html");
    EXPECT_NE(page.find("<p class=\"pwz-paragraph\">Added</p>"), std::string::npos) << page;
    // Both fallbacks append, so "Added" must come before "Late".
    EXPECT_LT(page.find(">Added<"), page.find(">Late<"));
}

// These problems fail even with --no-strict: a figure without src, csv of only whitespace, a
// start/end pair mixed from two selector spellings, and start after end. Any warnings from earlier
// entries are still printed first.
TEST(SidecarBuild, HardProblemsFailLenientBuildsToo) {
    const Case cases[] = {
        {"injections:\n  - {type: quote, target: {section: '1'}}\n  - {type: figure, target: {section: '1'}}\n",
         "WARN: unsupported injection type: quote\n"
         "Error: failed to apply injection #1 (figure)\n\nCaused by:\n    figure injection requires src\n"},
        {"injections:\n  - {type: table, csv: \" \", target: {section: '1'}}\n",
         "Error: failed to apply injection #0 (table)\n\nCaused by:\n    inline table data is empty\n"},
        {"reclassify:\n  - {type: tip, target: {section: '1', from_block: 1, end_block: 2}}\n",
         "Error: failed to apply reclassify #0 (tip)\n\nCaused by:\n    reclassify admonition requires start/end block "
         "selectors (start_block/end_block, from_block/to_block, start_node/end_node, or from_node/to_node)\n"},
        {"injections:\n  - {type: tip, target: {section: '1', start_node: 2, end_node: 1}}\n",
         "Error: failed to apply injection #0 (tip)\n\nCaused by:\n    invalid admonition block range: start_block > "
         "end_block\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        make_project(dir, c.yaml);
        const auto run = run_vellumforge({"project", "html", "p", "--no-strict"}, dir.path());
        EXPECT_EQ(run.status, 1) << c.yaml;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(files_in(dir / "p"), (std::vector<std::string>{"SIDECAR", "input.vfg", "p.base_ast.json"}));
    }
}

// Errors while reading the sidecar text fail with status 1 in both lenient and explicit --sidecar
// modes. Each message carries a line and column. A numeric section, a negative block index and a
// reclassify map instead of a list are all rejected.
TEST(SidecarBuild, SidecarReadErrors) {
    const Case cases[] = {
        {"injections:\n  - {type: note, target: {section: 1}}\n",
         "Error: failed to extract injections from sidecar YAML\n\nCaused by:\n    invalid type: integer `1`, expected "
         "a string at line 2 column 36\n"},
        {"structure:\n  reclassify:\n    - {type: note, target: {section: '1', end_block: -2}}\n",
         "Error: failed to extract injections from sidecar YAML\n\nCaused by:\n    invalid value: integer `-2`, "
         "expected usize at line 3 column 54\n"},
        {"reclassify: {type: note}\n",
         "Error: failed to extract injections from sidecar YAML\n\nCaused by:\n    invalid type: map, expected a "
         "sequence at line 1 column 13\n"},
    };
    for (const Case& c : cases) {
        for (const char* strictness : {"--no-strict", "--sidecar"}) {
            TempDir dir;
            make_project(dir, c.yaml);
            std::vector<std::string> args = {"project", "html", "p"};
            if (std::string(strictness) == "--no-strict") {
                args.push_back("--no-strict");
            } else {
                // The explicit mode names the input and sidecar directly and writes to out.html,
                // so the two checks below cover where either mode would have written.
                args = {"project", "html", "p/input.vfg", "--sidecar", "p/SIDECAR/sidecar.yaml", "-o", "out.html"};
            }
            const auto run = run_vellumforge(args, dir.path());
            EXPECT_EQ(run.status, 1) << c.yaml;
            EXPECT_EQ(run.err, c.err);
            EXPECT_FALSE(fs::exists(dir / "out.html"));
            EXPECT_FALSE(fs::exists(dir / "p/p.html"));
        }
    }
}

TEST(SidecarBuild, ShowcaseExamplePlacesEverythingWhereItsSidecarSays) {
    TempDir dir;
    // The showcase example lives two directory levels above the fixtures root.
    const fs::path example = fs::path(VF_FIXTURES_DIR).parent_path().parent_path() / "examples/sidecar-showcase";
    fs::copy(example, dir / "showcase", fs::copy_options::recursive);
    const auto run = run_vellumforge({"project", "html", "showcase"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const std::string page = read_file(dir / "showcase/showcase.html");
    // In page order: the note first in section 1, the figure after its first
    // paragraph, the table in section 2, then in section 3 the code block
    // after the first paragraph, the tip after the list and the wrapped
    // last two paragraphs.
    const std::string markers[] = {
        ">Where this comes from<",
        "keeps an inventory",
        "<figure",
        "places the project mark",
        ">2</span>",
        "lists the ways of placing",
        ">Ways of placing material<",
        "<th>Capability</th>",
        ">3</span>",
        "Run the service",
        ">Starting the service<",
        "stop it with an interrupt",
        ">TIP<",
        "writes its log",
        ">Before you deploy<",
        "Keep the configuration",
        "Review the log",
    };
    // Each search starts after the previous match, so the markers must appear in this exact order,
    // not merely somewhere in the page.
    std::size_t at = 0;
    for (const std::string& marker : markers) {
        const std::size_t found = page.find(marker, at);
        ASSERT_NE(found, std::string::npos) << marker;
        at = found + marker.size();
    }
}

}  // namespace
}  // namespace vf::docs
