// The projection of a source that uses every type body kind and method form,
// compared with its golden lib.rs and projection.json; the golden source
// checked by Cargo; and `project rust -o` through the real program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "cargo_support.hpp"
#include "common/case_name.hpp"
#include "common/golden.hpp"
#include "frontend/compile.hpp"
#include "run_binary.hpp"
#include "rust_projection/model_json.hpp"
#include "rust_projection/projector.hpp"
#include "rust_projection/renderer.hpp"

namespace vf::rust {
namespace {

namespace fs = std::filesystem;
using vf::testing::expect_golden;
using vf::testing::files_in;
using vf::testing::find_cargo;
using vf::testing::read_file;
using vf::testing::run_vellumforge;
using vf::testing::shell_quote;
using vf::testing::TempDir;

const fs::path kFixtures = fs::path(VF_FIXTURES_DIR) / "rust_projection";
// Standalone source: every type body kind, every receiver, invocation and return form.
const fs::path kSource = kFixtures / "shop.vfg";
const fs::path kGoldenSource = kFixtures / "shop.lib.rs";
const fs::path kGoldenJson = kFixtures / "shop.projection.json";

RustProjectionModel project_fixture() {
    auto compilation = frontend::compile(read_file(kSource), true);
    EXPECT_TRUE(compilation.is_valid()) << frontend::to_json_text(compilation.diagnostics);
    if (!compilation.canonical) return {};
    auto projected = RustProjector::project(compilation.canonical->model);
    if (const auto* error = std::get_if<RustProjectionError>(&projected)) {
        ADD_FAILURE() << error->message();
        return {};
    }
    EXPECT_TRUE(RustProjector::preflight(compilation.canonical->model).empty());
    return std::get<RustProjectionModel>(std::move(projected));
}

TEST(RustProjectionGolden, SourceAndJson) {
    const RustProjectionModel model = project_fixture();
    auto rendered = RustRenderer::render(model);
    ASSERT_TRUE(std::holds_alternative<std::string>(rendered)) << std::get<RustRenderError>(rendered).message();
    expect_golden(kGoldenSource, std::get<std::string>(rendered));

    const std::string json = projection_model_json(model);
    expect_golden(kGoldenJson, json);
    auto back = read_projection_model_json(json);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, model);
}

TEST(RustProjectionGolden, CargoChecksTheGoldenSource) {
    const auto cargo = find_cargo();
    if (!cargo) GTEST_SKIP() << "cargo is not installed (neither on PATH nor in ~/.cargo/bin)";
    TempDir dir;
    fs::create_directories(dir / "src");
    vf::testing::write_file(dir / "Cargo.toml",
                            "[package]\nname = \"shop-projection\"\nversion = \"0.1.0\"\nedition = \"2024\"\n"
                            "publish = false\n\n[lib]\npath = \"src/lib.rs\"\n\n[workspace]\n");
    vf::testing::write_file(dir / "src" / "lib.rs", read_file(kGoldenSource));
    const std::string command = shell_quote(cargo->string()) + " check --offline --quiet --manifest-path " +
                                shell_quote((dir / "Cargo.toml").string()) + " --target-dir " +
                                shell_quote((dir / "target").string()) + " > " +
                                shell_quote((dir / "cargo.log").string()) + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << read_file(dir / "cargo.log");
}

// --- project rust -o --------------------------------------------------------------------

TEST(ProjectRustCommand, WritesJsonAndSourceCreatingTheirDirectories) {
    TempDir dir;
    const auto run = run_vellumforge({"project", "rust", kSource.string(), "--standalone", "-o", "out/gen/lib.rs",
                                      "--projection-json", "model/projection.json"},
                                     dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(dir / "out" / "gen" / "lib.rs"), read_file(kGoldenSource));
    EXPECT_EQ(read_file(dir / "model" / "projection.json"), read_file(kGoldenJson));
}

TEST(ProjectRustCommand, WithoutProjectionJsonWritesOnlyTheSource) {
    TempDir dir;
    const auto run =
        run_vellumforge({"project", "rust", kSource.string(), "--standalone", "--o", "lib.rs"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"lib.rs"});
    EXPECT_EQ(read_file(dir / "lib.rs"), read_file(kGoldenSource));
}

// A standalone source with one type and one interface whose function is given
// by `function` (YAML lines of the function declaration's body).
std::string source_with(const std::string& type_body, const std::string& function) {
    return "vfg:\n  language: vfg\n  version: 0.2.0\n  root: sys\n\nsystem:\n  id: sys\n\n"
           "type:\n  id: T\n" +
           type_body + "\ninterface:\n  id: Api\n\nfunction:\n  id: f\n" + function +
           "\nrelationship:\n  predicate: contains\n  subject: sys\n  object: T\n"
           "\nrelationship:\n  predicate: contains\n  subject: sys\n  object: Api\n"
           "\nrelationship:\n  predicate: contains\n  subject: Api\n  object: f\n"
           "\nrelationship:\n  predicate: exposes\n  subject: Api\n  object: f\n";
}

struct FailureCase {
    const char* name;
    std::string source;
    std::vector<std::string> args;  // after the source path
    std::string err;
};

class ProjectRustFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProjectRustFailure, FailsBeforeWritingAnything) {
    const FailureCase& c = GetParam();
    TempDir dir;
    vf::testing::write_file(dir / "spec.vfg", c.source);
    std::vector<std::string> args{"project", "rust", "spec.vfg"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = run_vellumforge(args, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"spec.vfg"});
}

