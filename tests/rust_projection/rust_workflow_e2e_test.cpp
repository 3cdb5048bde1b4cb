// The Rust project workflow through the real program, in scratch directories:
// new and refreshed projects from a source file, the project-directory forms
// of `project rust`, `implement rust` on a project and on a bare projection
// crate, `init rust` followed by both, their errors, and the guards that keep
// every file of a project in place when a manifest points a replaced
// directory at something else. Cargo builds and runs the generated crates.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cargo_support.hpp"
#include "common/case_name.hpp"
#include "common/golden.hpp"
#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using vf::testing::expect_golden;
using vf::testing::files_in;
using vf::testing::read_file;
using vf::testing::run_vellumforge;
using vf::testing::RunResult;
using vf::testing::TempDir;
using vf::testing::write_file;

// Fixture, golden and starter paths are built from the VF_FIXTURES_DIR and VF_SOURCE_DIR macros,
// so they do not depend on the working directory that each run is given.
const fs::path kFixtures = fs::path(VF_FIXTURES_DIR) / "rust_projection";
// Each golden subdirectory, such as "hello" or "hello-implemented", mirrors a project tree file by
// file and is compared by expect_generated_files.
const fs::path kGolden = kFixtures / "workflow";
const fs::path kShop = kFixtures / "shop.vfg";
// The starter's input.vfg and README.md are the reference for the source and README that a new
// project must carry, byte for byte.
const fs::path kStarter = fs::path(VF_SOURCE_DIR) / "src/project/starters/rust";
// The exact standard output that `cargo run` of a generated implementation template must print;
// cargo's own messages are compared apart from it, through the log.
const std::string kReadyLine = "VellumForge Rust implementation template is ready.\n";

// Every entry below `root` by relative path: a file's bytes, "<dir>" for a
// directory, "<link>" and its target for a symbolic link (never followed).
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // A sorted map, so two snapshots compare with == and file_names returns names in a fixed
    // order.
    std::map<std::string, std::string> entries;
    // The default options of recursive_directory_iterator do not descend through a symbolic link
    // to a directory, so a linked tree is recorded once, as its link, and its contents are not
    // read.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // is_symlink is tested first because is_directory follows the link: a link to a directory
        // would otherwise be stored as "<dir>" and its target would go unrecorded.
        if (entry.is_symlink()) {
            // A link named "projected/rust" to "/x/elsewhere" is stored as "<link>/x/elsewhere",
            // so a changed target makes two snapshots differ.
            entries[name] = "<link>" + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "<dir>";
        } else {
            entries[name] = read_file(entry.path());
        }
    }
    return entries;
}

// Keeps every entry except directories (files and links), in the map's sorted order, so two lists
// compare equal only when both trees hold the same file names.
std::vector<std::string> file_names(const std::map<std::string, std::string>& tree) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree) {
        if (bytes != "<dir>") names.push_back(name);
    }
    return names;
}

// The files below `root` other than `except` are the golden files in
// `golden`, byte for byte.
void expect_generated_files(const fs::path& root, const std::string& golden,
                            const std::vector<std::string>& except = {}) {
    // Names are relative paths joined with '/', so entries of `except` such as
    // "implementation/rust/mine.rs" must use that same form to be erased.
    auto got = snapshot(root);
    for (const auto& name : except) got.erase(name);
    for (const auto& [name, bytes] : got) {
        // Directories are not compared themselves, so an empty directory never makes a tree fail;
        // only the files and links inside them count.
        if (bytes == "<dir>") continue;
        // When VF_UPDATE_GOLDEN is set, the golden file's parent directories are created first, so
        // a newly generated path has a directory to go in.
        if (std::getenv("VF_UPDATE_GOLDEN") != nullptr) fs::create_directories((kGolden / golden / name).parent_path());
        expect_golden(kGolden / golden / name, bytes);
    }
    // The name lists must match too: a golden file that the program no longer writes, or an extra
    // generated file, fails here even though every file present matched. `root` is printed to tell
    // the calls apart.
    EXPECT_EQ(file_names(got), file_names(snapshot(kGolden / golden))) << root;
}

// Copies the argument list into a vector of its own, then runs the program with `cwd` as its
// working directory.
RunResult run(const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> argv(args.begin(), args.end());
    return run_vellumforge(argv, cwd);
}

