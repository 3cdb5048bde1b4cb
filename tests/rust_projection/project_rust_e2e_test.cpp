// The projection of a source that uses every type body kind and method form,
// compared with its golden lib.rs and projection.json; the golden source
// checked by Cargo; and `project rust -o` through the real program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cargo_support.hpp"
#include "common/case_name.hpp"
#include "common/golden.hpp"
#include "frontend/compile.hpp"
#include "run_binary.hpp"
#include "rust_projection/projection_json.hpp"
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

// VF_FIXTURES_DIR is a compile-time definition giving the fixtures root, and all three fixture
// paths hang off it.
const fs::path kFixtures = fs::path(VF_FIXTURES_DIR) / "rust_projection";
// Standalone source: every type body kind, every receiver, invocation and return form.
const fs::path kSource = kFixtures / "shop.vfg";
const fs::path kGoldenSource = kFixtures / "shop.lib.rs";
const fs::path kGoldenJson = kFixtures / "shop.projection.json";

// On a failed compile or projection this records a non-fatal failure and returns an empty model,
// so the callers still run and fail on their own checks.
RustProjectionModel project_fixture() {
    auto compilation = frontend::compile(read_file(kSource), true);
    // The diagnostics are printed as JSON only when the check fails, to show why the fixture did
    // not validate.
    EXPECT_TRUE(compilation.is_valid()) << frontend::to_json_text(compilation.diagnostics);
    if (!compilation.canonical) return {};
    auto projected = RustProjector::project(compilation.canonical->model);
    if (const auto* error = std::get_if<RustProjectionError>(&projected)) {
        ADD_FAILURE() << error->message();
        return {};
    }
    // preflight must report nothing for a source that projects, so the two agree on this fixture.
    EXPECT_TRUE(RustProjector::preflight(compilation.canonical->model).empty());
    return std::get<RustProjectionModel>(std::move(projected));
}

TEST(RustProjectionGolden, SourceAndJson) {
    const RustProjectionModel model = project_fixture();
    auto rendered = RustRenderer::render(model);
    // ASSERT_TRUE stops the test before std::get<std::string> could throw on a RustRenderError.
    ASSERT_TRUE(std::holds_alternative<std::string>(rendered)) << std::get<RustRenderError>(rendered).message();
    expect_golden(kGoldenSource, std::get<std::string>(rendered));

    const std::string json = projection_model_json(model);
    expect_golden(kGoldenJson, json);
    // Reading the JSON back must yield a model equal to the one projected, so the JSON carries
    // every field that operator== compares.
    auto back = read_projection_model_json(json);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, model);
}

// `cargo check` on a crate whose lib.rs is `source`; returns the exit status
// and Cargo's output.
std::pair<int, std::string> cargo_check(const fs::path& cargo, const fs::path& dir, const std::string& source) {
    // Unlike run_cargo, this writes its own fixed manifest and merges standard error into the same
    // log with 2>&1, so the returned log holds Cargo's diagnostics.
    fs::create_directories(dir / "src");
    vf::testing::write_file(dir / "Cargo.toml",
                            "[package]\nname = \"shop-projection\"\nversion = \"0.1.0\"\nedition = \"2024\"\n"
                            "publish = false\n\n[lib]\npath = \"src/lib.rs\"\n\n[workspace]\n");
    // lib.rs holds source unchanged, so Cargo checks exactly the text under test.
    vf::testing::write_file(dir / "src" / "lib.rs", source);
    const std::string command = shell_quote(cargo.string()) + " check --offline --quiet --manifest-path " +
                                shell_quote((dir / "Cargo.toml").string()) + " --target-dir " +
                                shell_quote((dir / "target").string()) + " > " +
                                shell_quote((dir / "cargo.log").string()) + " 2>&1";
    // This is std::system's raw result, and the callers count only 0 as a pass.
    const int status = std::system(command.c_str());
    return {status, read_file(dir / "cargo.log")};
}

TEST(RustProjectionGolden, CargoChecksTheGoldenSource) {
    const auto cargo = find_cargo();
    // Without Cargo the test is skipped, not failed.
    if (!cargo) GTEST_SKIP() << "cargo is not installed (neither on PATH nor in ~/.cargo/bin)";
    TempDir dir;
    const auto [status, log] = cargo_check(*cargo, dir.path(), read_file(kGoldenSource));
    EXPECT_EQ(status, 0) << log;
}

