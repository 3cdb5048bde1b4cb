// End-to-end tests of `init` through the real program: whole starter trees
// compared with golden trees, the template/target decision, --source, --force
// and every error report.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using vf::testing::read_file;
using vf::testing::RunResult;
using vf::testing::TempDir;

const fs::path kGolden = fs::path(VF_FIXTURES_DIR) / "project" / "init";
// The specification starter is checked against the files it is embedded from,
// not against a golden copy of them.
const fs::path kSpecificationStarter = fs::path(VF_SOURCE_DIR) / "src/project/starters/specification";

// Every regular file below `root`, by relative path, with its bytes.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = read_file(entry.path());
    }
    return files;
}

std::vector<std::string> names_of(const std::map<std::string, std::string>& tree) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree) names.push_back(name);
    return names;
}

// Compares the tree written at `actual` with the tree at `want_root` (a golden
// tree, or the starter's own files), file by file and byte for byte.
void expect_tree_at(const fs::path& actual, const fs::path& want_root) {
    auto got = tree_of(actual);
    auto want = tree_of(want_root);
    ASSERT_EQ(names_of(got), names_of(want)) << actual << " against " << want_root;
    for (const auto& [name, bytes] : want) EXPECT_EQ(got[name], bytes) << "file " << name << " of " << want_root;
}

void expect_tree(const fs::path& actual, const std::string& golden) { expect_tree_at(actual, kGolden / golden); }

void expect_specification_tree(const fs::path& actual) { expect_tree_at(actual, kSpecificationStarter); }

class InitCommand : public ::testing::Test {
protected:
    RunResult run(const std::string& args) const {
        std::vector<std::string> argv;
        std::istringstream words(args);
        for (std::string word; words >> word;) argv.push_back(word);
        return vf::testing::run_vellumforge(argv, dir_.path());
    }

    void expect_success(const std::string& args) const {
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << args << "\n" << result.err;
        EXPECT_EQ(result.out, "") << args;
        EXPECT_EQ(result.err, "") << args;
    }

    void write(const std::string& name, const std::string& content) const {
        fs::create_directories((dir_ / name).parent_path());
        vf::testing::write_file(dir_ / name, content);
    }

    TempDir dir_;
};

TEST_F(InitCommand, SpecificationStarterIsWrittenWhole) {
    const struct {
        const char* args;
        const char* target;
    } cases[] = {
        {"init docs", "docs"},
        {"init specification docs", "docs"},
        {"init docs --template specification", "docs"},
        // Without PATH the one positional argument is always the directory.
        {"init rust", "rust"},
        {"init specification", "specification"},
        {"init nested/deeper/docs", "nested/deeper/docs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all(dir_ / "docs");
        expect_success(c.args);
        expect_specification_tree(dir_ / c.target);
    }
}

TEST_F(InitCommand, SpecificationStarterValidatesAndBuildsItsModel) {
    expect_success("init docs");
    const RunResult validated = run("validate docs/input.vfg");
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
    const RunResult modelled = run("model docs/input.vfg");
    EXPECT_EQ(modelled.status, 0) << modelled.err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "docs/input.canonical_system_model.json"));
}

TEST_F(InitCommand, RustStarterIsNamedAfterItsDirectory) {
    for (const char* args : {"init rust demo", "init demo --template rust", "init rust demo/"}) {
        SCOPED_TRACE(args);
        fs::remove_all(dir_ / "demo");
        expect_success(args);
        expect_tree(dir_ / "demo", "rust-demo");
    }
    // The starter source validates under its new name.
    const RunResult validated = run("validate demo/demo.vfg");
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
}

TEST_F(InitCommand, RustStarterTakesACustomSource) {
    write("a.vfg", read_file(kGolden / "rust-x-source/x.vfg"));
    expect_success("init rust x --source a.vfg");
    expect_tree(dir_ / "x", "rust-x-source");
    EXPECT_EQ(read_file(dir_ / "a.vfg"), read_file(kGolden / "rust-x-source/x.vfg")) << "the source is left as it is";

    // A project named "input" keeps the copy under the starter's name.
    expect_success("init rust input --source a.vfg");
    EXPECT_EQ(vf::testing::files_in(dir_ / "input"),
              (std::vector<std::string>{"README.md", "input.vfg", "vellumforge.toml"}));
    EXPECT_EQ(read_file(dir_ / "input/input.vfg"), read_file(dir_ / "a.vfg"));
    EXPECT_NE(read_file(dir_ / "input/vellumforge.toml").find("source = \"input.vfg\"\n"), std::string::npos);
}