// Success is exit status 0 with nothing at all on either stream; stderr is printed when the status
// check fails.
void expect_success(const RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// A scratch directory holding hello.vfg, a copy of the Rust starter's source.
class RustWorkflow : public ::testing::Test {
protected:
    // Each test gets a fresh scratch directory, and hello.vfg is written before the test body
    // runs, so every test starts from the unmodified starter source.
    void SetUp() override { write_file(dir / "hello.vfg", read_file(kStarter / "input.vfg")); }

    // `project rust hello.vfg`, then checks the new project.
    void make_hello_project() {
        // Run with a source file, `project rust` creates the project directory beside the source,
        // named after its stem: hello.vfg gives "hello".
        expect_success(run({"project", "rust", "hello.vfg"}, dir.path()));
        expect_hello_project(dir / "hello");
    }

    void expect_hello_project(const fs::path& project) {
        // README.md and hello.vfg are left out of the golden comparison because the next two
        // checks compare them to the starter itself, so the golden tree need not copy them.
        expect_generated_files(project, "hello", {"README.md", "hello.vfg"});
        EXPECT_EQ(read_file(project / "README.md"), read_file(kStarter / "README.md"));
        EXPECT_EQ(read_file(project / "hello.vfg"), read_file(kStarter / "input.vfg"));
        // Nothing is left beside the crate.
        EXPECT_EQ(files_in(project / "projected"), std::vector<std::string>{"rust"});
    }

    // Resolves symbolic links in the scratch path, so expected messages match the canonical paths
    // that the program prints even when the temporary directory sits behind a link.
    std::string canonical(const fs::path& path) const { return fs::canonical(path).string(); }

    TempDir dir;
};

// --- project rust on a source file: new and refreshed projects --------------------------

TEST_F(RustWorkflow, NewProjectFromASourceFile) { make_hello_project(); }

// The target specs/hello already exists but is empty; an empty directory is accepted as the place
// for a new project, unlike one holding other files (see NewProjectOverOtherFiles).
TEST_F(RustWorkflow, NewProjectInAnEmptyDirectoryBesideTheSource) {
    fs::create_directories(dir / "specs" / "hello");
    fs::rename(dir / "hello.vfg", dir / "specs" / "hello.vfg");
    expect_success(run({"project", "rust", "specs/hello.vfg"}, dir.path()));
    expect_hello_project(dir / "specs" / "hello");
}

// The refresh test shows that an input.vfg identical to the starter's is removed; here the source
// itself is named input.vfg, and it must stay in the project.
TEST_F(RustWorkflow, ProjectNamedInputKeepsItsSource) {
    write_file(dir / "input.vfg", read_file(kShop));
    // --standalone is recorded in the manifest as `standalone = true`.
    expect_success(run({"project", "rust", "input.vfg", "--standalone"}, dir.path()));
    EXPECT_EQ(read_file(dir / "input" / "input.vfg"), read_file(kShop));
    // 50 characters cover exactly the [project] table and the blank line after it: 10 for
    // "[project]\n", 21 for the source line, 18 for the standalone line and 1 for the final
    // newline.
    EXPECT_EQ(read_file(dir / "input" / "vellumforge.toml").substr(0, 50),
              "[project]\nsource = \"input.vfg\"\nstandalone = true\n\n");
}

// The project is edited outside its crate and inside it, then refreshed from its source file: only
// the source copy, the manifest and the crate may change.
TEST_F(RustWorkflow, RefreshReplacesSourceManifestAndCrateOnly) {
    make_hello_project();
    const fs::path project = dir / "hello";
    // A README that differs from the starter's, an unknown file, a hand-edited manifest and
    // implementation code: every edit outside the crate except the manifest must survive.
    write_file(project / "README.md", "my notes\n");
    write_file(project / "notes.txt", "keep\n");
    write_file(project / "vellumforge.toml", read_file(project / "vellumforge.toml") + "# edited\n");
    fs::create_directories(project / "implementation" / "rust");
    write_file(project / "implementation" / "rust" / "mine.rs", "// mine\n");
    // Cargo's own files in the crate go with it.
    write_file(project / "projected" / "rust" / "Cargo.lock", "lock\n");
    fs::create_directories(project / "projected" / "rust" / "target" / "debug");
    // An input.vfg that differs from the starter's is the user's.
    write_file(project / "input.vfg", "mine\n");

    // Running on the same source again finds the existing project and refreshes it instead of
    // failing as a new project would.
    expect_success(run({"project", "rust", "hello.vfg"}, dir.path()));
    EXPECT_EQ(read_file(project / "README.md"), "my notes\n");
    EXPECT_EQ(read_file(project / "notes.txt"), "keep\n");
    EXPECT_EQ(read_file(project / "implementation" / "rust" / "mine.rs"), "// mine\n");
    EXPECT_EQ(read_file(project / "input.vfg"), "mine\n");
    // The manifest is not excepted, so its "# edited" line must be gone: the refresh rewrites the
    // manifest to match the golden one.
    expect_generated_files(project, "hello",
                           {"README.md", "hello.vfg", "notes.txt", "input.vfg", "implementation/rust/mine.rs"});

    // The starter's own example source is removed.
    write_file(project / "input.vfg", read_file(kStarter / "input.vfg"));
    expect_success(run({"project", "rust", "hello.vfg"}, dir.path()));
    EXPECT_FALSE(fs::exists(project / "input.vfg"));
}

// --- project rust on a project directory ---------------------------------------------

TEST_F(RustWorkflow, ProjectModeRegeneratesTheCrateAndLeavesTheRestAlone) {
    // The implementation is created first, so projection mode can be shown to leave it untouched.
    make_hello_project();
    const fs::path project = dir / "hello";
    expect_success(run({"implement", "rust", "hello"}, dir.path()));
    // A stale lib.rs and a target directory inside the crate show whether the crate is regenerated
    // and replaced or merely merged.
    write_file(project / "projected" / "rust" / "src" / "lib.rs", "// stale\n");
    fs::create_directories(project / "projected" / "rust" / "target");
    // Taken before the projection, to compare the whole implementation tree afterwards, not only
    // the files in the golden tree.
    const auto before = snapshot(project / "implementation");

    // With no arguments and a manifest in the working directory, the project's own settings choose
    // the source, the output and the JSON path.
    expect_success(run({"project", "rust"}, project));
    // The target directory disappears, which shows that the crate directory is replaced as a
    // whole.
    EXPECT_FALSE(fs::exists(project / "projected" / "rust" / "target"));
    // The golden tree "hello-implemented" includes the implementation, so this checks the
    // regenerated crate and the kept implementation together.
    expect_generated_files(project, "hello-implemented", {"README.md", "hello.vfg"});
    EXPECT_EQ(snapshot(project / "implementation"), before);

    // The same from outside, and --projection-json is ignored in this form.
    write_file(project / "projected" / "rust" / "src" / "lib.rs", "// stale\n");
    // With a project directory argument, --projection-json is ignored and --force is accepted
    // without error.
    expect_success(run({"project", "rust", "hello", "--projection-json", "p.json", "--force"}, dir.path()));
    expect_generated_files(project, "hello-implemented", {"README.md", "hello.vfg"});
    // The ignored option writes no file at the path it names, relative to the working directory.
    EXPECT_FALSE(fs::exists(dir / "p.json"));
}

TEST_F(RustWorkflow, ProjectModeWithOutputWritesFiles) {
    make_hello_project();
    // The manifest's projection.json is removed first, so its reappearance below proves this run
    // wrote it.
    const fs::path json = dir / "hello" / "projected" / "rust" / "projection.json";
    fs::remove(json);
    // -o is relative to the working directory; the JSON goes where the manifest says.
    expect_success(run({"project", "rust", "hello", "-o", "out/lib.rs"}, dir.path()));
    // The -o file holds the same Rust source as the crate's golden lib.rs.
    EXPECT_EQ(read_file(dir / "out" / "lib.rs"), read_file(kGolden / "hello" / "projected/rust/src/lib.rs"));
    // Without --projection-json, the JSON still goes to the location that the manifest gives, even
    // though -o moved the Rust source.
    EXPECT_EQ(read_file(json), read_file(kGolden / "hello" / "projected/rust/projection.json"));
    // An explicit --projection-json wins.
    expect_success(run({"project", "rust", "hello", "-o", "lib.rs", "--projection-json", "p.json"}, dir.path()));
    // The explicit JSON path receives the same projection that the manifest's path received in the
    // previous run.
    EXPECT_EQ(read_file(dir / "p.json"), read_file(json));
}

// A hand-written project around the standalone shop source.
void write_shop_project(const fs::path& project, const std::string& manifest_tail = "") {
    // The crate goes to gen/rust and the implementation to impl, away from the defaults, so tests
    // using it show that the manifest's paths are followed; `manifest_tail` is appended after the
    // template line.
    fs::create_directories(project);
    write_file(project / "shop.vfg", read_file(kShop));
    write_file(project / "vellumforge.toml",
               "[project]\nsource = \"shop.vfg\"\nstandalone = true\n\n[projection.rust]\n"
               "output = \"gen/rust/src/lib.rs\"\n\n[implementation.rust]\npath = \"impl\"\ntemplate = \"binary\"\n" +
                   manifest_tail);
}

// The pairs expect the package name to come from the project directory's name: "My Project" gives
// "my-project", and names that do not start with a letter after mapping gain a "vf-" prefix
// ("2024-plan", "Ünïcode").
TEST_F(RustWorkflow, PackageNamesComeFromTheProjectDirectory) {
    for (const auto& [name, package] : std::vector<std::pair<std::string, std::string>>{
             {"My Project", "my-project"}, {"2024-plan", "vf-2024-plan"}, {"Ünïcode", "vf--n-code"}}) {
        write_shop_project(dir / name);
        expect_success(run({"project", "rust", name}, dir.path()));
        const std::string cargo = read_file(dir / name / "gen" / "rust" / "Cargo.toml");
        // The search for '\n' starts at index 10, past the newline of "[package]\n" at index 9, so
        // the substring ends after the name line and covers exactly the first two lines.
        EXPECT_EQ(cargo.substr(0, cargo.find('\n', 10) + 1), "[package]\nname = \"" + package + "\"\n");
        expect_success(run({"implement", "rust", name}, dir.path()));
        const std::string implementation = read_file(dir / name / "impl" / "Cargo.toml");
        // The implementation package is "<package>-implementation" and depends on the crate by the
        // relative path from impl to gen/rust.
        EXPECT_NE(implementation.find("name = \"" + package + "-implementation\"\n"), std::string::npos);
        EXPECT_NE(implementation.find("\n" + package + " = { path = \"../gen/rust\" }\n"), std::string::npos);
    }
}

// --- implement rust -----------------------------------------------------------------

TEST_F(RustWorkflow, ImplementTheProjectFromItsDirectoryOrItsCrate) {
    make_hello_project();
    const fs::path project = dir / "hello";
    // No argument and the project as working directory: the manifest in the working directory
    // selects the project.
    expect_success(run({"implement", "rust"}, project));
    expect_generated_files(project, "hello-implemented", {"README.md", "hello.vfg"});
    // The implementation directory holds only the crate named by the manifest's path.
    EXPECT_EQ(files_in(project / "implementation"), std::vector<std::string>{"rust"});

    // A second run needs --force, which replaces the whole implementation.
    const std::string root = canonical(project) + "/implementation/rust";
    // Without --force, an existing non-empty implementation is an error with exit status 1 and no
    // change.
    auto again = run({"implement", "rust", "hello"}, dir.path());
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "Error: Rust implementation already exists: " + root +
                             " (use --force to recreate the implementation template)\n");
    // A hand-written file shows whether --force replaces the implementation directory as a whole
    // or only rewrites the template's files.
    write_file(project / "implementation" / "rust" / "extra.rs", "// by hand\n");
    // Inside the projection crate, the project two levels up is implemented.
    expect_success(run({"implement", "rust", "--force"}, project / "projected" / "rust"));
    EXPECT_FALSE(fs::exists(project / "implementation" / "rust" / "extra.rs"));
    expect_generated_files(project, "hello-implemented", {"README.md", "hello.vfg"});

    // An empty implementation directory is filled without --force.
    fs::remove_all(project / "implementation" / "rust");
    fs::create_directories(project / "implementation" / "rust");
    expect_success(run({"implement", "rust", "hello"}, dir.path()));
    expect_generated_files(project, "hello-implemented", {"README.md", "hello.vfg"});
}

