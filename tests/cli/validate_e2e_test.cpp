// Runs the real program on the validator fixtures and compares whole outputs.
// End-to-end tests of `validate` through the real program: whole reports
// compared with golden files, error reports and exit statuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using vf::testing::read_file;
using vf::testing::RunResult;
using vf::testing::TempDir;

const fs::path kFixtures = fs::path(VF_FIXTURES_DIR) / "validator";

// The program runs inside a scratch directory holding copies of the fixture
// sources, so paths are typed relative and default outputs land there.
class ValidateCommand : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(kFixtures)) {
            if (entry.path().extension() == ".vfg")
                fs::copy_file(entry.path(), dir_ / entry.path().filename().string());
        }
    }

    RunResult run(const std::string& args) const {
        std::vector<std::string> argv;
        std::istringstream words(args);
        for (std::string word; words >> word;) argv.push_back(word);
        return vf::testing::run_vellumforge(argv, dir_.path());
    }

    static std::string golden(const std::string& name) { return read_file(kFixtures / name); }

    TempDir dir_;
};

// One run of `validate` whose report is compared whole with a golden file: on
// standard output (followed by one newline) or in the file it was written to
// (exactly, without a final newline).
struct ReportCase {
    const char* args;
    int status;
    const char* golden;
    const char* written;  // the report file, or nullptr when the report is printed
};

TEST_F(ValidateCommand, ReportsThenEndsWithItsStatus) {
    const ReportCase cases[] = {
        {"validate invalid.vfg", 1, "invalid.report.txt", nullptr},
        {"validate invalid.vfg --format json", 1, "invalid.report.json", "invalid.validation.json"},
        {"validate invalid.vfg -o report.txt", 1, "invalid.report.txt", "report.txt"},
        {"validate invalid.vfg --format json --output report.json", 1, "invalid.report.json", "report.json"},
        {"validate valid.vfg", 0, "valid.report.txt", nullptr},
        {"validate valid.vfg --format json", 0, "valid.report.json", "valid.validation.json"},
        {"validate standalone_invalid.vfg --standalone", 1, "standalone_invalid.report.txt", nullptr},
        {"validate --standalone --format json standalone_invalid.vfg", 1, "standalone_invalid.report.json",
         "standalone_invalid.validation.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        // A failing validation ends with its error report after the report itself.
        EXPECT_EQ(r.err, c.status == 0 ? "" : "Error: validation failed\n");
        if (c.written == nullptr) {
            EXPECT_EQ(r.out, golden(c.golden) + "\n");
        } else {
            EXPECT_EQ(r.out, "");
            vf::testing::expect_golden(kFixtures / c.golden, read_file(dir_ / c.written));
        }
        // Only the chosen output is written: no default file beside an explicit one.
        std::size_t written_files = 0;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            if (entry.path().extension() != ".vfg") {
                ++written_files;
                fs::remove(entry.path());
            }
        }
        EXPECT_EQ(written_files, c.written == nullptr ? 0u : 1u);
    }
}

TEST_F(ValidateCommand, ExtractionErrorEndsBeforeAnyReport) {
    const auto r = run("validate duplicate_id.vfg --format json");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Error: failed to build semantic source AST: duplicate_id.vfg\n"
              "\n"
              "Caused by:\n"
              "    duplicate semantic id 'core': first declared as 'system' at lines 5-6, repeated as 'module' at "
              "lines 7-8\n");
    EXPECT_FALSE(fs::exists(dir_ / "duplicate_id.validation.json"));
}

TEST_F(ValidateCommand, UnreadableInput) {
    const auto r = run("validate missing.vfg");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Error: failed to read input file: missing.vfg\n\nCaused by:\n    ", 0), 0u) << r.err;
}

TEST_F(ValidateCommand, UnwritableOutput) {
    const auto r = run("validate valid.vfg -o no-such-dir/report.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Error: failed to write output file: no-such-dir/report.txt\n\nCaused by:\n    ", 0), 0u)
        << r.err;
}

}  // namespace
