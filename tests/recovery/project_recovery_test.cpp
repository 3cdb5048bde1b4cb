/*
 * Tests project recovery over an in-memory file tree. MemoryFiles serves file texts, the
 * directories they imply, injected listing and read errors, and link targets through the
 * ProjectFiles interface. Cases call recover_project, collect_rs_files and the path helpers, then
 * compare element ids, fact lines, source file lists and error messages and causes. Paths are
 * normalized on lookup, so every injected failure or link must be keyed by the same slash-joined
 * form the tree uses.
 */
#include "recovery/project_recovery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vf::recovery {
namespace {

namespace fs = std::filesystem;

// A file tree held in memory: files with their texts, the directories they
// imply, and the failures a test asks for. Paths are used as written.
class MemoryFiles final : public ProjectFiles {
public:
    // Every ancestor of every file becomes a directory: "p/src/a/mod.rs" adds "p/src/a", "p/src"
    // and "p".
    explicit MemoryFiles(std::map<std::string, std::string> files) : files_(std::move(files)) {
        for (const auto& [path, text] : files_) {
            for (fs::path dir = fs::path(path).parent_path(); !dir.empty(); dir = dir.parent_path()) {
                dirs_.insert(dir.string());
            }
        }
    }

    // Normalized directories whose listing fails at once with an open error and no entries.
    std::set<std::string> unlistable;
    // Normalized directories that list their entries and also report an entry error.
    std::set<std::string> bad_entry;
    // Normalized files whose read fails.
    std::set<std::string> unreadable;
    // Paths that are links, with the absolute path they resolve to.
    std::map<std::string, std::string> links;

    // Lookups go through normal, so "w/./crates//a" finds the same entry as "w/crates/a".
    bool is_file(const fs::path& path) const override { return files_.contains(normal(path)); }
    bool is_directory(const fs::path& path) const override { return dirs_.contains(normal(path)); }

    Listing list(const fs::path& dir) const override {
        Listing listing;
        const std::string d = normal(dir);
        if (unlistable.contains(d)) {
            listing.open_error = Error("Permission denied");
            return listing;
        }
        std::set<std::string> names;
        // The project root normalizes to an empty string and uses an empty prefix, so its children
        // are the first components of every path.
        const std::string prefix = d.empty() ? "" : d + "/";
        for (const auto& [path, text] : files_) collect(path, prefix, names);
        for (const auto& path : dirs_) collect(path, prefix, names);
        // Reverse name order: the walk must not rely on the system's order.
        for (auto it = names.rbegin(); it != names.rend(); ++it) listing.entries.push_back(dir / *it);
        // The entry error is attached after the entries are filled, so the walker receives both.
        if (bad_entry.contains(d)) listing.entry_error = Error("Input/output error");
        return listing;
    }

    Result<std::string> read_text(const fs::path& path) const override {
        const std::string p = normal(path);
        if (unreadable.contains(p)) return Error("Permission denied");
        auto found = files_.find(p);
        if (found == files_.end()) return Error("No such file or directory");
        return found->second;
    }

    // Unlinked paths resolve under "/mem", so a link target under "/mem/p" stays inside package p
    // while one under "/elsewhere" leaves it.
    std::optional<fs::path> canonical(const fs::path& path) const override {
        if (auto link = links.find(normal(path)); link != links.end()) return fs::path(link->second);
        return fs::path("/mem") / normal(path);
    }

private:
    // Joins components with '/', dropping "." and the empty element a trailing separator yields:
    // "./p/src/" gives "p/src".
    static std::string normal(const fs::path& path) {
        std::string out;
        for (const fs::path& part : path) {
            const std::string name = part.string();
            if (name.empty() || name == ".") continue;
            if (!out.empty()) out += '/';
            out += name;
        }
        return out;
    }

    static void collect(const std::string& path, const std::string& prefix, std::set<std::string>& names) {
        // Skips paths that are not strictly under the prefix, including the directory itself. The
        // first component of the remainder is the child name: prefix "p/" and "p/src/lib.rs" give
        // "src".
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return;
        const std::string rest = path.substr(prefix.size());
        names.insert(rest.substr(0, rest.find('/')));
    }