// One name in separate scopes is no clash: a method name in two traits, a
// field name in two records, a parameter name in two methods, and names that
// start with '_'. The projection is written and Cargo accepts it.
TEST(ProjectRustCommand, NamesRepeatedInSeparateScopesCompile) {
    TempDir dir;
    // The source has two records that both have a field x, plus a field _y, and two interfaces
    // that each expose a function go with a parameter _p. Each of these names repeats only across
    // scopes.
    vf::testing::write_file(dir / "spec.vfg",
                            "vfg:\n  language: vfg\n  version: 0.2.0\n  root: sys\n\nsystem:\n  id: sys\n\n"
                            "type:\n  id: a.Rec\n  kind: record\n  fields:\n    - name: x\n      type: u8\n    - name: "
                            "_y\n      type: u8\n\n"
                            "type:\n  id: b.Other\n  kind: record\n  fields:\n    - name: x\n      type: u8\n\n"
                            "interface:\n  id: One\n\ninterface:\n  id: Two\n\n"
                            "function:\n  id: One.go\n  parameters:\n    - name: _p\n      type: u8\n\n"
                            "function:\n  id: Two.go\n  parameters:\n    - name: _p\n      type: u8\n\n"
                            "relationship:\n  predicate: contains\n  subject: sys\n  object: a.Rec\n\n"
                            "relationship:\n  predicate: contains\n  subject: sys\n  object: b.Other\n\n"
                            "relationship:\n  predicate: contains\n  subject: sys\n  object: One\n\n"
                            "relationship:\n  predicate: contains\n  subject: sys\n  object: Two\n\n"
                            "relationship:\n  predicate: contains\n  subject: One\n  object: One.go\n\n"
                            "relationship:\n  predicate: contains\n  subject: Two\n  object: Two.go\n\n"
                            "relationship:\n  predicate: exposes\n  subject: One\n  object: One.go\n\n"
                            "relationship:\n  predicate: exposes\n  subject: Two\n  object: Two.go\n");
    // run_vellumforge runs the real program with dir as the working directory, so gen/lib.rs lands
    // inside dir, with gen created by the program.
    const auto run = run_vellumforge({"project", "rust", "spec.vfg", "--standalone", "-o", "gen/lib.rs"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string source = read_file(dir / "gen" / "lib.rs");
    // A function with no receiver and no returns renders with no self and a unit return. This text
    // check comes before the Cargo lookup, so it runs even where Cargo is absent.
    EXPECT_NE(source.find("pub trait Two {\n    fn go(_p: u8);\n}"), std::string::npos) << source;
    const auto cargo = find_cargo();
    if (!cargo) GTEST_SKIP() << "cargo is not installed (neither on PATH nor in ~/.cargo/bin)";
    const auto [status, log] = cargo_check(*cargo, dir / "crate", source);
    EXPECT_EQ(status, 0) << log;
}

// --- project rust -o --------------------------------------------------------------------

TEST(ProjectRustCommand, WritesJsonAndSourceCreatingTheirDirectories) {
    TempDir dir;
    // Both output paths sit under directories that do not exist yet, and the program must create
    // them while printing nothing to either stream.
    const auto run = run_vellumforge({"project", "rust", kSource.string(), "--standalone", "-o", "out/gen/lib.rs",
                                      "--projection-json", "model/projection.json"},
                                     dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // Byte equality with the goldens shows that the command writes exactly what the in-process
    // render and projection_model_json produce.
    EXPECT_EQ(read_file(dir / "out" / "gen" / "lib.rs"), read_file(kGoldenSource));
    EXPECT_EQ(read_file(dir / "model" / "projection.json"), read_file(kGoldenJson));
}

TEST(ProjectRustCommand, WithoutProjectionJsonWritesOnlyTheSource) {
    TempDir dir;
    // --o is accepted beside -o; the usage error in ProjectRustFailure names both.
    const auto run =
        run_vellumforge({"project", "rust", kSource.string(), "--standalone", "--o", "lib.rs"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Without --projection-json no JSON file appears, and no other file is left behind.
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"lib.rs"});
    EXPECT_EQ(read_file(dir / "lib.rs"), read_file(kGoldenSource));
}

// An output file name of 250 bytes is written whole, with nothing left beside it.
TEST(ProjectRustCommand, LongestOutputNamesAreWrittenWhole) {
    TempDir dir;
    // Both names are 250 bytes (247 + 3 and 245 + 5), close to the 255-byte limit many file
    // systems set for one name. The listing below shows no extra file beside them.
    const std::string name = std::string(247, 'n') + ".rs";
    const std::string json = std::string(245, 'j') + ".json";
    vf::testing::write_file(dir / "shop.vfg", read_file(kSource));
    const auto run = run_vellumforge(
        {"project", "rust", "shop.vfg", "--standalone", "-o", name, "--projection-json", json}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The names are expected in byte order: j before n before s.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{json, name, "shop.vfg"}));
    EXPECT_EQ(read_file(dir / name), read_file(kGoldenSource));
    EXPECT_EQ(read_file(dir / json), read_file(kGoldenJson));
}

// A standalone source with one type and one interface whose function is given
// by `function` (YAML lines of the function declaration's body).
std::string source_with(const std::string& type_body, const std::string& function) {
    // T takes type_body and f takes function verbatim after their id lines, and f is contained in
    // and exposed by Api.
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
    // err is the whole expected standard error, compared exactly.
    std::string err;
};

class ProjectRustFailure : public ::testing::TestWithParam<FailureCase> {};

// Every case must exit with status 1, print nothing to standard output, match err exactly and
// leave spec.vfg as the only file. So not even an output directory may be created.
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

// A standalone source of the given declarations, each contained by the system.
std::string source_of(const std::vector<std::pair<std::string, std::string>>& declarations,
                      const std::vector<std::string>& exposed = {}) {
    std::string text = "vfg:\n  language: vfg\n  version: 0.2.0\n  root: sys\n\nsystem:\n  id: sys\n";
    for (const auto& [kind, body] : declarations) text += "\n" + kind + ":\n" + body;
    for (const auto& [kind, body] : declarations) {
        if (kind == "function") continue;
        // Each body starts with the six characters of '  id: ', so the id runs from index 6 to the
        // first newline; '  id: m1.Foo\n  kind: opaque\n' gives m1.Foo. Functions get no contains
        // from sys, because the exposed list places them under Api.
        const std::string id = body.substr(6, body.find('\n') - 6);
        text += "\nrelationship:\n  predicate: contains\n  subject: sys\n  object: " + id + "\n";
    }
    for (const std::string& function : exposed) {
        // Exposed functions are contained in and exposed by the interface with id Api, so any
        // caller that passes exposed must declare that interface.
        text += "\nrelationship:\n  predicate: contains\n  subject: Api\n  object: " + function + "\n";
        text += "\nrelationship:\n  predicate: exposes\n  subject: Api\n  object: " + function + "\n";
    }
    return text;
}

// Models that validate but whose Rust would not compile.
const std::string kTwoTypesOfOneName = source_of({{"module", "  id: m1\n"},
                                                  {"module", "  id: m2\n"},
                                                  {"type", "  id: m1.Foo\n  kind: opaque\n"},
                                                  {"type", "  id: m2.Foo\n  kind: opaque\n"}});
// In each clash the error names the later element: m2.Foo after m1.Foo, the interface api whose
// name Api the type already holds, and m9.go after go.
const std::string kTraitNamedLikeAType =
    source_of({{"type", "  id: Api\n  name: Api\n  kind: opaque\n"}, {"interface", "  id: api\n  name: Api\n"}});
const std::string kTwoMethodsOfOneName = source_of(
    {{"interface", "  id: Api\n"}, {"function", "  id: go\n"}, {"function", "  id: m9.go\n"}}, {"go", "m9.go"});
// A lone '_' is refused as a field, variant or parameter name, while _y and _p in the test above
// project and compile.
const std::string kUnderscoreField =
    source_of({{"type", "  id: Rec\n  kind: record\n  fields:\n    - name: _\n      type: u8\n"}});
const std::string kUnderscoreVariant = source_of({{"type", "  id: E\n  kind: enum\n  variants:\n    - a\n    - _\n"}});
const std::string kUnderscoreParameter = source_of(
    {{"interface", "  id: Api\n"}, {"function", "  id: f\n  parameters:\n    - name: _\n      type: u8\n"}}, {"f"});

// Errors read 'Error: ' plus a context line, a blank line, 'Caused by:' and the cause indented
// four spaces. The Projection and Render cases pass --projection-json yet leave no file, so
// projecting and rendering both finish before anything is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectRustFailure,
    ::testing::Values(
        FailureCase{"Projection",
                    source_with("  name: Order Status\n" + kOpaque, "  receiver: immutable\n"),
                    {"--standalone", "-o", "gen/lib.rs", "--projection-json", "gen/p.json"},
                    "Error: failed to project Canonical System Model to Rust\n\nCaused by:\n"
                    "    'Order Status' is not a valid Rust identifier in canonical element 'T'\n"},
        FailureCase{"TwoTypesOfOneName",
                    kTwoTypesOfOneName,
                    {"--standalone", "-o", "gen/lib.rs", "--projection-json", "gen/p.json"},
                    "Error: failed to project Canonical System Model to Rust\n\nCaused by:\n"
                    "    cannot derive a Rust identifier for canonical element 'm2.Foo'\n"},
        FailureCase{"TraitNamedLikeAType",
                    kTraitNamedLikeAType,
                    {"--standalone", "-o", "gen/lib.rs"},
                    "Error: failed to project Canonical System Model to Rust\n\nCaused by:\n"
                    "    cannot derive a Rust identifier for canonical element 'api'\n"},
        FailureCase{"TwoMethodsOfOneName",
                    kTwoMethodsOfOneName,
                    {"--standalone", "-o", "gen/lib.rs"},
                    "Error: failed to project Canonical System Model to Rust\n\nCaused by:\n"
                    "    cannot derive a Rust identifier for canonical element 'm9.go'\n"},
        FailureCase{"UnderscoreField",
                    kUnderscoreField,
                    {"--standalone", "-o", "gen/lib.rs"},
                    "Error: failed to project Canonical System Model to Rust\n\nCaused by:\n"
                    "    '_' is not a valid Rust identifier in canonical element 'Rec'\n"},
        FailureCase{"UnderscoreVariant",
                    kUnderscoreVariant,
                    {"--standalone", "-o", "gen/lib.rs"},
                    "Error: failed to project Canonical System Model to Rust\n\nCaused by:\n"
                    "    '_' is not a valid Rust identifier in canonical element 'E'\n"},
        FailureCase{"UnderscoreParameter",
                    kUnderscoreParameter,
                    {"--standalone", "-o", "gen/lib.rs"},
                    "Error: failed to project Canonical System Model to Rust\n\nCaused by:\n"
                    "    '_' is not a valid Rust identifier in canonical element 'f'\n"},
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
    // The bare record declaration does not validate. Standard error must start with 'Error: ['
    // followed by the diagnostics, at least one of them carrying a VFG- code.
    vf::testing::write_file(dir / "spec.vfg", "type:\n  kind: record\n");
    const auto run = run_vellumforge({"project", "rust", "spec.vfg", "--standalone", "-o", "gen/lib.rs"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Error: [\n", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("VFG-"), std::string::npos) << run.err;
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"spec.vfg"});
}

TEST(ProjectRustCommand, MissingSourceFailsToRead) {
    TempDir dir;
    // The read error must lead standard error, and the empty listing shows nothing was created.
    const auto run = run_vellumforge({"project", "rust", "absent.vfg", "-o", "lib.rs"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Error: failed to read input file: absent.vfg\n", 0), 0u) << run.err;
    EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(ProjectRustCommand, JsonWriteFailureStopsBeforeTheSource) {
    TempDir dir;
    // A directory named taken occupies the JSON path, so writing the JSON fails. lib.rs never
    // appears, which shows the JSON is written before the source.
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
    // Here the taken directory blocks the source path. The JSON written before it stays in place,
    // equal to the golden, and is not removed when the source write fails.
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
    // Because file is a regular file, file/sub cannot be made, and the error names the parent
    // directory of the -o path rather than the path itself.
    vf::testing::write_file(dir / "file", "x");
    const auto run =
        run_vellumforge({"project", "rust", kSource.string(), "--standalone", "-o", "file/sub/lib.rs"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Error: failed to create output directory: file/sub\n\nCaused by:\n", 0), 0u) << run.err;
}

}  // namespace
}  // namespace vf::rust