// A projection crate copied out of its project has no manifest; the implementation is then created
// beside it as "<directory>-implementation".
TEST_F(RustWorkflow, ImplementABareProjectionCrate) {
    make_hello_project();
    fs::create_directories(dir / "work");
    fs::copy(dir / "hello" / "projected" / "rust", dir / "work" / "shapes", fs::copy_options::recursive);
    expect_success(run({"implement", "rust", "shapes"}, dir / "work"));
    // The package name "hello" comes from the copied crate's Cargo.toml, not from the directory
    // "shapes", while the dependency path follows the directory: "../shapes".
    EXPECT_EQ(read_file(dir / "work" / "shapes-implementation" / "Cargo.toml"),
              "[package]\nname = \"hello-implementation\"\nversion = \"0.1.0\"\nedition = \"2024\"\npublish = "
              "false\n\n[dependencies]\nhello = { path = \"../shapes\" }\n\n[workspace]\n");
    EXPECT_EQ(read_file(dir / "work" / "shapes-implementation" / "src" / "main.rs"),
              read_file(kGolden / "hello-implemented" / "implementation/rust/src/main.rs"));
    // Run from inside the crate, the program still resolves the implementation beside the crate
    // and reports it by its canonical path.
    auto again = run({"implement", "rust"}, dir / "work" / "shapes");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "Error: Rust implementation already exists: " + canonical(dir / "work") +
                             "/shapes-implementation (use --force to recreate the implementation template)\n");
}

