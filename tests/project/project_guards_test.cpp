// The checks that keep the replaced crate directories away from the rest of a
// project, and the look at an existing projection crate.

#include "project/project_guards.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vf::project {
namespace {

namespace fs = std::filesystem;

// Scratch is a randomly named temporary directory that is removed on destruction. The error_code
// overload keeps the destructor from throwing if removal fails.
class Scratch {
public:
    Scratch() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("vf-guards-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    // file creates the missing parent directories first. The default content "x" is enough,
    // because only the presence of the entries matters.
    void file(const std::string& relative, const std::string& text = "x") const {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative) << text;
    }

private:
    fs::path path_;
};

// Paths are compared component by component after lexical normalisation. So "/pa" is not within
// "/p" even though it shares the prefix, a trailing slash and "." change nothing, and
// "/p/a/../../q" resolves to "/q", which is outside "/p".
TEST(PathIsWithin, ComparesWholeComponents) {
    EXPECT_TRUE(path_is_within("/p/a/b", "/p"));
    EXPECT_TRUE(path_is_within("/p", "/p/"));
    EXPECT_TRUE(path_is_within("/p/./a", "/p/a"));
    EXPECT_FALSE(path_is_within("/pa", "/p"));
    EXPECT_FALSE(path_is_within("/p", "/p/a"));
    EXPECT_FALSE(path_is_within("/p/a/../../q", "/p"));
}

TEST(RelativeProjectPath, RefusesAbsoluteAndParentComponents) {
    EXPECT_TRUE(check_relative_project_path("k", "projected/rust/src/lib.rs").ok());
    EXPECT_TRUE(check_relative_project_path("k", "./a").ok());
    // An absolute path or any ".." component is refused, even a ".." that would land back inside
    // the project. The message joins the key name passed in with the offending value.
    for (const char* bad : {"/abs/src/lib.rs", "../x/src/lib.rs", "a/../../b", ".."}) {
        auto s = check_relative_project_path("k", bad);
        ASSERT_FALSE(s.ok()) << bad;
        EXPECT_EQ(s.error().message(),
                  std::string("k must be a relative path inside the project directory without '..': ") + bad);
    }
}

// Builds a manifest in memory without parsing text. Passing std::nullopt leaves the implementation
// section absent; otherwise the template is always "binary".
ProjectManifest manifest(std::string output, std::optional<std::string> implementation = "implementation/rust") {
    ProjectManifest m;
    m.project.source = "demo.vfg";
    m.projection.rust.output = std::move(output);
    if (implementation) m.implementation = ImplementationSection{{*implementation, "binary"}};
    return m;
}

// The crate root is passed separately from the output text: the checks compare that root with the
// project, the implementation and the source, while the message quotes the output as written. So
// root p / "." counts as the project directory itself.
TEST(ProjectionCrateRoot, MustBeADirectoryOfItsOwnInsideTheProject) {
    const fs::path p = "/project";
    EXPECT_TRUE(check_projection_crate_root(p, manifest("projected/rust/src/lib.rs"), p / "projected/rust").ok());
    struct Case {
        std::string output;
        fs::path root;
        std::string message;
    };
    // The four refusals are: the crate root is the project directory; the crate root contains the
    // implementation, which would be deleted each time the crate is replaced; and the crate root
    // lies inside the implementation, which --force deletes.
    for (const Case& c : std::vector<Case>{
             {"src/lib.rs", p,
              "projection.rust.output must not make the project directory itself the Rust "
              "projection crate: src/lib.rs"},
             {"./src/lib.rs", p / ".",
              "projection.rust.output must not make the project directory itself the Rust "
              "projection crate: ./src/lib.rs"},
             {"implementation/src/lib.rs", p / "implementation",
              "projection.rust.output puts the Rust projection crate at /project/implementation, which holds the "
              "project's implementation /project/implementation/rust; the crate directory is replaced on every "
              "projection"},
             {"implementation/rust/gen/src/lib.rs", p / "implementation/rust/gen",
              "projection.rust.output puts the Rust projection crate at /project/implementation/rust/gen, inside "
              "the project's implementation /project/implementation/rust; --force replaces the whole "
              "implementation directory"},
         }) {
        auto s = check_projection_crate_root(p, manifest(c.output), c.root);
        ASSERT_FALSE(s.ok()) << c.output;
        EXPECT_EQ(s.error().message(), c.message);
    }
    // A crate root that contains the project's source file is refused too, since replacing the
    // crate would delete the source.
    ProjectManifest in_crate = manifest("gen/src/lib.rs");
    in_crate.project.source = "gen/src/demo.vfg";
    auto s = check_projection_crate_root(p, in_crate, p / "gen");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message().find("holds the project's source /project/gen/src/demo.vfg"), std::string::npos);
}

