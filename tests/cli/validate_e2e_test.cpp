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
            if (entry.path().extension() == ".vfg") fs::copy_file(entry.path(), dir_ / entry.path().filename().string());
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

TEST_F(ValidateCommand, TextReportThenValidationFailed) {
    const auto r = run("validate invalid.vfg");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, golden("invalid.report.txt") + "\n");
    EXPECT_EQ(r.err, "Error: validation failed\n");
    EXPECT_FALSE(fs::exists(dir_ / "invalid.validation.json"));
}

TEST_F(ValidateCommand, JsonReportGoesToDefaultFile) {
    const auto r = run("validate invalid.vfg --format json");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: validation failed\n");
    EXPECT_EQ(read_file(dir_ / "invalid.validation.json"), golden("invalid.report.json"));
}

TEST_F(ValidateCommand, OutputPathGetsReportWithoutFinalNewline) {
    const auto text = run("validate invalid.vfg -o report.txt");
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "Error: validation failed\n");
    EXPECT_EQ(read_file(dir_ / "report.txt"), golden("invalid.report.txt"));

    const auto json = run("validate invalid.vfg --format json --output report.json");
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(read_file(dir_ / "report.json"), golden("invalid.report.json"));
    EXPECT_FALSE(fs::exists(dir_ / "invalid.validation.json"));
}

TEST_F(ValidateCommand, ValidSourceSucceeds) {
    const auto text = run("validate valid.vfg");
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, golden("valid.report.txt") + "\n");
    EXPECT_EQ(text.err, "");

    const auto json = run("validate valid.vfg --format json");
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "");
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(read_file(dir_ / "valid.validation.json"), golden("valid.report.json"));
}

TEST_F(ValidateCommand, StandaloneSource) {
    const auto text = run("validate standalone_invalid.vfg --standalone");
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, golden("standalone_invalid.report.txt") + "\n");
    EXPECT_EQ(text.err, "Error: validation failed\n");

    const auto json = run("validate --standalone --format json standalone_invalid.vfg");
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(read_file(dir_ / "standalone_invalid.validation.json"), golden("standalone_invalid.report.json"));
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