// --- init rust, project rust, implement rust, cargo ----------------------------------

void expect_cargo_builds_and_runs(const fs::path& projection, const fs::path& implementation, const fs::path& scratch) {
    // Cargo may be absent; then the build checks are skipped, not failed.
    const auto cargo = vf::testing::find_cargo();
    // GTEST_SKIP here returns only from this helper: the test is marked skipped, but its caller
    // goes on running.
    if (!cargo) GTEST_SKIP() << "cargo is not installed (neither on PATH nor in ~/.cargo/bin)";
    fs::create_directories(scratch);
    // The projection crate is only checked, the implementation is built and run; both use the same
    // build directory under `scratch`, inside the temporary tree.
    auto check = vf::testing::run_cargo(*cargo, "check", projection / "Cargo.toml", scratch / "target");
    EXPECT_EQ(check.status, 0) << check.log;
    auto ran = vf::testing::run_cargo(*cargo, "run", implementation / "Cargo.toml", scratch / "target");
    EXPECT_EQ(ran.status, 0) << ran.log;
    // Only the template program's output is compared exactly; cargo's progress messages stay in
    // the log.
    EXPECT_EQ(ran.output, kReadyLine);
}

TEST_F(RustWorkflow, InitThenProjectThenImplementRuns) {
    // `init rust` creates a project whose source the next two commands use, each run from outside
    // by the directory name.
    expect_success(run({"init", "rust", "demo"}, dir.path()));
    expect_success(run({"project", "rust", "demo"}, dir.path()));
    expect_success(run({"implement", "rust", "demo"}, dir.path()));
    const fs::path demo = dir / "demo";
    // The projection from init's source equals the hello golden lib.rs, so init writes the same
    // starter source under the project's own name.
    EXPECT_EQ(read_file(demo / "projected" / "rust" / "src" / "lib.rs"),
              read_file(kGolden / "hello" / "projected/rust/src/lib.rs"));
    // The implementation sits two levels deep at implementation/rust, so its path to the crate
    // climbs twice: "../../projected/rust".
    EXPECT_EQ(read_file(demo / "implementation" / "rust" / "Cargo.toml"),
              "[package]\nname = \"demo-implementation\"\nversion = \"0.1.0\"\nedition = \"2024\"\npublish = "
              "false\n\n[dependencies]\ndemo = { path = \"../../projected/rust\" }\n\n[workspace]\n");
    expect_cargo_builds_and_runs(demo / "projected" / "rust", demo / "implementation" / "rust", dir / "cargo");
}

TEST_F(RustWorkflow, EveryMethodFormBuildsAndRuns) {
    // The shop source, with its manifest placing the crates at gen/rust and impl, is projected,
    // implemented, compared with a golden main.rs, then built and run.
    write_shop_project(dir / "shop");
    expect_success(run({"project", "rust", "shop"}, dir.path()));
    expect_success(run({"implement", "rust", "shop"}, dir.path()));
    expect_golden(kGolden / "shop.main.rs", read_file(dir / "shop" / "impl" / "src" / "main.rs"));
    expect_cargo_builds_and_runs(dir / "shop" / "gen" / "rust", dir / "shop" / "impl", dir / "cargo");
}

// The bundled example with records, enums, variants, interfaces whose functions
// declare errors, constants and a configuration: both crates pass `cargo check`
// and `cargo clippy` without a warning, and the template runs.
TEST_F(RustWorkflow, BundledParcelExampleBuildsWithoutWarnings) {
    // The bundled example comes from the source tree and is copied, so the run writes nothing into
    // the source tree.
    fs::copy_file(fs::path(VF_SOURCE_DIR) / "examples" / "parcel-tracking.vfg", dir / "parcel-tracking.vfg");
    expect_success(run({"project", "rust", "parcel-tracking.vfg"}, dir.path()));
    expect_success(run({"implement", "rust", "parcel-tracking"}, dir.path()));
    const fs::path projection = dir / "parcel-tracking" / "projected" / "rust";
    const fs::path implementation = dir / "parcel-tracking" / "implementation" / "rust";
    expect_cargo_builds_and_runs(projection, implementation, dir / "cargo");
    // The helper skips on its own when cargo is missing, but that returns only from the helper, so
    // the test checks again and stops.
    const auto cargo = vf::testing::find_cargo();
    if (!cargo) return;
    // Both crates share one target directory, already filled by the helper's build.
    for (const fs::path& crate : {projection, implementation}) {
        const auto check = vf::testing::run_cargo(*cargo, "check", crate / "Cargo.toml", dir / "cargo" / "target");
        // Any "warning" text in the check log fails the test, even when the exit status is 0.
        EXPECT_EQ(check.log.find("warning"), std::string::npos) << crate << "\n" << check.log;
        const auto clippy = vf::testing::run_cargo(*cargo, "clippy", crate / "Cargo.toml", dir / "cargo" / "target");
        // A missing clippy shows as a failure whose log contains "no such command"; that case
        // skips, and any other failure is reported below.
        if (clippy.status != 0 && clippy.log.find("no such command") != std::string::npos) {
            GTEST_SKIP() << "cargo clippy is not installed";
        }
        EXPECT_EQ(clippy.status, 0) << clippy.log;
        EXPECT_EQ(clippy.log.find("warning"), std::string::npos) << crate << "\n" << clippy.log;
    }
}

// --- errors ---------------------------------------------------------------------------