    std::map<std::string, std::string> files_;
    std::set<std::string> dirs_;
};

std::vector<std::string> element_ids(const RustRecoveryOutput& output) {
    std::vector<std::string> ids;
    for (const auto& element : output.build.model.elements) ids.push_back(element.id);
    return ids;
}

std::vector<std::string> fact_lines(const RustRecoveryReport& report) {
    std::vector<std::string> out;
    for (const auto& f : report.facts) {
        // Unlike the item test helper, subject and object are not rendered.
        std::string line = std::string(fact_kind_name(f.kind)) + " " + f.id + " " + f.rust_path + " " + f.source;
        if (f.source_span) {
            const auto& s = *f.source_span;
            line += " " + std::to_string(s.start_line) + ":" + std::to_string(s.start_column) + "-" +
                    std::to_string(s.end_line) + ":" + std::to_string(s.end_column);
        }
        out.push_back(line);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Paths.

TEST(ComparePaths, ComponentsAsBytesWithAPrefixFirst) {
    // Components compare as bytes, and a component that is a prefix of another sorts first: "a"
    // before "a.rs", so src/a/… precedes src/a.rs. "B" (0x42) precedes "a", and the non-ASCII name
    // sorts last.
    std::vector<fs::path> paths = {"src/net.rs", "src/a.rs",     "src/net/mod.rs", "src/a/b.rs",
                                   "src/B.rs",   "src/a/b/c.rs", "src/lib.rs",     "src/\xC3\xA9.rs"};
    std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) { return compare_paths(a, b) < 0; });
    const std::vector<fs::path> expected = {"src/B.rs",   "src/a/b/c.rs",   "src/a/b.rs", "src/a.rs",
                                            "src/lib.rs", "src/net/mod.rs", "src/net.rs", "src/\xC3\xA9.rs"};
    EXPECT_EQ(paths, expected);
    // "." and empty components are ignored, and a path sorts before any path it is a prefix of.
    EXPECT_EQ(compare_paths("w/crates/a", "w/./crates//a/"), 0);
    EXPECT_EQ(compare_paths("w/crates/a", "w/crates/a/b"), -1);
}

TEST(ModulePathForFile, DirectoriesThenTheStem) {
    // lib.rs and main.rs directly in src map to the root. mod.rs and lib.rs in a subdirectory map
    // to that directory, while main.rs under bin keeps "bin". Directory names are kept whole and
    // only the file's last extension is dropped. An invalid byte becomes the UTF-8 replacement
    // character in a directory name, but an empty segment for a stem. A file outside src keeps all
    // its directories.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"p/src/lib.rs", {}},
        {"p/src/main.rs", {}},
        {"p/src/util.rs", {"util"}},
        {"p/src/net/mod.rs", {"net"}},
        {"p/src/net/tcp.rs", {"net", "tcp"}},
        {"p/src/bin/main.rs", {"bin"}},
        {"p/src/bin/tool.rs", {"bin", "tool"}},
        {"p/src/a/lib.rs", {"a"}},
        {"p/src/y.rs/z.rs", {"y.rs", "z"}},
        {"p/src/a.b.rs", {"a.b"}},
        {"p/src/d\xFF/x.rs", {"d\xEF\xBF\xBD", "x"}},
        {"p/src/\xFF.rs", {""}},
        {"elsewhere/x.rs", {"elsewhere", "x"}},
    };
    for (const auto& [path, segments] : cases) EXPECT_EQ(module_path_for_file("p/src", path), segments) << path;
    EXPECT_EQ(module_path_for_file("src", "src/net/tcp.rs"), (std::vector<std::string>{"net", "tcp"}));
}

TEST(RelativeString, PrefixRemovedComponentWise) {
    // The base is removed only when it matches whole components: "my" leaves "my-tool/…"
    // unchanged. Backslashes become '/', and invalid bytes are replaced.
    EXPECT_EQ(relative_string("my-tool", "my-tool/src/lib.rs"), "src/lib.rs");
    EXPECT_EQ(relative_string("my-tool/", "my-tool/src/lib.rs"), "src/lib.rs");
    EXPECT_EQ(relative_string("", "src/lib.rs"), "src/lib.rs");
    EXPECT_EQ(relative_string("shop", "shop/crates/a/Cargo.toml"), "crates/a/Cargo.toml");
    EXPECT_EQ(relative_string("my", "my-tool/src/lib.rs"), "my-tool/src/lib.rs");
    EXPECT_EQ(relative_string("p", "p/src/\xFF.rs"), "src/\xEF\xBF\xBD.rs");
    EXPECT_EQ(relative_string("p", "p/a\\b.rs"), "a/b.rs");
}

