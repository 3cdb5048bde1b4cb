// The starter trees stored in the program and the writer of embedded trees.

#include "project/embedded_tree.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "project/path_names.hpp"
#include "project/rust_project.hpp"
#include "support/overloaded.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vf::project;

// The embedded trees are compared byte for byte with these on-disk starter files, so the two must
// change together.
const fs::path kStarters = fs::path(VF_SOURCE_DIR) / "src/project/starters";

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened yields an empty
// string.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The tree's entries in stored order, depth first, as "path" or "path/" for
// directories, with each file's bytes.
void flatten(const EmbeddedDir& dir, std::vector<std::string>& paths, std::vector<std::string>& bytes) {
    // Directories get a trailing "/" and an empty bytes slot so the two vectors stay
    // index-aligned. Entry paths are full paths from the root ("SIDECAR/assets/imgs/header.svg"),
    // not bare names.
    for (const EmbeddedEntry& entry : dir.entries) {
        std::visit(vf::Overloaded{
                       [&](const EmbeddedFile& f) {
                           paths.emplace_back(f.path);
                           bytes.emplace_back(f.bytes());
                       },
                       [&](const EmbeddedDir& d) {
                           paths.push_back(std::string(d.path) + "/");
                           bytes.emplace_back();
                           flatten(d, paths, bytes);
                       },
                   },
                   entry.value);
    }
}

// Entries are stored in byte order, so uppercase "SIDECAR" sorts before "input.vfg". Each file is
// checked against its copy under "specification". In the Rust tree only input.vfg is compared with
// disk, and the root's own path is empty.
TEST(StarterTrees, HoldTheStarterFilesInByteOrder) {
    std::vector<std::string> paths, bytes;
    flatten(INIT_PROJECT, paths, bytes);
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "SIDECAR/",
                         "SIDECAR/assets/",
                         "SIDECAR/assets/example-table.csv",
                         "SIDECAR/assets/example-table.table",
                         "SIDECAR/assets/imgs/",
                         "SIDECAR/assets/imgs/header.svg",
                         "SIDECAR/css/",
                         "SIDECAR/css/blocks.css",
                         "SIDECAR/css/header.css",
                         "SIDECAR/css/layout.css",
                         "SIDECAR/css/reset.css",
                         "SIDECAR/css/variables.css",
                         "SIDECAR/sidecar.yaml",
                         "input.vfg",
                     }));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].back() != '/') {
            EXPECT_EQ(bytes[i], read(kStarters / "specification" / paths[i])) << paths[i];
        }
    }

    std::vector<std::string> rust_paths, rust_bytes;
    flatten(INIT_RUST_PROJECT, rust_paths, rust_bytes);
    EXPECT_EQ(rust_paths, (std::vector<std::string>{"README.md", "input.vfg"}));
    EXPECT_EQ(rust_bytes[1], read(kStarters / "rust/input.vfg"));
    EXPECT_EQ(INIT_PROJECT.path, "");
}

// The sizes of several starter files are fixed here. The Rust input must end in a line of 128 '='
// followed by a line feed (129 bytes).
TEST(StarterTrees, FilesOfFixedSize) {
    const struct {
        const char* path;
        std::size_t size;
    } cases[] = {
        {"specification/SIDECAR/assets/example-table.csv", 153},
        {"specification/SIDECAR/assets/example-table.table", 168},
        {"specification/SIDECAR/css/header.css", 672},
        {"specification/SIDECAR/css/reset.css", 167},
        {"specification/SIDECAR/css/variables.css", 409},
    };
    for (const auto& c : cases) EXPECT_EQ(fs::file_size(kStarters / c.path), c.size) << c.path;

    const std::string rust = read(kStarters / "rust/input.vfg");
    EXPECT_EQ(rust.substr(rust.size() - 129), std::string(128, '=') + "\n");
}