struct ErrorCase {
    // Arguments taken by value are moved into the fields; `files` defaults to none.
    ErrorCase(const char* name_, std::string manifest_, std::vector<std::string> args_, std::string err_,
              std::map<std::string, std::string> files_ = {})
        : name(name_),
          manifest(std::move(manifest_)),
          args(std::move(args_)),
          err(std::move(err_)),
          files(std::move(files_)) {}

    // PrintTo prints only this name, so a failing case is identified by it and not by its manifest
    // bytes.
    const char* name;
    std::string manifest;                      // empty: no manifest
    std::vector<std::string> args;             // run in the project directory
    std::string err;                           // "{dir}" stands for the canonical project directory
    std::map<std::string, std::string> files;  // more files of the project
};

// GoogleTest finds this PrintTo by argument-dependent lookup and uses it whenever it prints an
// ErrorCase parameter.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

// Searching resumes after the inserted text, so a replacement that itself contains `from` is not
// scanned again; "{dir}/a {dir}/b" with "/p" becomes "/p/a /p/b".
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Manifest pieces that the cases concatenate; the first two end with a blank line so that a
// following table starts on its own line.
const std::string kProject = "[project]\nsource = \"hello.vfg\"\n\n";
const std::string kOutput = "[projection.rust]\noutput = \"projected/rust/src/lib.rs\"\n\n";
const std::string kImplementation = "[implementation.rust]\npath = \"implementation/rust\"\ntemplate = \"binary\"\n";

// The starter's source with a second function named "hello" exposed by the
// same interface, before the first: its trait would declare `hello` twice.
std::string starter_with_two_hellos() {
    // The extra function is inserted before the first relationship of HelloSystem; if the starter
    // lacks that anchor, the text comes back unchanged.
    std::string text = read_file(kStarter / "input.vfg");
    const std::string anchor = "  relationship:\n    subject: HelloSystem\n";
    const std::size_t at = text.find(anchor);
    if (at == std::string::npos) return text;
    text.insert(at,
                "  function:\n    id: m9.hello\n\n"
                "  relationship:\n    subject: Greeting\n    predicate: contains\n    object: m9.hello\n\n"
                "  relationship:\n    subject: Greeting\n    predicate: exposes\n    object: m9.hello\n\n");
    return text;
}

// Every case runs the same test; only the ErrorCase parameter differs.
class WorkflowError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(WorkflowError, FailsWithItsMessageAndWritesNothing) {
    // Each case gets its own scratch directory, with the project in "p" so that files named with
    // "../" land beside it, still inside the scratch tree.
    const ErrorCase& c = GetParam();
    TempDir dir;
    const fs::path project = dir / "p";
    fs::create_directories(project);
    // The starter's source is written first, so a case's `files` can replace hello.vfg, as
    // TwoMethodsOfOneName does.
    write_file(project / "hello.vfg", read_file(kStarter / "input.vfg"));
    if (!c.manifest.empty()) write_file(project / "vellumforge.toml", c.manifest);
    for (const auto& [name, bytes] : c.files) {
        fs::create_directories((project / name).parent_path());
        write_file(project / name, bytes);
    }
    // The snapshot covers the whole scratch directory, not only the project, so files beside the
    // project are guarded as well.
    const auto before = snapshot(dir.path());
    // The arguments are passed as they stand, with the project as working directory.
    const auto result = run_vellumforge(c.args, project);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Messages quote the canonical project path, which is substituted for each "{dir}".
    EXPECT_EQ(result.err, replace_all(c.err, "{dir}", fs::canonical(project).string()));
    // A failing command must leave every file, directory and link under the scratch directory as
    // it was.
    EXPECT_EQ(snapshot(dir.path()), before);
}

// The smallest projection JSON with a type and no items; with a Cargo.toml and src/lib.rs it makes
// a crate look generated.
const std::string kGenerated = "{\n  \"type\": \"vfg_rust_projection_model\",\n  \"items\": []\n}";

INSTANTIATE_TEST_SUITE_P(
    Plan, WorkflowError,
    ::testing::Values(
        ErrorCase{"NoManifest",
                  "",
                  {"project", "rust"},
                  "Error: project mode requires {dir}/vellumforge.toml when a project directory is supplied or "
                  "input/output is omitted\n\nCaused by:\n    No such file or directory\n"},
        ErrorCase{"BadToml",
                  "[project\n",
                  {"project", "rust", "."},
                  "Error: failed to parse project manifest: {dir}/vellumforge.toml\n\nCaused by:\n"
                  "    Error while parsing table header: expected ']', saw '\\n' at line 1 column 9\n"},
        ErrorCase{"BlankSource",
                  "[project]\nsource = \"  \"\n\n" + kOutput,
                  {"project", "rust"},
                  "Error: project.source must not be empty\n"},
        ErrorCase{"BlankOutput",
                  kProject + "[projection.rust]\noutput = \"\"\n",
                  {"project", "rust"},
                  "Error: projection.rust.output must not be empty\n"},
        ErrorCase{"BlankImplementationPath",
                  kProject + kOutput + "[implementation.rust]\npath = \" \"\ntemplate = \"binary\"\n",
                  {"project", "rust"},
                  "Error: implementation.rust.path must not be empty\n"},
        ErrorCase{"TemplateSpelling",
                  kProject + kOutput + "[implementation.rust]\npath = \"i\"\ntemplate = \" binary\"\n",
                  {"project", "rust"},
                  "Error: unsupported implementation.rust.template ' binary' (use 'binary' or 'library')\n"},
        // A crate that Cargo would refuse is never written.
        ErrorCase{"TwoMethodsOfOneName",
                  kProject + kOutput + kImplementation,
                  {"project", "rust"},
                  "Error: failed to project Canonical System Model to Rust\n\nCaused by:\n"
                  "    cannot derive a Rust identifier for canonical element 'hello'\n",
                  {{"hello.vfg", starter_with_two_hellos()}}},
        // The system would cut a path at its NUL and write another file.
        ErrorCase{"NulInProjectionJson",
                  kProject + kOutput + "projection_json = \"model\\u0000.json\"\n",
                  {"project", "rust"},
                  "Error: projection.rust.projection_json must not contain a NUL character\n"},
        ErrorCase{"NulInOutput",
                  kProject + "[projection.rust]\noutput = \"projected/rust/src/lib.rs\\u0000.txt\"\n",
                  {"project", "rust"},
                  "Error: projection.rust.output must not contain a NUL character\n"},
        ErrorCase{"NulInSource",
                  "[project]\nsource = \"hello.vfg\\u0000x\"\n\n" + kOutput,
                  {"project", "rust"},
                  "Error: project.source must not contain a NUL character\n"},
        ErrorCase{"OutputOutsideSrc",
                  kProject + "[projection.rust]\noutput = \"lib.rs\"\n",
                  {"project", "rust"},
                  "Error: projection.rust.output must point inside a Rust crate src directory (expected "
                  ".../src/lib.rs): {dir}/lib.rs\n"},
        ErrorCase{"NewProjectOverOtherFiles",
                  "",
                  {"project", "rust", "hello.vfg"},
                  "Error: target directory already exists and is not a VellumForge project: hello\n",
                  {{"hello/mine.txt", "x"}}},
        ErrorCase{"NewProjectOverAFile",
                  "",
                  {"project", "rust", "hello.vfg"},
                  "Error: VellumForge project path exists but is not a directory: hello\n",
                  {{"hello", "x"}}}),
    vf::testing::CaseName{});