// A project name that leaves room for nothing but ".vfg" in a file name:
// every file is written whole and no temporary file is left behind.
TEST_F(InitCommand, LongestProjectNamesAreWrittenWhole) {
    const std::string name(240, 'N');
    write("a.vfg", read_file(kGolden / "rust-x-source/x.vfg"));
    expect_success("init rust " + name + " --source a.vfg");
    EXPECT_EQ(names_of(tree_of(dir_ / name)),
              (std::vector<std::string>{name + ".vfg", "README.md", "vellumforge.toml"}));
    EXPECT_EQ(read_file(dir_ / name / (name + ".vfg")), read_file(kGolden / "rust-x-source/x.vfg"));
    EXPECT_EQ(vf::testing::files_in(dir_.path()), (std::vector<std::string>{name, "a.vfg"}));
}

TEST_F(InitCommand, EmptyTargetIsAcceptedAndNonEmptyNeedsForce) {
    fs::create_directories(dir_ / "docs");
    expect_success("init docs");
    expect_specification_tree(dir_ / "docs");

    const RunResult refused = run("init docs");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "Error: target directory already exists and is not empty: docs (use --force to overwrite)\n");
}

TEST_F(InitCommand, ForceOverwritesStarterFilesAndLeavesOthers) {
    write("docs/SIDECAR/sidecar.yaml", "changed: true\n");
    write("docs/input.vfg", "my own text\n");
    write("docs/notes.txt", "keep me\n");
    write("docs/SIDECAR/css/extra.css", "p {}\n");
    expect_success("init docs --force");
    auto tree = tree_of(dir_ / "docs");
    EXPECT_EQ(tree["notes.txt"], "keep me\n");
    EXPECT_EQ(tree["SIDECAR/css/extra.css"], "p {}\n");
    tree.erase("notes.txt");
    tree.erase("SIDECAR/css/extra.css");
    fs::remove(dir_ / "docs/notes.txt");
    fs::remove(dir_ / "docs/SIDECAR/css/extra.css");
    expect_specification_tree(dir_ / "docs");
}

TEST_F(InitCommand, ForceOnARustProjectReplacesItsSourceAndManifest) {
    write("demo/demo.vfg", "old source\n");
    write("demo/vellumforge.toml", "[project]\nsource = \"other.vfg\"\n");
    write("demo/README.md", "old readme\n");
    write("demo/src/main.rs", "fn main() {}\n");
    expect_success("init rust demo --force");
    EXPECT_EQ(read_file(dir_ / "demo/src/main.rs"), "fn main() {}\n");
    fs::remove_all(dir_ / "demo/src");
    expect_tree(dir_ / "demo", "rust-demo");
}

TEST_F(InitCommand, ForceWithACustomSourceInsideTheTarget) {
    const std::string own = read_file(kGolden / "rust-x-source/x.vfg");
    // The source is the starter's own name: it is copied, never overwritten by
    // the starter, and (being the user's file) not deleted.
    write("x/input.vfg", own);
    expect_success("init rust x --force --source x/input.vfg");
    EXPECT_EQ(read_file(dir_ / "x/x.vfg"), own);
    EXPECT_EQ(read_file(dir_ / "x/input.vfg"), own);

    // The source is already the destination: it is not copied onto itself.
    write("y/y.vfg", own);
    expect_success("init rust y --force --source y/y.vfg");
    expect_tree(dir_ / "y", "rust-y-inside");
}

// Every refusal and failure of `init`: the whole error report, and whether the
// target directory exists afterwards.
struct ErrorCase {
    const char* args;
    const char* report;
    const char* target;  // the directory the command was given
    bool target_exists;
};

