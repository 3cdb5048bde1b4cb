// The project manifest: typed reading, the reader errors, the two readers'
// messages and value checks, the crate root and the written template.

#include "project/manifest.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace vf::project;

const std::string kMinimal =
    "[project]\nsource = \"app.vfg\"\n\n[projection.rust]\noutput = \"projected/rust/src/lib.rs\"\n";

std::string with_implementation(const std::string& body) { return kMinimal + "\n[implementation.rust]\n" + body; }

// With only the required keys given, the reader fills the rest: standalone is false,
// projection_json is left unset, and the implementation section is absent.
TEST(ProjectManifest, ReadsTheRecordsWithDefaults) {
    auto m = parse_project_manifest(kMinimal);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->project.source, "app.vfg");
    EXPECT_FALSE(m->project.standalone);
    EXPECT_EQ(m->projection.rust.output, "projected/rust/src/lib.rs");
    EXPECT_FALSE(m->projection.rust.projection_json);
    EXPECT_FALSE(m->implementation);

    // Dotted keys, inline tables and unknown keys at every level.
    auto full = parse_project_manifest(
        "project = { source = \" spaced.vfg \", standalone = true, name = \"x\" }\n"
        "projection.rust.output = \"out/src/lib.rs\"\n"
        "projection.rust.projection_json = \"out/p.json\"\n"
        "projection.rust.extra = 1\n"
        "[implementation]\nrust = { path = \"impl\", template = \"library\", edition = 2024 }\n"
        "[tool.other]\nanything = [1, 2]\n");
    ASSERT_TRUE(full) << full.error().message();
    // parse_project_manifest keeps a string value exactly as written, spaces included. Blank
    // values are refused only by the two file readers' value checks, shown further down.
    EXPECT_EQ(full->project.source, " spaced.vfg ");
    EXPECT_TRUE(full->project.standalone);
    EXPECT_EQ(full->projection.rust.projection_json, "out/p.json");
    ASSERT_TRUE(full->implementation);
    EXPECT_EQ(full->implementation->rust.path, "impl");
    EXPECT_EQ(full->implementation->rust.template_, "library");
}

// Each reader error: the manifest text and the whole message.
TEST(ProjectManifest, ReaderErrors) {
    // text is a std::string rather than a C string so that cases can be built by joining kMinimal
    // or with_implementation with extra text.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "missing key 'project'"},
        {"[project]\nsources = \"x.vfg\"\n[projection.rust]\noutput = \"a/src/lib.rs\"\n",
         "missing key 'project.source'"},
        {"[project]\nsource = \"x.vfg\"\n", "missing key 'projection'"},
        {"[project]\nsource = \"x.vfg\"\n[projection]\n", "missing key 'projection.rust'"},
        {"[project]\nsource = \"x.vfg\"\n[projection.rust]\n", "missing key 'projection.rust.output'"},
        {kMinimal + "[implementation]\n", "missing key 'implementation.rust'"},
        {with_implementation("path = \"impl\"\n"), "missing key 'implementation.rust.template'"},
        {with_implementation("template = \"binary\"\n"), "missing key 'implementation.rust.path'"},
        {"[project]\nsource = \"x.vfg\"\nstandalone = \"yes\"\n",
         "invalid type for 'project.standalone': expected a boolean, found a string at line 3 column 14"},
        {"project = 1\n", "invalid type for 'project': expected a table, found an integer at line 1 column 11"},
        {"[project]\nsource = 7\n",
         "invalid type for 'project.source': expected a string, found an integer at line 2 column 10"},
        {kMinimal + "projection_json = false\n",
         "invalid type for 'projection.rust.projection_json': expected a string, found a boolean at line 6 column 19"},
        {with_implementation("path = [\"a\"]\ntemplate = \"binary\"\n"),
         "invalid type for 'implementation.rust.path': expected a string, found an array at line 8 column 8"},
    };
    // The order of the cases shows the order of the checks. The empty text reports 'project'
    // first. The misspelt 'sources' key is ignored like any unknown key, so 'project.source' is
    // reported missing. The standalone type error is reported even though that text has no
    // projection section, so type checks on [project] come before the presence check for
    // 'projection'. Columns count from 1: "standalone = " is 13 characters, so column 14 is the
    // opening quote.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto m = parse_project_manifest(c.text);
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().message(), c.message);
        // An error found in the text alone has no list of causes; the file readers below attach
        // the operating system's reason or the parser's message as a cause.
        EXPECT_TRUE(m.error().causes().empty());
    }
}

