// End-to-end tests of `project html` and `build` through the real program.

#include <gtest/gtest.h>
#include <sys/stat.h>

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

const fs::path kFixtures = fs::path(VF_FIXTURES_DIR) / "docs";
const fs::path kGolden = kFixtures / "golden";
// The cover block that precedes each hand-written input in StepOrderOnFailures.
const std::string kCover = "Title\n\n  Author: Ann\n  Version: v2024.01.05\n\n";

// In project mode the page and the BASE and FINAL ASTs land inside the project directory, named
// after it, while the projection path resolves against the starting directory. With no SIDECAR in
// `basic`, FINAL equals BASE byte for byte.
TEST(ProjectHtml, BuiltInTemplatesProjectMode) {
    TempDir dir;
    dir.copy_in(kFixtures / "basic");
    const auto run = run_vellumforge({"project", "html", "basic", "--projection-json", "model.json"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(files_in(dir / "basic"),
              (std::vector<std::string>{"basic.base_ast.json", "basic.final_ast.json", "basic.html", "input.vfg"}));
    expect_golden(kGolden / "basic.html", read_file(dir / "basic/basic.html"));
    expect_golden(kGolden / "basic.base_ast.json", read_file(dir / "basic/basic.base_ast.json"));
    EXPECT_EQ(read_file(dir / "basic/basic.final_ast.json"), read_file(dir / "basic/basic.base_ast.json"));
    expect_golden(kGolden / "basic.projection.json", read_file(dir / "model.json"));
}

// The `doc` alias with -o, and `build` with the --o spelling and the profile " Web " (padded with
// spaces and in mixed case), both write exactly the golden page of `project html`.
TEST(ProjectHtml, DocAliasAndBuildWriteTheSamePage) {
    TempDir dir;
    dir.copy_in(kFixtures / "basic");
    ASSERT_EQ(run_vellumforge({"project", "doc", "basic", "-o", "doc.html"}, dir.path()).status, 0);
    ASSERT_EQ(run_vellumforge({"build", "basic", "--o", "build.html", "--profile", " Web "}, dir.path()).status, 0);
    EXPECT_EQ(read_file(dir / "doc.html"), read_file(kGolden / "basic.html"));
    EXPECT_EQ(read_file(dir / "build.html"), read_file(dir / "doc.html"));
}

TEST(ProjectHtml, OwnTemplatesStyleSheetsAndLogo) {
    TempDir dir;
    dir.copy_in(kFixtures / "themed");
    const auto run = run_vellumforge({"project", "html", "themed"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    expect_golden(kGolden / "themed.html", read_file(dir / "themed/themed.html"));
}

// File mode takes the input and sidecar as paths. Every relative output resolves against the run's
// working directory, so `out` holds just the two named files.
TEST(ProjectHtml, FileModeResolvesOutputsAgainstTheStartingDirectory) {
    TempDir dir;
    dir.copy_in(kFixtures / "themed");
    fs::create_directories(dir / "out");
    const auto run = run_vellumforge({"project", "html", "themed/input.vfg", "--sidecar", "themed/SIDECAR/sidecar.yaml",
                                      "-o", "out/page.html", "--base-json", "out/base.json"},
                                     dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(files_in(dir / "out"), (std::vector<std::string>{"base.json", "page.html"}));
    EXPECT_EQ(read_file(dir / "out/page.html"), read_file(kGolden / "themed.html"));
}

struct FailureCase {
    std::vector<std::string> args;
    std::string err;
};

TEST(ProjectHtml, PlanAndProfileErrors) {
    TempDir dir;
    dir.copy_in(kFixtures / "basic");
    fs::create_directories(dir / "empty");
    // The directory error reports the canonical path, so the expected text uses fs::canonical,
    // which also resolves any symlink in the temp directory.
    const std::string empty = fs::canonical(dir / "empty").string();
    const FailureCase cases[] = {
        {{"project", "html", "basic", "--sidecar", "s.yaml"},
         "Error: --sidecar is not allowed in project mode; use the project's SIDECAR/sidecar.yaml instead.\n"},
        {{"project", "html", "empty"}, "Error: project mode expects input.vfg in directory: " + empty + "\n"},
        {{"project", "html", "nothing.vfg"}, "Error: input file does not exist: nothing.vfg\n"},
        {{"project", "html", "basic/input.vfg"}, "Error: -o/--o is required in file mode\n"},
        {{"build", "basic", "--profile", "paper"},
         "Error: unknown render profile: paper (use screen/html or pdf/print)\n"},
        {{"build", "empty", "--profile", "paper"},
         "Error: project mode expects input.vfg in directory: " + empty + "\n"},
    };
    for (const auto& c : cases) {
        const auto run = run_vellumforge(c.args, dir.path());
        // c.args[2] identifies the failing case in the test output.
        EXPECT_EQ(run.status, 1) << c.args[2];
        EXPECT_EQ(run.err, c.err);
    }
    // None of these failures left an output file in the project.
    EXPECT_EQ(files_in(dir / "basic"), (std::vector<std::string>{"input.vfg"}));
}

// The failures show the order of steps. BASE and FINAL are written before the declarations are
// built. A bad sidecar stops the run after BASE and before FINAL. The projection JSON is written
// only after a successful build.
TEST(ProjectHtml, StepOrderOnFailures) {
    TempDir dir;
    // Declarations that do not build: BASE and FINAL are written first.
    fs::create_directories(dir / "bad");
    // "[unclosed" is an unterminated flow sequence, so the module declaration's body cannot be
    // parsed.
    write_file(dir / "bad/input.vfg", kCover + "1 A\n\nText.\n\n  module:\n    id: [unclosed\n");
    auto run = run_vellumforge({"project", "html", "bad", "--projection-json", "p.json"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(files_in(dir / "bad"),
              (std::vector<std::string>{"bad.base_ast.json", "bad.final_ast.json", "input.vfg"}));
    EXPECT_FALSE(fs::exists(dir / "p.json"));

    // A sidecar that is not YAML: BASE only.
    fs::create_directories(dir / "side/SIDECAR");
    write_file(dir / "side/input.vfg", kCover + "1 A\n\nText.\n");
    write_file(dir / "side/SIDECAR/sidecar.yaml", "render: [\n");
    run = run_vellumforge({"project", "html", "side"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Error: failed to parse sidecar YAML\n\nCaused by:\n    ", 0), 0u) << run.err;
    EXPECT_EQ(files_in(dir / "side"), (std::vector<std::string>{"SIDECAR", "input.vfg", "side.base_ast.json"}));

    // A page that cannot be written.
    run = run_vellumforge({"project", "html", "side/input.vfg", "-o", "no/such/dir/page.html"}, dir.path());
    EXPECT_EQ(run.status, 1);
    // Only the message prefix is compared, because the underlying reason follows it.
    EXPECT_EQ(run.err.rfind("Error: failed to write output HTML file: no/such/dir/page.html\n", 0), 0u) << run.err;
    run =
        run_vellumforge({"project", "html", "side/input.vfg", "-o", "x.html", "--base-json", "no/b.json"}, dir.path());
    // A failing BASE JSON path is reported under its own kind of output, even when the page path
    // is valid.
    EXPECT_EQ(run.err.rfind("Error: failed to write BASE AST JSON: no/b.json\n", 0), 0u) << run.err;

    // An input that cannot be read.
    fs::create_directories(dir / "dirinput/input.vfg");
    run = run_vellumforge({"project", "html", "dirinput"}, dir.path());
    EXPECT_EQ(
        run.err.rfind("Error: failed to read input file: " + fs::canonical(dir / "dirinput/input.vfg").string(), 0), 0u)
        << run.err;
}

// A FIFO (or any file that is not a regular file) is never waited on: an
// asset reads as one that cannot be read, and the project's own files fail
// the build with the reason.
TEST(ProjectHtml, SpecialFilesAreNotRead) {
    // Listed in the sorted order that files_in returns.
    const std::vector<std::string> kBuilt{"SIDECAR", "input.vfg", "themed.base_ast.json", "themed.final_ast.json",
                                          "themed.html"};
    const struct {
        const char* path;  // below the project, replaced by a FIFO
        int status;
        const char* err;                 // for failures; the project directory is spelled DIR
        std::vector<std::string> after;  // the project's entries afterwards
    } cases[] = {
        {"SIDECAR/assets/logo.png", 0, "", kBuilt},
        {"SIDECAR/css/reset.css", 0, "", kBuilt},
        {"SIDECAR/templates/section.html", 0, "", kBuilt},
        {"SIDECAR/sidecar.yaml",
         1,
         "Error: failed to read SIDECAR file: DIR/SIDECAR/sidecar.yaml\n\nCaused by:\n    not a regular file\n",
         {"SIDECAR", "input.vfg", "themed.base_ast.json"}},
        {"input.vfg",
         1,
         "Error: failed to read input file: DIR/input.vfg\n\nCaused by:\n    not a regular file\n",
         {"SIDECAR", "input.vfg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TempDir dir;
        const fs::path project = dir.copy_in(kFixtures / "themed");
        const std::string canonical = fs::canonical(project).string();
        // The fixture file is removed first because mkfifo fails on an existing path.
        fs::remove(project / c.path);
        // The page built without the file: what a file that cannot be read gives.
        std::string without;
        // For an asset, the page is first built with the file simply missing. Those outputs are
        // then removed, so the FIFO run starts from the same state and its page must match this
        // one.
        if (c.status == 0) {
            ASSERT_EQ(run_vellumforge({"project", "html", "themed"}, dir.path()).status, 0);
            without = read_file(project / "themed.html");
            for (const char* built : {"themed.html", "themed.base_ast.json", "themed.final_ast.json"}) {
                fs::remove(project / built);
            }
        }
        // The FIFO has no writer, so opening it for reading would block; a run that ends at all
        // shows the FIFO was never opened that way.
        ASSERT_EQ(::mkfifo((project / c.path).c_str(), 0600), 0);
        const auto run = run_vellumforge({"project", "html", "themed"}, dir.path());
        std::string err = c.err;
        // Only the first "DIR" is replaced, and each expected message contains it at most once.
        if (const auto at = err.find("DIR"); at != std::string::npos) err.replace(at, 3, canonical);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(files_in(project), c.after);
        // The program leaves the FIFO in place.
        EXPECT_EQ(fs::status(project / c.path).type(), fs::file_type::fifo);
        if (c.status == 0) {
            EXPECT_EQ(read_file(project / "themed.html"), without);
        }
    }
}

}  // namespace
}  // namespace vf::docs