// Errors of `implement rust`: neither a project nor a crate to work on, a manifest without an
// implementation section or with the library template, a missing or broken projection, a
// Cargo.toml without a usable package name, and projection JSON names that are not Rust
// identifiers or are repeated in one scope.
INSTANTIATE_TEST_SUITE_P(
    Implement, WorkflowError,
    ::testing::Values(
        ErrorCase{"NeitherProjectNorCrate",
                  "",
                  {"implement", "rust"},
                  "Error: Rust implementation requires either a VellumForge project with {dir}/vellumforge.toml or a "
                  "Rust projection crate containing Cargo.toml, projection.json, and src/lib.rs\n"},
        ErrorCase{"MissingDirectory",
                  "",
                  {"implement", "rust", "absent"},
                  "Error: failed to canonicalize Rust project directory: absent\n\nCaused by:\n"
                  "    No such file or directory\n"},
        ErrorCase{"NoImplementationSection",
                  kProject + kOutput,
                  {"implement", "rust"},
                  "Error: project manifest has no [implementation.rust] section\n"},
        ErrorCase{"LibraryTemplate",
                  kProject + kOutput + "[implementation.rust]\npath = \"i\"\ntemplate = \"library\"\n",
                  {"implement", "rust"},
                  "Error: unsupported Rust implementation template 'library'; expected 'binary'\n"},
        ErrorCase{"NulInImplementationPath",
                  kProject + kOutput +
                      "[implementation.rust]\npath = \"implementation\\u0000/rust\"\ntemplate = \"binary\"\n",
                  {"implement", "rust", "--force"},
                  "Error: implementation.rust.path must not contain a NUL character\n",
                  {{"projected/rust/projection.json", kGenerated},
                   {"projected/rust/Cargo.toml", "[package]\nname = \"p\"\n"},
                   {"projected/rust/src/lib.rs", "// generated\n"}}},
        ErrorCase{"NoProjectionYet",
                  kProject + kOutput + kImplementation,
                  {"implement", "rust"},
                  "Error: Rust implementation requires an existing Rust projection; run `project rust` first "
                  "(missing {dir}/projected/rust/projection.json)\n\nCaused by:\n    No such file or directory\n"},
        ErrorCase{"BrokenProjection",
                  kProject + kOutput + kImplementation,
                  {"implement", "rust"},
                  "Error: failed to parse Rust Projection Model JSON: {dir}/projected/rust/projection.json\n\n"
                  "Caused by:\n    missing field `type` at line 1 column 2\n",
                  {{"projected/rust/projection.json", "{}"}}},
        ErrorCase{"NoCargoToml",
                  kProject + kOutput + kImplementation,
                  {"implement", "rust"},
                  "Error: Rust implementation requires a Cargo projection crate; run `project rust` first "
                  "(missing {dir}/projected/rust/Cargo.toml)\n\nCaused by:\n    No such file or directory\n",
                  {{"projected/rust/projection.json", kGenerated}}},
        ErrorCase{"NoPackageName",
                  kProject + kOutput + kImplementation,
                  {"implement", "rust"},
                  "Error: Rust projection Cargo.toml has no package.name\n",
                  {{"projected/rust/projection.json", kGenerated}, {"projected/rust/Cargo.toml", "[package]\n"}}},
        ErrorCase{"ImplementationIsAFile",
                  kProject + kOutput + kImplementation,
                  {"implement", "rust"},
                  "Error: Rust implementation path exists but is not a directory: {dir}/implementation/rust\n",
                  {{"projected/rust/projection.json", kGenerated},
                   {"projected/rust/Cargo.toml", "[package]\nname = \"p\"\n"},
                   {"implementation/rust", "x"}}},
        // Names read back are checked before they are written into Rust or TOML.
        ErrorCase{"PackageNameThatIsNoCrateName",
                  kProject + kOutput + kImplementation,
                  {"implement", "rust"},
                  "Error: Rust projection Cargo.toml names the package 'a\" }\nx = \"', which cannot be used as a "
                  "Rust crate name: {dir}/projected/rust/Cargo.toml\n",
                  {{"projected/rust/projection.json", kGenerated},
                   {"projected/rust/Cargo.toml", "[package]\nname = \"a\\\" }\\nx = \\\"\"\n"}}},
        ErrorCase{"TraitNameThatIsNoIdentifier",
                  kProject + kOutput + kImplementation,
                  {"implement", "rust"},
                  "Error: Rust Projection Model JSON names 'X {}', which is not a Rust identifier: "
                  "{dir}/projected/rust/projection.json\n",
                  {{"projected/rust/projection.json",
                    "{\"type\": \"vfg_rust_projection_model\", \"items\": [{\"kind\": \"trait\", \"source_id\": "
                    "\"x\", \"name\": \"X {}\", \"visibility\": \"public\", \"methods\": []}]}"},
                   {"projected/rust/Cargo.toml", "[package]\nname = \"p\"\n"}}},
        ErrorCase{"TraitNamedTwice",
                  kProject + kOutput + kImplementation,
                  {"implement", "rust"},
                  "Error: Rust Projection Model JSON names 'X' twice in one scope, which Rust refuses: "
                  "{dir}/projected/rust/projection.json\n",
                  {{"projected/rust/projection.json",
                    "{\"type\": \"vfg_rust_projection_model\", \"items\": [{\"kind\": \"trait\", \"source_id\": "
                    "\"x\", \"name\": \"X\", \"visibility\": \"public\", \"methods\": []}, {\"kind\": \"trait\", "
                    "\"source_id\": \"y\", \"name\": \"X\", \"visibility\": \"public\", \"methods\": []}]}"},
                   {"projected/rust/Cargo.toml", "[package]\nname = \"p\"\n"}}}),
    vf::testing::CaseName{});