// A duplicate key, a table header repeated for a table already defined, an unterminated string and
// an unclosed header are all parser errors. Only the position is compared, because the parser
// supplies the rest of the wording.
TEST(ProjectManifest, SyntaxErrorsAndDuplicateKeysNameTheirLine) {
    const struct {
        const char* text;
        const char* at;
    } cases[] = {
        {"[project]\nsource = \"a.vfg\"\nsource = \"b.vfg\"\n", " at line 3 column "},
        {"[project]\nsource = \"a.vfg\"\n[project]\n", " at line 3 column "},
        {"[project]\nsource = \"a.vfg\n", " at line 2 column "},
        {"[project\n", " at line 1 column "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto m = parse_project_manifest(c.text);
        ASSERT_FALSE(m);
        EXPECT_NE(m.error().message().find(c.at), std::string::npos) << m.error().message();
    }
}

// Dotted keys nest tables; a manifest nesting them beyond reason is refused
// before it is parsed, while dots in strings and comments do not count.
TEST(ProjectManifest, DeeplyDottedKeysAreRefused) {
    // This builds a header "[x.a.a....]" of 200000 dotted parts. The message names a limit of
    // 1024, so the parts are counted and the text refused before a table is nested for each part.
    std::string deep = kMinimal + "[x";
    for (int i = 0; i < 200000; ++i) deep += ".a";
    deep += "]\n";
    auto refused = parse_project_manifest(deep);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "too many dotted key parts (more than 1024)");

    // 5000 dots, well over the limit, sit inside a basic string, a literal string, a multi-line
    // basic string and a multi-line literal string, and after '#' in a comment. The multi-line
    // basic string ends with an escaped quote just before its closing quotes, so the count must
    // not end that string early. The manifest is accepted only if none of these dots are counted
    // as key separators.
    const std::string dots(5000, '.');
    const std::string harmless = kMinimal + "note = \"" + dots + "\"\nraw = '" + dots + "'\nlong = \"\"\"\n" + dots +
                                 "\\\"\"\"\"\n# " + dots + "\nlit = '''" + dots + "'''\n";
    auto accepted = parse_project_manifest(harmless);
    EXPECT_TRUE(accepted) << accepted.error().message();
}

// Each test gets its own directory, named from the process id and the test name, so that
// concurrent runs and different tests do not share a manifest. SetUp removes anything left from an
// earlier run before recreating the directory.
class ManifestFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vf_manifest_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The file is written in binary mode, so the bytes of text reach the file unchanged, with no
    // newline translation.
    void write(const std::string& text) const { std::ofstream(dir_ / "vellumforge.toml", std::ios::binary) << text; }
    std::string path() const { return (dir_ / "vellumforge.toml").string(); }
    fs::path dir_;
};

// Nothing has been written yet, so the manifest file is missing. The two readers word this
// differently, but both put the system's reason as the only cause.
TEST_F(ManifestFile, EachReaderNamesTheManifestWhenItCannotBeRead) {
    auto rust = load_project_rust_manifest(dir_);
    ASSERT_FALSE(rust);
    EXPECT_EQ(rust.error().message(),
              "project mode requires " + path() + " when a project directory is supplied or input/output is omitted");
    EXPECT_EQ(rust.error().causes(), std::vector<std::string>{"No such file or directory"});

    auto implement = load_implement_rust_manifest(dir_);
    ASSERT_FALSE(implement);
    EXPECT_EQ(implement.error().message(), "failed to read project manifest: " + path());
    EXPECT_EQ(implement.error().causes(), std::vector<std::string>{"No such file or directory"});

    write("[project]\nsource = \"x.vfg\"\nstandalone = \"yes\"\n");
    // read_project_manifest takes the reader choice directly. Both readers report a parse failure
    // with the same message naming the file, and the parser's own message becomes the single
    // cause.
    for (auto reader : {ManifestReader::ProjectRust, ManifestReader::ImplementRust}) {
        auto m = read_project_manifest(dir_, reader);
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().message(), "failed to parse project manifest: " + path());
        ASSERT_EQ(m.error().causes().size(), 1u);
        // rfind with position 0 can match only at index 0, so this checks that the cause starts
        // with the given text.
        EXPECT_EQ(m.error().causes()[0].rfind("invalid type for 'project.standalone'", 0), 0u);
    }
}