TEST_F(InitCommand, DecisionTableAndErrors) {
    write("a.vfg", "Hello\n");
    write("file.txt", "x\n");
    write("full/keep.txt", "x\n");
    write("blocked/SIDECAR", "a file where a directory goes\n");
    write("shadow/SIDECAR/sidecar.yaml/inner", "a directory where a file goes\n");
    write("renamed/renamed.vfg/inner", "a directory where the source goes\n");
    write("manifest/vellumforge.toml/inner", "a directory where the manifest goes\n");
    fs::create_directories(dir_ / "adir");
    fs::create_directories(dir_ / "empty");
    // A socket as the custom source: neither a file nor a stream to copy.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir_ / "socket.vfg").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Starter directories that are links to directories outside the target.
    write("out/css/blocks.css", "mine\n");
    fs::create_directories(dir_ / "linked");
    fs::create_directory_symlink("../out", dir_ / "linked/SIDECAR");
    write("deep/SIDECAR/assets/example-table.csv", "mine\n");
    fs::create_directory_symlink("../../../out", dir_ / "deep/SIDECAR/assets/imgs");

    const ErrorCase cases[] = {
        {"init rust demo --template rust", "Error: do not combine positional init template with legacy --template\n",
         "demo", false},
        {"init specification demo --template specification",
         "Error: do not combine positional init template with legacy --template\n", "demo", false},
        {"init Rust demo", "Error: unknown init template 'Rust'; expected 'rust' or 'specification'\n", "demo", false},
        {"init docs demo", "Error: unknown init template 'docs'; expected 'rust' or 'specification'\n", "demo", false},
        {"init docs --source a.vfg", "Error: --source is currently supported only with `init rust`\n", "docs", false},
        {"init specification docs --source a.vfg", "Error: --source is currently supported only with `init rust`\n",
         "docs", false},
        {"init rust demo --source missing.vfg",
         "Error: failed to read custom VFG source: missing.vfg\n\nCaused by:\n    No such file or directory\n", "demo",
         false},
        {"init file.txt/sub", "Error: failed to create directory: file.txt/sub\n\nCaused by:\n    Not a directory\n",
         "file.txt/sub", false},
        {"init file.txt", "Error: target exists but is not a directory: file.txt\n", "file.txt", true},
        {"init full", "Error: target directory already exists and is not empty: full (use --force to overwrite)\n",
         "full", true},
        {"init rust full", "Error: target directory already exists and is not empty: full (use --force to overwrite)\n",
         "full", true},
        {"init blocked --force",
         "Error: failed to create directory: blocked/SIDECAR\n\nCaused by:\n    Not a directory\n", "blocked", true},
        {"init shadow --force",
         "Error: failed to write file: shadow/SIDECAR/sidecar.yaml\n\nCaused by:\n    Is a directory\n", "shadow",
         true},
        {"init rust .", "Error: invalid project directory name: .\n", ".", true},
        {"init rust empty/..", "Error: invalid project directory name: empty/..\n", "empty", true},
        {"init rust copied --source adir",
         "Error: failed to copy custom VFG source from ADIR to copied/copied.vfg\n\nCaused by:\n    Is a directory\n",
         "copied", true},
        {"init rust renamed --force",
         "Error: failed to rename Rust starter source from renamed/input.vfg to renamed/renamed.vfg\n\nCaused by:\n"
         "    Is a directory\n",
         "renamed", true},
        {"init rust fromsocket --source socket.vfg",
         "Error: failed to copy custom VFG source from ASOCKET to fromsocket/fromsocket.vfg\n\nCaused by:\n"
         "    not a regular file\n",
         "fromsocket", true},
        {"init rust manifest --force",
         "Error: failed to write project manifest in manifest\n\nCaused by:\n    Is a directory\n", "manifest", true},
        {"init linked --force",
         "Error: refusing to write starter files below linked: the path leads through a symbolic link: "
         "linked/SIDECAR\n",
         "linked", true},
        {"init deep --force",
         "Error: refusing to write starter files below deep: the path leads through a symbolic link: "
         "deep/SIDECAR/assets/imgs\n",
         "deep", true},
    };
    const std::pair<std::string, std::string> canonical[] = {{"ADIR", fs::canonical(dir_ / "adir").string()},
                                                             {"ASOCKET", fs::canonical(dir_ / "socket.vfg").string()}};
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult result = run(c.args);
        std::string report = c.report;
        for (const auto& [name, path] : canonical) {
            if (const auto at = report.find(name); at != std::string::npos) report.replace(at, name.size(), path);
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, report);
        EXPECT_EQ(fs::exists(dir_ / c.target), c.target_exists);
    }
    ::close(sock);
    // Nothing was written by a refusal: the scratch directory holds only what
    // the cases set up, and the partly written targets of the late failures.
    EXPECT_EQ(vf::testing::files_in(dir_.path()),
              (std::vector<std::string>{"a.vfg", "adir", "blocked", "copied", "deep", "empty", "file.txt", "fromsocket",
                                        "full", "linked", "manifest", "out", "renamed", "shadow", "socket.vfg"}));
    EXPECT_EQ(vf::testing::files_in(dir_ / "empty"), std::vector<std::string>{});
    EXPECT_EQ(vf::testing::files_in(dir_ / "full"), std::vector<std::string>{"keep.txt"});
    // The linked directories were refused before the first write, on either
    // side of the link.
    EXPECT_EQ(vf::testing::files_in(dir_ / "linked"), std::vector<std::string>{"SIDECAR"});
    EXPECT_EQ(tree_of(dir_ / "out"), (std::map<std::string, std::string>{{"css/blocks.css", "mine\n"}}));
    // The socket was never read: the starter files stay, as for any source
    // that cannot be copied, and no copy was made.
    EXPECT_EQ(vf::testing::files_in(dir_ / "fromsocket"), (std::vector<std::string>{"README.md", "input.vfg"}));
    EXPECT_EQ(tree_of(dir_ / "deep"),
              (std::map<std::string, std::string>{{"SIDECAR/assets/example-table.csv", "mine\n"}}));
}

}  // namespace