// --- guards: a manifest cannot make a projection or --force remove user files ---------

const std::string kCrate = "projected/rust/";
// The three files that make a crate look generated: CrateWithUserFiles fails only because of its
// extra notes.md, and CrateWithoutItsFiles only because projection.json is missing.
const std::map<std::string, std::string> kGeneratedCrate{{kCrate + "Cargo.toml", "[package]\nname = \"p\"\n"},
                                                         {kCrate + "src/lib.rs", "// generated\n"},
                                                         {kCrate + "projection.json", kGenerated}};

// std::map::insert keeps existing keys, so when both maps name the same path, the entry from
// `files` wins.
std::map<std::string, std::string> with(std::map<std::string, std::string> files,
                                        const std::map<std::string, std::string>& more) {
    files.insert(more.begin(), more.end());
    return files;
}

// A full manifest with the given crate output and implementation path and the binary template;
// only these two paths vary across the guard cases.
std::string manifest_with(const std::string& output, const std::string& implementation = "implementation/rust") {
    return kProject + "[projection.rust]\noutput = \"" + output + "\"\n\n[implementation.rust]\npath = \"" +
           implementation + "\"\ntemplate = \"binary\"\n";
}

// Guards against losing files: the crate and the implementation must each stay inside the project,
// must not be the project directory itself, and must not hold or sit inside each other or the
// source; an existing crate directory must look generated.
// NewProjectRefreshWithUserFilesInTheCrate expects an error naming projected/rust although the
// manifest's output is x/src/lib.rs.
INSTANTIATE_TEST_SUITE_P(
    DataLoss, WorkflowError,
    ::testing::Values(
        ErrorCase{"CrateAtTheProjectDirectory",
                  manifest_with("src/lib.rs"),
                  {"project", "rust"},
                  "Error: projection.rust.output must not make the project directory itself the Rust projection "
                  "crate: src/lib.rs\n",
                  {{"src/main.rs", "fn main() {}\n"}, {"Cargo.toml", "[package]\nname = \"mine\"\n"}}},
        ErrorCase{"CrateOutsideTheProject",
                  manifest_with("../victim/src/lib.rs"),
                  {"project", "rust"},
                  "Error: projection.rust.output must be a relative path inside the project directory without "
                  "'..': ../victim/src/lib.rs\n",
                  {{"../victim/notes.txt", "precious"}}},
        ErrorCase{"CrateAtAnAbsolutePath",
                  manifest_with("/tmp/src/lib.rs"),
                  {"project", "rust"},
                  "Error: projection.rust.output must be a relative path inside the project directory without "
                  "'..': /tmp/src/lib.rs\n"},
        ErrorCase{"CrateHoldingTheImplementation",
                  manifest_with("implementation/src/lib.rs"),
                  {"project", "rust"},
                  "Error: projection.rust.output puts the Rust projection crate at {dir}/implementation, which "
                  "holds the project's implementation {dir}/implementation/rust; the crate directory is replaced on "
                  "every projection\n",
                  {{"implementation/rust/src/main.rs", "// mine\n"}}},
        ErrorCase{"CrateInsideTheImplementation",
                  manifest_with("implementation/rust/gen/src/lib.rs"),
                  {"project", "rust"},
                  "Error: projection.rust.output puts the Rust projection crate at {dir}/implementation/rust/gen, "
                  "inside the project's implementation {dir}/implementation/rust; --force replaces the whole "
                  "implementation directory\n",
                  {{"implementation/rust/src/main.rs", "// mine\n"}}},
        ErrorCase{"CrateHoldingTheSource",
                  "[project]\nsource = \"gen/hello.vfg\"\n\n[projection.rust]\noutput = \"gen/src/lib.rs\"\n",
                  {"project", "rust"},
                  "Error: projection.rust.output puts the Rust projection crate at {dir}/gen, which holds the "
                  "project's source {dir}/gen/hello.vfg; the crate directory is replaced on every projection\n",
                  {{"gen/hello.vfg", "x"}}},
        ErrorCase{"CrateRootIsAFile",
                  manifest_with("projected/rust/src/lib.rs"),
                  {"project", "rust"},
                  "Error: Rust projection crate path exists but is not a directory: {dir}/projected/rust\n",
                  {{"projected/rust", "x"}}},
        ErrorCase{"CrateDirectoryCannotBeMade",
                  manifest_with("blocker/rust/src/lib.rs"),
                  {"project", "rust"},
                  "Error: failed to create Rust projection crate directory: {dir}/blocker/rust\n\nCaused by:\n"
                  "    Not a directory\n",
                  {{"blocker", "x"}}},
        ErrorCase{"CrateWithUserFiles",
                  manifest_with("projected/rust/src/lib.rs"),
                  {"project", "rust"},
                  "Error: refusing to replace Rust projection crate {dir}/projected/rust: 'notes.md' is not part of "
                  "a generated crate (projection.rust.output must name a directory used only for the generated "
                  "crate)\n",
                  with(kGeneratedCrate, {{kCrate + "notes.md", "mine"}})},
        ErrorCase{"CrateWithoutItsFiles",
                  manifest_with("projected/rust/src/lib.rs"),
                  {"project", "rust"},
                  "Error: refusing to replace Rust projection crate {dir}/projected/rust: it does not look generated "
                  "(no projection.json)\n",
                  {{kCrate + "Cargo.toml", "[package]\nname = \"mine\"\n"}, {kCrate + "src/lib.rs", "// mine\n"}}},
        ErrorCase{"NewProjectRefreshWithUserFilesInTheCrate",
                  "",
                  {"project", "rust", "../hello.vfg"},
                  "Error: refusing to replace Rust projection crate ../hello/projected/rust: 'src/extra.rs' is not "
                  "part of a generated crate (projection.rust.output must name a directory used only for the "
                  "generated crate)\n",
                  with({{"../hello.vfg", read_file(kStarter / "input.vfg")},
                        {"../hello/vellumforge.toml", manifest_with("x/src/lib.rs")}},
                       {{"../hello/" + kCrate + "Cargo.toml", "[package]\nname = \"p\"\n"},
                        {"../hello/" + kCrate + "src/lib.rs", "//\n"},
                        {"../hello/" + kCrate + "src/extra.rs", "// mine\n"},
                        {"../hello/" + kCrate + "projection.json", kGenerated}})},
        ErrorCase{"ImplementationAtTheProjectDirectory",
                  manifest_with("projected/rust/src/lib.rs", "."),
                  {"implement", "rust", "--force"},
                  "Error: implementation.rust.path must not make the project directory itself the Rust "
                  "implementation: .\n",
                  kGeneratedCrate},
        ErrorCase{"EmptyImplementationPath",
                  manifest_with("projected/rust/src/lib.rs", ""),
                  {"implement", "rust", "--force"},
                  "Error: implementation.rust.path must not be empty\n",
                  kGeneratedCrate},
        ErrorCase{"ImplementationOutsideTheProject",
                  manifest_with("projected/rust/src/lib.rs", ".."),
                  {"implement", "rust", "--force"},
                  "Error: implementation.rust.path must be a relative path inside the project directory without "
                  "'..': ..\n",
                  kGeneratedCrate},
        ErrorCase{"ImplementationAtAnAbsolutePath",
                  manifest_with("projected/rust/src/lib.rs", "/tmp"),
                  {"implement", "rust", "--force"},
                  "Error: implementation.rust.path must be a relative path inside the project directory without "
                  "'..': /tmp\n",
                  kGeneratedCrate},
        ErrorCase{"ImplementationInsideTheCrate",
                  manifest_with("projected/rust/src/lib.rs", "projected/rust/src"),
                  {"implement", "rust", "--force"},
                  "Error: implementation.rust.path puts the Rust implementation at {dir}/projected/rust/src, inside "
                  "the project's projection crate {dir}/projected/rust; the crate directory is replaced on every "
                  "projection\n",
                  kGeneratedCrate},
        ErrorCase{"ImplementationBelowTheCrate",
                  manifest_with("projected/rust/src/lib.rs", "projected/rust/impl"),
                  {"implement", "rust", "--force"},
                  "Error: implementation.rust.path puts the Rust implementation at {dir}/projected/rust/impl, inside "
                  "the project's projection crate {dir}/projected/rust; the crate directory is replaced on every "
                  "projection\n",
                  kGeneratedCrate},
        ErrorCase{"ImplementationHoldingTheCrate",
                  manifest_with("projected/rust/src/lib.rs", "projected"),
                  {"implement", "rust", "--force"},
                  "Error: implementation.rust.path puts the Rust implementation at {dir}/projected, which holds "
                  "the project's projection crate {dir}/projected/rust; --force replaces the whole implementation "
                  "directory\n",
                  kGeneratedCrate}),
    vf::testing::CaseName{});