// The value checks of both readers, in order, each with its manifest.
TEST_F(ManifestFile, ValueChecksOfBothReaders) {
    const std::string output = "[projection.rust]\noutput = \"projected/rust/src/lib.rs\"\n";
    const struct {
        std::string text;
        // nullptr means the reader accepts the manifest. For implement_rust, the marker "CRATE"
        // stands for the crate-directory message, which includes the test's temporary path and is
        // built below.
        const char* project_rust;  // nullptr: accepted
        const char* implement_rust;
    } cases[] = {
        {"[project]\nsource = \" \\t \"\n" + output, "project.source must not be empty",
         "project manifest has no [implementation.rust] section"},
        {"[project]\nsource = \"\"\n[projection.rust]\noutput = \"\"\n[implementation.rust]\npath = \"\"\ntemplate = "
         "\"x\"\n",
         "project.source must not be empty", "unsupported Rust implementation template 'x'; expected 'binary'"},
        {"[project]\nsource = \"a.vfg\"\n[projection.rust]\noutput = \"\\n\"\n",
         "projection.rust.output must not be empty", "project manifest has no [implementation.rust] section"},
        {with_implementation("path = \"  \"\ntemplate = \"binary\"\n"), "implementation.rust.path must not be empty",
         nullptr},
        {with_implementation("path = \"impl\"\ntemplate = \"Binary\"\n"),
         "unsupported implementation.rust.template 'Binary' (use 'binary' or 'library')",
         "unsupported Rust implementation template 'Binary'; expected 'binary'"},
        {with_implementation("path = \"impl\"\ntemplate = \" binary\"\n"),
         "unsupported implementation.rust.template ' binary' (use 'binary' or 'library')",
         "unsupported Rust implementation template ' binary'; expected 'binary'"},
        {with_implementation("path = \"impl\"\ntemplate = \"library\"\n"), nullptr,
         "unsupported Rust implementation template 'library'; expected 'binary'"},
        {with_implementation("path = \"impl\"\ntemplate = \"binary\"\n"), nullptr, nullptr},
        {"[project]\nsource = \"a.vfg\"\n[projection.rust]\noutput = \"projected/rust/lib.rs\"\n"
         "[implementation.rust]\npath = \"impl\"\ntemplate = \"binary\"\n",
         nullptr, "CRATE"},
        // A NUL character would cut the path short: every path value is refused.
        {"[project]\nsource = \"a\\u0000.vfg\"\n" + output, "project.source must not contain a NUL character",
         "project manifest has no [implementation.rust] section"},
        {"[project]\nsource = \"a.vfg\"\n[projection.rust]\noutput = \"projected/rust/src/lib.rs\\u0000x\"\n",
         "projection.rust.output must not contain a NUL character",
         "project manifest has no [implementation.rust] section"},
        {"[project]\nsource = \"a.vfg\"\n" + output + "projection_json = \"model\\u0000.json\"\n",
         "projection.rust.projection_json must not contain a NUL character",
         "project manifest has no [implementation.rust] section"},
        {with_implementation("path = \"impl\\u0000\"\ntemplate = \"binary\"\n"),
         "implementation.rust.path must not contain a NUL character",
         "implementation.rust.path must not contain a NUL character"},
        {"[project]\nsource = \"a\\u0000.vfg\"\n" + output + "[implementation.rust]\npath = \"i\"\ntemplate = \"x\"\n",
         "unsupported implementation.rust.template 'x' (use 'binary' or 'library')",
         "unsupported Rust implementation template 'x'; expected 'binary'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        auto rust = load_project_rust_manifest(dir_);
        if (c.project_rust == nullptr) {
            EXPECT_TRUE(rust) << rust.error().message();
        } else {
            ASSERT_FALSE(rust);
            EXPECT_EQ(rust.error().message(), c.project_rust);
            EXPECT_TRUE(rust.error().causes().empty());
        }
        auto implement = load_implement_rust_manifest(dir_);
        if (c.implement_rust == nullptr) {
            ASSERT_TRUE(implement) << implement.error().message();
            // A successful implement read derives the crate root from projection.rust.output. For
            // example, projected/rust/src/lib.rs gives dir_/projected/rust: the parent of the src
            // directory, joined onto the manifest's directory.
            EXPECT_EQ(implement->crate_root, dir_ / "projected/rust");
        } else {
            ASSERT_FALSE(implement);
            // The case with output "projected/rust/lib.rs" is accepted by the project reader. The
            // implement reader refuses it because the file is not inside a src directory, and its
            // message names the absolute joined path.
            const std::string expected = std::string(c.implement_rust) == "CRATE"
                                             ? "projection.rust.output must point inside a Rust crate src directory "
                                               "(expected .../src/lib.rs): " +
                                                   (dir_ / "projected/rust/lib.rs").string()
                                             : c.implement_rust;
            EXPECT_EQ(implement.error().message(), expected);
        }
    }
}

// The output's parent directory must be named src, and the crate root is the parent of that
// directory. For example, "src/lib.rs" gives "proj". An absolute output replaces the project
// directory when the paths are joined, so "/abs/src/lib.rs" gives "/abs". The output "lib.rs" has
// parent "proj", which is not src, so it is refused, and the message names the joined path.
TEST(ProjectManifest, CrateRoot) {
    auto root = rust_projection_crate_root("proj", "projected/rust/src/lib.rs");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->string(), "proj/projected/rust");
    EXPECT_EQ(rust_projection_crate_root("proj", "src/lib.rs")->string(), "proj");
    EXPECT_EQ(rust_projection_crate_root("proj", "/abs/src/lib.rs")->string(), "/abs");
    EXPECT_EQ(rust_projection_crate_root("proj", "/").error().message(),
              "projection.rust.output has no parent directory");
    EXPECT_EQ(rust_projection_crate_root("proj", "lib.rs").error().message(),
              "projection.rust.output must point inside a Rust crate src directory (expected .../src/lib.rs): "
              "proj/lib.rs");
}