// A trailing "/" or "." is ignored and repeated slashes collapse. "." and ".." have no last name,
// and "/" and "" have neither a name nor a parent. A bare name's parent is present but empty;
// nullptr in the table means no value is expected.
TEST(PathNames, LastNameAndParent) {
    const struct {
        const char* path;
        const char* name;    // nullptr: none
        const char* parent;  // nullptr: none
    } cases[] = {
        {"demo", "demo", ""},      {"demo/", "demo", ""},  {"./demo", "demo", "."},
        {"a/demo/.", "demo", "a"}, {"a//b", "b", "a"},     {"/abs/src", "src", "/abs"},
        {".", nullptr, ""},        {"..", nullptr, ""},    {"a/..", nullptr, "a"},
        {"/", nullptr, nullptr},   {"", nullptr, nullptr}, {"SIDECAR/assets", "assets", "SIDECAR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto name = last_name(c.path);
        const auto parent = parent_path(c.path);
        EXPECT_EQ(name.has_value(), c.name != nullptr);
        if (name && c.name) {
            EXPECT_EQ(*name, c.name);
        }
        EXPECT_EQ(parent.has_value(), c.parent != nullptr);
        if (parent && c.parent) {
            EXPECT_EQ(*parent, c.parent);
        }
    }
}

// Each test gets its own temporary directory, named by process id and test name, and it is cleared
// both before and after the test.
class TreeWriter : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vf_tree_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

constexpr unsigned char kHello[] = {'h', 'i', '\n'};
// A file inside a directory still carries its full path "sub/b.txt".
constexpr EmbeddedEntry kInner[] = {EmbeddedEntry{EmbeddedFile{"sub/b.txt", {kHello, sizeof kHello}}}};
constexpr EmbeddedEntry kEntries[] = {
    EmbeddedEntry{EmbeddedFile{"a.txt", {kHello, sizeof kHello}}},
    EmbeddedEntry{EmbeddedFile{"empty.txt", {}}},
    EmbeddedEntry{EmbeddedDir{"sub", kInner}},
};
// The root has an empty path; "empty.txt" has an empty span and must come out as a zero-byte file.
constexpr EmbeddedDir kTree{"", kEntries};

// The first write creates the missing parents x/y. A second write without force stops at the first
// existing file, a.txt, and names its full path. With force, files are overwritten and unrelated
// files are left alone. The kept path "./a.txt" still matches a.txt, so the comparison ignores the
// "." piece.
TEST_F(TreeWriter, WritesCreatesAndRefusesExistingFilesWithoutForce) {
    ASSERT_TRUE(write_dir_recursive(kTree, dir_ / "x/y", false));
    EXPECT_EQ(read(dir_ / "x/y/a.txt"), "hi\n");
    EXPECT_EQ(read(dir_ / "x/y/empty.txt"), "");
    EXPECT_EQ(read(dir_ / "x/y/sub/b.txt"), "hi\n");

    auto again = write_dir_recursive(kTree, dir_ / "x/y", false);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "file already exists: " + (dir_ / "x/y/a.txt").string());

    std::ofstream(dir_ / "x/y/a.txt") << "changed";
    std::ofstream(dir_ / "x/y/other.txt") << "other";
    ASSERT_TRUE(write_dir_recursive(kTree, dir_ / "x/y", true));
    EXPECT_EQ(read(dir_ / "x/y/a.txt"), "hi\n");
    EXPECT_EQ(read(dir_ / "x/y/other.txt"), "other");

    // The kept file is left as it is.
    std::ofstream(dir_ / "x/y/a.txt") << "mine";
    ASSERT_TRUE(write_dir_recursive_keeping(kTree, dir_ / "x/y", true, dir_ / "x/y/./a.txt"));
    EXPECT_EQ(read(dir_ / "x/y/a.txt"), "mine");
}

// A file path ending in ".." and a directory named "." have no last name, and the writer refuses
// both by their stored path.
constexpr EmbeddedEntry kNamelessFile[] = {EmbeddedEntry{EmbeddedFile{"sub/..", {}}}};
constexpr EmbeddedEntry kNamelessDir[] = {EmbeddedEntry{EmbeddedDir{".", {}}}};

TEST_F(TreeWriter, EntriesWithoutAName) {
    auto file = write_dir_recursive(EmbeddedDir{"", kNamelessFile}, dir_, false);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().message(), "embedded file entry has no file name: sub/..");
    auto dir = write_dir_recursive(EmbeddedDir{"", kNamelessDir}, dir_, false);
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().message(), "embedded directory entry has no file name: .");
}

// Targets with no last name are refused, and so is a name containing a 0xff byte. Each message
// quotes the target as given.
TEST_F(TreeWriter, FinalizeRefusesAnUnusableName) {
    for (const char* target : {".", "..", "a/..", "/"}) {
        auto status = finalize_rust_project(target, std::nullopt);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().message(), std::string("invalid project directory name: ") + target);
    }
    auto invalid = finalize_rust_project(dir_ / "bad\xff", std::nullopt);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().message(), "invalid project directory name: " + (dir_ / "bad\xff").string());
}

}  // namespace