// Both runs must fail before writing: the first puts the link at the crate directory itself, the
// second at its parent.
TEST(RustWorkflowGuards, SymbolicLinksAreNeverFollowed) {
    TempDir dir;
    const fs::path project = dir / "p";
    fs::create_directories(project);
    write_file(project / "hello.vfg", read_file(kStarter / "input.vfg"));
    write_file(project / "vellumforge.toml", manifest_with("projected/rust/src/lib.rs"));
    // Elsewhere, a directory that looks like a generated crate.
    for (const auto& [name, bytes] : kGeneratedCrate) {
        fs::create_directories((dir / "elsewhere" / name).parent_path());
        write_file(dir / "elsewhere" / name, bytes);
    }
    // Taken before any link exists, and the project directory itself is no link, so the expected
    // messages name the real path.
    const std::string canonical = fs::canonical(project).string();

    fs::create_directories(project / "projected");
    // The link's target looks like a generated crate and would pass that check, so only the
    // refusal to follow links keeps its files in place.
    fs::create_directory_symlink(dir / "elsewhere" / "projected" / "rust", project / "projected" / "rust");
    // The snapshot records the link itself and, under "elsewhere", the target's files, so either
    // changing fails the comparison.
    auto before = snapshot(dir.path());
    auto result = run_vellumforge({"project", "rust"}, project);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: projection.rust.output leads through a symbolic link: " + canonical + "/projected/rust\n");
    EXPECT_EQ(snapshot(dir.path()), before);

    // The link is replaced by a real directory holding a link one level up, to show that the guard
    // checks every component of the output path, not only the crate directory.
    fs::remove(project / "projected" / "rust");
    fs::remove(project / "projected");
    fs::create_directory_symlink(dir / "elsewhere" / "projected", project / "projected");
    before = snapshot(dir.path());
    result = run_vellumforge({"project", "rust"}, project);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: projection.rust.output leads through a symbolic link: " + canonical + "/projected\n");
    EXPECT_EQ(snapshot(dir.path()), before);
}

}  // namespace
