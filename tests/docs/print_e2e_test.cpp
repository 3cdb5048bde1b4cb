// End-to-end tests of `project pdf`, `build-pdf` and `build --profile` with
// the print profile, through the real program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

// Each test copies a fixture from here into its own TempDir and runs the program there, so every
// page and AST the program writes lands in the temporary copy.
const fs::path kFixtures = fs::path(VF_FIXTURES_DIR) / "docs";
const fs::path kGolden = kFixtures / "golden";
// The opening tag of the polish style block: finding it shows a page was polished, and counting it
// shows the block went in exactly once.
const std::string kMarker = "<style id=\"pwz-build-pdf-polish\">";

// Counts overlapping matches because the search resumes one character after each hit, not after
// the whole match. For example, count("aaa", "aa") is 2. An empty part is found at every position
// from 0 to text.size(), which gives text.size() + 1.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A project whose sidecar sets every render option: the whole screen page and
// the whole print page.
TEST(ProjectPdf, EveryOptionScreenAndPrintPages) {
    TempDir dir;
    dir.copy_in(kFixtures / "printed");
    // A successful pdf run must print nothing at all, on either stream.
    auto run = run_vellumforge({"project", "pdf", "printed"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    // The html run comes second so the listing can check the screen page and the print page side
    // by side, with the two AST files and nothing else.
    run = run_vellumforge({"project", "html", "printed"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(files_in(dir / "printed"),
              (std::vector<std::string>{"SIDECAR", "input.vfg", "printed.base_ast.json", "printed.final_ast.json",
                                        "printed.html", "printed.print.html"}));
    const std::string print = read_file(dir / "printed/printed.print.html");
    expect_golden(kGolden / "printed.print.html", print);
    expect_golden(kGolden / "printed.html", read_file(dir / "printed/printed.html"));
    // The polish block once, right before the only </head>.
    EXPECT_EQ(count(print, kMarker), 1u);
    // The style's closing tag right before </head> shows the polish block is the last thing in the
    // head.
    EXPECT_NE(print.find("</style>\n</head>"), std::string::npos);
}

// Every way of asking for the print page must give the same bytes. `build --profile` accepts "pdf"
// and "print" in any case, but a name with a leading or trailing space still gets the print
// runtime and no polish.
TEST(ProjectPdf, HiddenCommandsAndPolish) {
    TempDir dir;
    dir.copy_in(kFixtures / "printed");
    // pdf.html, written by project pdf with -o, is the reference page for the rest of the test.
    // build-pdf then writes printed.print.html in the project directory.
    ASSERT_EQ(run_vellumforge({"project", "pdf", "printed", "-o", "pdf.html"}, dir.path()).status, 0);
    ASSERT_EQ(run_vellumforge({"build-pdf", "printed"}, dir.path()).status, 0);
    EXPECT_EQ(read_file(dir / "printed/printed.print.html"), read_file(dir / "pdf.html"));
    struct Case {
        std::string profile;
        bool print;
        bool polished;
    };
    // Each case gives a profile value, whether its page carries the print runtime, and whether it
    // carries the polish block.
    for (const Case& c : {Case{"PDF", true, true}, Case{"Print", true, true}, Case{" pdf", true, false},
                          Case{"print ", true, false}, Case{"html", false, false}, Case{"screen", false, false}}) {
        // "--o" is the long form of -o. Every case overwrites the same b.html.
        const auto run = run_vellumforge({"build", "printed", "--o", "b.html", "--profile", c.profile}, dir.path());
        ASSERT_EQ(run.status, 0) << c.profile << run.err;
        const std::string page = read_file(dir / "b.html");
        EXPECT_EQ(page.find("data-pwz-print-runtime") != std::string::npos, c.print) << c.profile;
        EXPECT_EQ(page.find(kMarker) != std::string::npos, c.polished) << c.profile;
        // A polished build page is byte for byte the page that project pdf writes.
        if (c.polished) {
            EXPECT_EQ(page, read_file(dir / "pdf.html"));
        }
    }
    // build keeps <name>.html whatever its profile.
    ASSERT_EQ(run_vellumforge({"build", "printed", "--profile", "pdf"}, dir.path()).status, 0);
    // Without an output option, build writes printed.html even under the pdf profile, and its
    // content is the print page.
    EXPECT_EQ(read_file(dir / "printed/printed.html"), read_file(dir / "pdf.html"));
}

// Where the polish block goes depends on the project's base template: nowhere if the template
// already holds the marker name, before the last </head> if there are several, and at the very end
// if there is none.
TEST(ProjectPdf, PolishPlacementFollowsTheBaseTemplate) {
    TempDir dir;
    const fs::path project = dir.copy_in(kFixtures / "basic");
    fs::create_directories(project / "SIDECAR/templates");
    // Only the bare name "pwz-build-pdf-polish" appears here, inside a comment, yet it is enough
    // to count the page as already polished.
    const std::string marked = "<html><head><!-- pwz-build-pdf-polish --></head><body>{BODY}</body></html>";
    const std::string two_heads = "<head>a</head><head>b</head>{BODY}";
    const std::string no_head = "<body>{BODY}</body>";
    // The same project is reused, so each round overwrites base.html and then basic.print.html.
    for (const std::string& base : {marked, two_heads, no_head}) {
        write_file(project / "SIDECAR/templates/base.html", base);
        const auto run = run_vellumforge({"project", "pdf", "basic"}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string page = read_file(project / "basic.print.html");
        if (base == marked) {
            EXPECT_EQ(page.find(kMarker), std::string::npos);
        } else if (base == two_heads) {
            EXPECT_EQ(count(page, kMarker), 1u);
            // With two heads, the block goes into the second one, after its text.
            EXPECT_LT(page.find("<head>b"), page.find(kMarker));
            EXPECT_TRUE(page.find("</style>\n</head>") != std::string::npos) << page;
        } else {
            // Without any </head>, the block is added to the end of the page.
            EXPECT_TRUE(page.ends_with("</style>\n")) << page;
        }
    }
    // The screen page is never polished, whatever its template holds.
    ASSERT_EQ(run_vellumforge({"project", "html", "basic"}, dir.path()).status, 0);
    // Even though the base template is now the last one written (the no-head one), the html
    // command adds no polish.
    EXPECT_EQ(read_file(project / "basic.html").find(kMarker), std::string::npos);
}

// Without a sidecar file the print page reads SIDECAR/css/print.css, so a
// project's own print sheet brings chapter breaks only when asked for.
TEST(ProjectPdf, WithoutSidecarTheDefaultPrintSheetIsRead) {
    TempDir dir;
    const fs::path project = dir.copy_in(kFixtures / "basic");
    auto run = run_vellumforge({"project", "pdf", "basic"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string page = read_file(project / "basic.print.html");
    // The basic fixture has no print sheet, so the page has no @page rule.
    EXPECT_EQ(page.find("@page"), std::string::npos);
    fs::create_directories(project / "SIDECAR/css");
    // Writing the default sheet path is enough; no sidecar.yaml names it.
    write_file(project / "SIDECAR/css/print.css", "@page { size: A4; }");
    run = run_vellumforge({"project", "pdf", "basic"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    page = read_file(project / "basic.print.html");
    // The sheet's text sits in an indented style element, followed by a blank line and then the
    // polish block.
    EXPECT_NE(page.find("  <style>\n@page { size: A4; }\n</style>\n\n" + kMarker), std::string::npos);
    // The cover still comes from the fixture's VFG front matter.
    EXPECT_NE(page.find("<div class=\"cover-title\">Widget Handbook</div>"), std::string::npos);
    EXPECT_NE(page.find("<dd>Docs Team</dd>"), std::string::npos);
}

// Document metadata cannot leave the margin-box style element.
TEST(ProjectPdf, MetadataStaysInsideTheMarginBoxStrings) {
    // Each case gives the author value, the CSS string expected in the top-left margin box, and
    // the HTML expected in the cover metadata.
    const struct {
        const char* author;
        const char* left_box;  // the escaped header string
        const char* html;      // the author's text in the cover metadata
    } cases[] = {
        {"</style><script>alert(1)</script>", "\"\\3C /style\\3E \\3C script\\3E alert(1)\\3C /script\\3E \"",
         "<dd>&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;</dd>"},
        // A form feed would end the CSS string and let the rest become rules.
        {"A\f}} body{background:url(http://127.0.0.1:1/leak)}",
         "\"A\\C }} body{background:url(http://127.0.0.1:1/leak)}\"",
         "<dd>A\f}} body{background:url(http://127.0.0.1:1/leak)}</dd>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.author);
        TempDir dir;
        // The print sheet is empty and the sidecar turns on only the header, so the author can
        // only reach the page through the @top-left box and the cover.
        fs::create_directories(dir / "evil/SIDECAR/css");
        write_file(dir / "evil/input.vfg",
                   std::string("Evil\n\n  Author: ") + c.author + "\n  Version: v2026.01.01\n\n1 A\n\nText.\n");
        write_file(dir / "evil/SIDECAR/css/print.css", "");
        write_file(dir / "evil/SIDECAR/sidecar.yaml",
                   "render:\n  css:\n    print: SIDECAR/css/print.css\n  pdf:\n    header:\n      enabled: true\n");
        const auto run = run_vellumforge({"project", "pdf", "evil"}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        // The pdf command writes the ASTs and the print page only; it writes no screen page.
        EXPECT_EQ(files_in(dir / "evil"),
                  (std::vector<std::string>{"SIDECAR", "evil.base_ast.json", "evil.final_ast.json", "evil.print.html",
                                            "input.vfg"}));
        const std::string page = read_file(dir / "evil/evil.print.html");
        // The author's raw tag must not survive anywhere in the page.
        EXPECT_EQ(page.find("<script>alert"), std::string::npos);
        // In the header string, < and > become hex escapes and the form feed becomes \C plus one
        // space, so the value cannot end the CSS string.
        EXPECT_NE(page.find(std::string("@top-left { content: ") + c.left_box + ";"), std::string::npos);
        // In the cover, markup is entity-escaped, while the form feed and braces pass through as
        // text.
        EXPECT_NE(page.find(c.html), std::string::npos);
    }
}

TEST(ProjectPdf, Errors) {
    TempDir dir;
    dir.copy_in(kFixtures / "basic");
    // A path ending in input.vfg selects file mode. File mode needs -o, and without it the run
    // fails with status 1 and an "Error: " prefix.
    auto run = run_vellumforge({"project", "pdf", "basic/input.vfg"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: -o/--o is required in file mode\n");
    // A directory path selects project mode even for build-pdf, and project mode rejects
    // --sidecar.
    run = run_vellumforge({"build-pdf", "basic", "--sidecar", "x.yaml"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Error: --sidecar is not allowed in project mode; use the project's SIDECAR/sidecar.yaml instead.\n");
    // File mode with -o writes exactly that file.
    run = run_vellumforge({"project", "pdf", "basic/input.vfg", "-o", "f.html"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(read_file(dir / "f.html").find(kMarker), std::string::npos);
    // File mode writes only the named file: no ASTs or pages appear next to the input.
    EXPECT_EQ(files_in(dir / "basic"), (std::vector<std::string>{"input.vfg"}));
}

}  // namespace
}  // namespace vf::docs