TEST(ImplementationRoot, MustBeADirectoryOfItsOwnInsideTheProject) {
    const fs::path p = "/project";
    const fs::path crate = p / "projected/rust";
    EXPECT_TRUE(check_implementation_root(p, manifest("x/src/lib.rs"), p / "implementation/rust", crate).ok());
    struct Case {
        std::string path;
        std::string message;
    };
    // The blank check comes first, and " " counts as blank. ".." and "/tmp/x" are caught by the
    // relative-path check before any containment check. "." normalises to the project directory
    // itself.
    for (const Case& c : std::vector<Case>{
             {"", "implementation.rust.path must not be empty"},
             {" ", "implementation.rust.path must not be empty"},
             {".", "implementation.rust.path must not make the project directory itself the Rust implementation: ."},
             {"..", "implementation.rust.path must be a relative path inside the project directory without '..': .."},
             {"/tmp/x",
              "implementation.rust.path must be a relative path inside the project directory without '..': /tmp/x"},
             {"projected",
              "implementation.rust.path puts the Rust implementation at /project/projected, which holds "
              "the project's projection crate /project/projected/rust; --force replaces the whole "
              "implementation directory"},
             {"projected/rust/src",
              "implementation.rust.path puts the Rust implementation at /project/projected/rust/src, inside the "
              "project's projection crate /project/projected/rust; the crate directory is replaced on every "
              "projection"},
             {"projected/rust/impl/./x",
              "implementation.rust.path puts the Rust implementation at /project/projected/rust/impl/x, inside the "
              "project's projection crate /project/projected/rust; the crate directory is replaced on every "
              "projection"},
         }) {
        const ProjectManifest m = manifest("projected/rust/src/lib.rs", c.path);
        // The root is normalised before the check, so "projected/rust/impl/./x" appears in the
        // message as .../impl/x. The message also gives the reason that each overlap with the
        // crate is refused.
        auto s = check_implementation_root(p, m, normal_path(p / c.path), crate);
        ASSERT_FALSE(s.ok()) << c.path;
        EXPECT_EQ(s.error().message(), c.message);
    }
}

TEST(InspectCrateRoot, KnowsAGeneratedCrate) {
    Scratch dir;
    const fs::path root = dir.path() / "rust";
    // A missing directory is Absent and an empty one is Empty. Once Cargo.toml, src/lib.rs and
    // projection.json are present it is Generated. Cargo.lock and target/, left by building the
    // crate, still leave it Generated.
    EXPECT_EQ(*inspect_projection_crate_root(root), CrateRootState::Absent);
    fs::create_directories(root);
    EXPECT_EQ(*inspect_projection_crate_root(root), CrateRootState::Empty);
    dir.file("rust/Cargo.toml");
    dir.file("rust/src/lib.rs");
    dir.file("rust/projection.json");
    EXPECT_EQ(*inspect_projection_crate_root(root), CrateRootState::Generated);
    dir.file("rust/Cargo.lock");
    dir.file("rust/target/debug/x");
    EXPECT_EQ(*inspect_projection_crate_root(root), CrateRootState::Generated);
}

TEST(InspectCrateRoot, RefusesAnythingElse) {
    const std::string foreign = "' is not part of a generated crate";
    struct Case {
        std::vector<std::string> files;
        std::string message_part;
    };
    // An extra file, an extra source file under src, a missing projection.json, or only an
    // unrelated file are each refused. Only part of each message is compared, because the full
    // message contains the random temporary path.
    for (const Case& c : std::vector<Case>{
             {{"Cargo.toml", "src/lib.rs", "projection.json", "notes.txt"}, "'notes.txt" + foreign},
             {{"Cargo.toml", "src/lib.rs", "src/main.rs", "projection.json"}, "'src/main.rs" + foreign},
             {{"Cargo.toml", "src/lib.rs"}, "it does not look generated (no projection.json)"},
             {{"README.md"}, "'README.md" + foreign},
         }) {
        Scratch dir;
        for (const auto& f : c.files) dir.file("rust/" + f);
        auto state = inspect_projection_crate_root(dir.path() / "rust");
        ASSERT_FALSE(state.ok()) << c.message_part;
        EXPECT_NE(state.error().message().find(c.message_part), std::string::npos) << state.error().message();
    }
}

TEST(InspectCrateRoot, NeverFollowsSymbolicLinks) {
    Scratch dir;
    dir.file("elsewhere/Cargo.toml");
    dir.file("elsewhere/src/lib.rs");
    dir.file("elsewhere/projection.json");
    // The crate root is itself a link to a directory that would pass as Generated. It is still
    // refused, because the link is not followed.
    fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "rust");
    auto state = inspect_projection_crate_root(dir.path() / "rust");
    ASSERT_FALSE(state.ok());
    EXPECT_NE(state.error().message().find("it is a symbolic link"), std::string::npos);

    fs::create_directories(dir.path() / "crate");
    dir.file("crate/Cargo.toml");
    dir.file("crate/projection.json");
    // Here only src is a link. It is reported as an entry that is not part of a generated crate,
    // rather than being read through.
    fs::create_directory_symlink(dir.path() / "elsewhere" / "src", dir.path() / "crate" / "src");
    state = inspect_projection_crate_root(dir.path() / "crate");
    ASSERT_FALSE(state.ok());
    EXPECT_NE(state.error().message().find("'src" + std::string("' is not part")), std::string::npos);

    dir.file("file");
    state = inspect_projection_crate_root(dir.path() / "file");
    ASSERT_FALSE(state.ok());
    EXPECT_EQ(state.error().message(),
              "Rust projection crate path exists but is not a directory: " + (dir.path() / "file").string());
    // first_symbolic_link walks the components from the base toward the target and returns the
    // first one that is a link. It returns nullopt when there is none, as for the real directory
    // "elsewhere".
    EXPECT_EQ(first_symbolic_link(dir.path(), dir.path() / "rust" / "src"), dir.path() / "rust");
    EXPECT_EQ(first_symbolic_link(dir.path(), dir.path() / "elsewhere" / "src"), std::nullopt);
}

}  // namespace
}  // namespace vf::project