// The written template sets standalone, projection_json and a binary implementation under
// implementation/rust explicitly, so a manifest read back from it never relies on defaults.
TEST(ProjectManifest, WrittenTemplateReadsBack) {
    EXPECT_EQ(rust_project_manifest_text("demo.vfg", false),
              "[project]\nsource = \"demo.vfg\"\nstandalone = false\n\n[projection.rust]\n"
              "output = \"projected/rust/src/lib.rs\"\nprojection_json = \"projected/rust/projection.json\"\n\n"
              "[implementation.rust]\npath = \"implementation/rust\"\ntemplate = \"binary\"\n");
    EXPECT_NE(rust_project_manifest_text("a.vfg", true).find("\nstandalone = true\n"), std::string::npos);

    // A name that would break out of the string is escaped: it reads back whole
    // and adds no key.
    for (const std::string& name : {std::string("a\"b.vfg"), std::string("a\\\"\nstandalone = true\n#.vfg"),
                                    std::string("tab\there\x7f\x01.vfg"), std::string("ünï.vfg")}) {
        SCOPED_TRACE(name);
        auto m = parse_project_manifest(rust_project_manifest_text(name, false));
        ASSERT_TRUE(m) << m.error().message();
        EXPECT_EQ(m->project.source, name);
        EXPECT_FALSE(m->project.standalone);
        ASSERT_TRUE(m->implementation);
        EXPECT_EQ(m->implementation->rust.template_, "binary");
    }
    EXPECT_EQ(toml_basic_string("a\"b\\c\x1f"), "\"a\\\"b\\\\c\\u001F\"");
    // DEL is written escaped, as TOML asks (JSON keeps it as it is).
    EXPECT_EQ(toml_basic_string("\x7f\x1b"), "\"\\u007F\\u001B\"");
}

TEST_F(ManifestFile, WriterReplacesTheFileAndNamesTheDirectoryOnFailure) {
    // "old" is not a valid manifest. Reading the file successfully afterwards shows that the
    // writer replaced its whole content.
    write("old");
    ASSERT_TRUE(write_rust_project_manifest(dir_, "x.vfg", false));
    auto m = load_implement_rust_manifest(dir_);
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->manifest.project.source, "x.vfg");

    // The parent directory does not exist. The error names the directory rather than the file, and
    // it carries the system's reason as a cause.
    auto failed = write_rust_project_manifest(dir_ / "missing", "x.vfg", false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "failed to write project manifest in " + (dir_ / "missing").string());
    EXPECT_EQ(failed.error().causes(), std::vector<std::string>{"No such file or directory"});
}

}  // namespace