const std::string kOpaque = "  kind: opaque\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectRustFailure,
    ::testing::Values(
        FailureCase{"Projection",
                    source_with("  name: Order Status\n" + kOpaque, "  receiver: immutable\n"),
                    {"--standalone", "-o", "gen/lib.rs", "--projection-json", "gen/p.json"},
                    "Error: failed to project Canonical System Model to Rust\n\nCaused by:\n"
                    "    'Order Status' is not a valid Rust identifier in canonical element 'T'\n"},
        FailureCase{"EnumWithUnderlying",
                    source_with("  kind: enum\n  underlying: u8\n  variants: [a]\n", ""),
                    {"--standalone", "-o", "gen/lib.rs"},
                    "Error: failed to project Canonical System Model to Rust\n\nCaused by:\n"
                    "    enum 'T' uses an underlying type that the current Rust projector does not project\n"},
        FailureCase{"Render",
                    source_with(kOpaque, "  invocation: oneway\n  returns: T\n"),
                    {"--standalone", "-o", "gen/lib.rs", "--projection-json", "gen/p.json"},
                    "Error: failed to render Rust Projection Model\n\nCaused by:\n"
                    "    oneway function 'f' must have unit return type\n"},
        FailureCase{"ProjectionJsonWithoutOutput",
                    source_with(kOpaque, ""),
                    {"--standalone", "--projection-json", "p.json"},
                    "Error: --projection-json requires -o/--o in explicit source-file mode; omit both to create or "
                    "refresh the default VellumForge project\n"}),
    vf::testing::CaseName{});

TEST(ProjectRustCommand, InvalidSourceFailsWithItsDiagnosticsAndWritesNothing) {
    TempDir dir;
    vf::testing::write_file(dir / "spec.vfg", "type:\n  kind: record\n");
    const auto run = run_vellumforge({"project", "rust", "spec.vfg", "--standalone", "-o", "gen/lib.rs"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Error: [\n", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("VFG-"), std::string::npos) << run.err;
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"spec.vfg"});
}

TEST(ProjectRustCommand, MissingSourceFailsToRead) {
    TempDir dir;
    const auto run = run_vellumforge({"project", "rust", "absent.vfg", "-o", "lib.rs"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Error: failed to read input file: absent.vfg\n", 0), 0u) << run.err;
    EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(ProjectRustCommand, JsonWriteFailureStopsBeforeTheSource) {
    TempDir dir;
    fs::create_directories(dir / "taken");
    const auto run = run_vellumforge(
        {"project", "rust", kSource.string(), "--standalone", "-o", "lib.rs", "--projection-json", "taken"},
        dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Error: failed to write Rust Projection Model JSON: taken\n\nCaused by:\n", 0), 0u)
        << run.err;
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"taken"});
}

TEST(ProjectRustCommand, SourceWriteFailureKeepsTheJsonWrittenBefore) {
    TempDir dir;
    fs::create_directories(dir / "taken");
    const auto run = run_vellumforge(
        {"project", "rust", kSource.string(), "--standalone", "-o", "taken", "--projection-json", "p.json"},
        dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Error: failed to write Rust source file: taken\n\nCaused by:\n", 0), 0u) << run.err;
    EXPECT_EQ(read_file(dir / "p.json"), read_file(kGoldenJson));
}

TEST(ProjectRustCommand, OutputDirectoryThatCannotBeCreated) {
    TempDir dir;
    vf::testing::write_file(dir / "file", "x");
    const auto run =
        run_vellumforge({"project", "rust", kSource.string(), "--standalone", "-o", "file/sub/lib.rs"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Error: failed to create output directory: file/sub\n\nCaused by:\n", 0), 0u) << run.err;
}

}  // namespace
}  // namespace vf::rust