TEST(SourceFileSpan, LinesAndTheLastLinesCharacters) {
    // Columns count characters, not bytes, and end one past the last line's final character. A
    // trailing "\n" or "\r\n" does not start a new line, but a second newline does ("a\n\n" ends
    // at 2:1). A lone "\r" counts as a character ("x\r" ends at 1:3).
    const std::pair<const char*, RustSourceSpan> cases[] = {
        {"", {1, 1, 1, 1}},       {"a", {1, 1, 1, 2}},
        {"abc\n", {1, 1, 1, 4}},  {"abc\r\n", {1, 1, 1, 4}},
        {"ab\ncd", {1, 1, 2, 3}}, {"a\n\n", {1, 1, 2, 1}},
        {"\n", {1, 1, 1, 1}},     {"x\r\n\xC3\xA9t\xC3\xA9\r\n", {1, 1, 2, 4}},
        {"x\r", {1, 1, 1, 3}},
    };
    for (const auto& [text, span] : cases) EXPECT_EQ(source_file_span(text), span) << text;
}

// ---------------------------------------------------------------------------
// Packages.

TEST(RecoverPackage, NameFromTheManifestTheDirectoryOrTheFallback) {
    struct Case {
        const char* manifest;
        const char* path;
        const char* project;
        const char* root_id;
    };
    const Case cases[] = {
        {"[package]\nname = \"my-tool\"\n", "demo", "my-tool", "my_tool"},
        {"[package]\nname.workspace = true\n", "demo", "demo", "demo"},
        {"[package]\nname = 7\n", "demo/", "demo", "demo"},
        {"[package]\nname = \"\"\n", "demo", "", "recovered"},
        {"[dependencies]\n", "demo", "demo", "demo"},
        {"[package]\nname = \"both\"\n[workspace]\nmembers = [\"nothing\"]\n", "demo", "both", "both"},
        {"[package]\n", "demo/Cargo.toml", "demo", "demo"},
        {"[package]\n", ".", "rust_project", "rust_project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        // A path naming the manifest, or ".", places the files under its parent: "demo/Cargo.toml"
        // gives "demo" and "." gives an empty directory.
        const std::string dir = fs::path(c.path).filename() == "Cargo.toml" || std::string(c.path) == "."
                                    ? fs::path(c.path).parent_path().string()
                                    : std::string(c.path);
        // Appending an empty component adds a trailing separator, so files land at
        // "demo/Cargo.toml" or, for an empty directory, at "Cargo.toml".
        const std::string prefix = dir.empty() ? "" : (fs::path(dir) / "").string();
        MemoryFiles files({{prefix + "Cargo.toml", c.manifest}, {prefix + "src/lib.rs", "pub fn f() {}\n"}});
        auto output = recover_project(c.path, files);
        ASSERT_TRUE(output.ok()) << output.error().message();
        EXPECT_EQ(output->report.project, c.project);
        EXPECT_EQ(output->report.root_id, c.root_id);
        EXPECT_EQ(output->build.root_id, c.root_id);
        EXPECT_EQ(output->report.source_files, (std::vector<std::string>{"src/lib.rs"}));
        // The crate fact comes first and names the manifest relative to the project directory.
        EXPECT_EQ(output->report.facts.front().source, "Cargo.toml");
    }
}

TEST(RecoverPackage, BareManifestNameHasAnEmptyProjectDirectory) {
    MemoryFiles files({{"Cargo.toml", "[lib]\n"}, {"src/lib.rs", "pub struct S;\n"}});
    // The parent of a bare "Cargo.toml" is empty, so the name falls back to "rust_project" even
    // though the manifest has no package name.
    auto output = recover_project("Cargo.toml", files);
    ASSERT_TRUE(output.ok()) << output.error().message();
    EXPECT_EQ(output->report.project, "rust_project");
    EXPECT_EQ(element_ids(*output),
              (std::vector<std::string>{"rust_project", "rust_project__S", "rust_project__contains__rust_project__S"}));
}

TEST(RecoverPackage, EmptySrcGivesTheSystemAlone) {
    MemoryFiles files({{"p/Cargo.toml", "[package]\nname = \"p\"\n"}, {"p/src/README.md", "x"}});
    auto output = recover_project("p", files);
    ASSERT_TRUE(output.ok()) << output.error().message();
    // README.md is not a source file, so only the crate element and its span-less fact remain.
    EXPECT_EQ(element_ids(*output), (std::vector<std::string>{"p"}));
    EXPECT_EQ(fact_lines(output->report), (std::vector<std::string>{"crate p p Cargo.toml"}));
    EXPECT_TRUE(output->report.source_files.empty());
    EXPECT_TRUE(output->report.notices.empty());
}

// `src/a/mod.rs` sorts before `src/a.rs` and declares the module; the items of
// both files are recovered. An inline module in the crate root comes first
// and its file declares nothing.
TEST(RecoverPackage, EachModuleDeclaredOnce) {
    MemoryFiles files({{"p/Cargo.toml", "[package]\nname = \"p\"\n"},
                       {"p/src/lib.rs", "mod util {\n    pub fn inline() {}\n}\n"},
                       {"p/src/util.rs", "pub fn from_file() {}\n"},
                       {"p/src/a.rs", "pub struct FromA;\n"},
                       {"p/src/a/mod.rs", "pub struct FromMod;\n"}});
    auto output = recover_project("p", files);
    ASSERT_TRUE(output.ok()) << output.error().message();
    // Sorted by compare_paths: the a directory comes before a.rs, which comes before lib.rs.
    EXPECT_EQ(output->report.source_files,
              (std::vector<std::string>{"src/a/mod.rs", "src/a.rs", "src/lib.rs", "src/util.rs"}));
    // The whole-file span of a/mod.rs (19 characters, hence 1:20) serves both its module fact and
    // its struct fact. util is declared once by the inline module in lib.rs, so util.rs
    // contributes only its function.
    EXPECT_EQ(fact_lines(output->report),
              (std::vector<std::string>{
                  "crate p p Cargo.toml",
                  "module p__a p::a src/a/mod.rs 1:1-1:20",
                  "struct p__a__FromMod p::a::FromMod src/a/mod.rs 1:1-1:20",
                  "struct p__a__FromA p::a::FromA src/a.rs 1:1-1:18",
                  "module p__util p::util src/lib.rs 1:1-3:2",
                  "free_function p__util__inline p::util::inline src/lib.rs 2:5-2:23",
                  "free_function p__util__from_file p::util::from_file src/util.rs 1:1-1:22",
              }));
}

// ---------------------------------------------------------------------------
// File system failures.

// A link to a file is collected wherever it leads; a link to a directory
// outside the package and `src` is not walked.
TEST(CollectRsFiles, FileLinksAreTakenDirectoryLinksStayInside) {
    MemoryFiles files({{"p/src/lib.rs", "pub mod away;\n"},
                       {"p/src/away.rs", ""},
                       {"p/src/out/hidden.rs", ""},
                       {"p/src/inner/kept.rs", ""}});
    // Both file links lead outside the package yet are still collected under their original paths.
    files.links["p/src/lib.rs"] = "/elsewhere/lib.rs";
    files.links["p/src/away.rs"] = "/elsewhere/away.rs";
    files.links["p/src/out"] = "/elsewhere/out";
    // The inner link resolves under /mem/p, inside the package, so kept.rs is walked; out resolves
    // outside and hidden.rs is skipped.
    files.links["p/src/inner"] = "/mem/p/other";
    std::vector<SourceUnit> units;
    ASSERT_TRUE(collect_rs_files(files, "p", "p/src", units).ok());
    std::vector<std::string> paths;
    for (const SourceUnit& unit : units) paths.push_back(unit.path.generic_string());
    // The files of src come before those of its subdirectory, despite the reverse listing order.
    EXPECT_EQ(paths, (std::vector<std::string>{"p/src/away.rs", "p/src/lib.rs", "p/src/inner/kept.rs"}));
}

TEST(RecoverFailures, ListingAndReadingErrors) {
    const std::map<std::string, std::string> tree = {
        {"p/Cargo.toml", "[package]\nname = \"p\"\n"},
        {"p/src/lib.rs", "pub fn f() {}\n"},
        {"p/src/sub/x.rs", "pub fn g() {}\n"},
    };
    {
        MemoryFiles files(tree);
        // A subdirectory that cannot be listed fails the whole recovery with "failed to read
        // <dir>" and the open error as its only cause.
        files.unlistable.insert("p/src/sub");
        auto output = recover_project("p", files);
        ASSERT_FALSE(output.ok());
        EXPECT_EQ(output.error().message(), "failed to read p/src/sub");
        EXPECT_EQ(output.error().causes(), (std::vector<std::string>{"Permission denied"}));
    }
    {
        MemoryFiles files(tree);
        // An entry error is passed on as the message itself, with no wrapping and no causes.
        files.bad_entry.insert("p/src");
        auto output = recover_project("p", files);
        ASSERT_FALSE(output.ok());
        EXPECT_EQ(output.error().message(), "Input/output error");
        EXPECT_TRUE(output.error().causes().empty());
    }
    {
        MemoryFiles files(tree);
        // An unreadable source file is wrapped the same way as an unlistable directory.
        files.unreadable.insert("p/src/sub/x.rs");
        auto output = recover_project("p", files);
        ASSERT_FALSE(output.ok());
        EXPECT_EQ(output.error().message(), "failed to read p/src/sub/x.rs");
        EXPECT_EQ(output.error().causes(), (std::vector<std::string>{"Permission denied"}));
    }
    {
        MemoryFiles files(tree);
        files.unreadable.insert("p/Cargo.toml");
        // An unreadable manifest fails too, also with a wrapped message.
        auto output = recover_project("p/Cargo.toml", files);
        ASSERT_FALSE(output.ok());
        EXPECT_EQ(output.error().message(), "failed to read p/Cargo.toml");
    }
}

TEST(RecoverFailures, WorkspacePatternListingErrorStandsAlone) {
    MemoryFiles files({{"w/Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\n"},
                       {"w/crates/a/Cargo.toml", "[package]\nname = \"a\"\n"}});
    // When a member glob's directory cannot be listed, the bare error message is returned without
    // wrapping.
    files.unlistable.insert("w/crates");
    auto output = recover_project("w", files);
    ASSERT_FALSE(output.ok());
    EXPECT_EQ(output.error().message(), "Permission denied");
    EXPECT_TRUE(output.error().causes().empty());
}

// ---------------------------------------------------------------------------
// Workspaces.

// Members in path order whatever the order of `members`, each once; the
// implementation in one member of a trait of another is resolved.
TEST(RecoverWorkspace, MembersInPathOrderOnceEachAcrossMemberTraits) {
    // crates/a is named both by the glob and explicitly, and tools/cli is listed first, yet the
    // members come out in path order, each once.
    MemoryFiles files({{"w/Cargo.toml", "[workspace]\nmembers = [\"tools/cli\", \"crates/*\", \"crates/a\"]\n"},
                       {"w/crates/a/Cargo.toml", "[package]\nname = \"a\"\n"},
                       {"w/crates/a/src/lib.rs", "pub struct Thing;\nimpl Speak for Thing {}\n"},
                       {"w/crates/b/Cargo.toml", "[package]\nname = \"b\"\n"},
                       {"w/crates/b/src/lib.rs", "pub trait Speak {}\n"},
                       {"w/tools/cli/Cargo.toml", "[package]\nname = \"cli\"\n"},
                       {"w/tools/cli/src/main.rs", "fn main() {}\n"}});
    auto output = recover_project("w", files);
    ASSERT_TRUE(output.ok()) << output.error().message();
    EXPECT_EQ(output->report.source_files,
              (std::vector<std::string>{"crates/a/src/lib.rs", "crates/b/src/lib.rs", "tools/cli/src/main.rs"}));
    const auto lines = fact_lines(output->report);
    EXPECT_EQ(lines.front(), "workspace w w Cargo.toml");
    // Member crate facts follow the workspace fact, with their manifest paths relative to the
    // workspace.
    EXPECT_EQ(lines[1], "crate w____cargo_crate_a a crates/a/Cargo.toml");
    // The impl in crate a of a trait declared in crate b, which comes later in path order, still
    // resolves: the last fact is the implementation and there are no notices.
    EXPECT_EQ(lines.back(),
              "trait_implementation w____cargo_crate_a__Thing__implements__w____cargo_crate_b__Speak "
              "w____cargo_crate_a__Thing implements Speak crates/a/src/lib.rs 2:1-2:24");
    EXPECT_TRUE(output->report.notices.empty());
}

}  // namespace
}  // namespace vf::recovery
