/*
 * Calls build_validated_model in process and checks its result. A valid source yields the build,
 * whose JSON matches the golden canonical model. Parse, validation and model failures carry their
 * diagnostics as JSON in the error message, with no causes. An unreadable input instead gives a
 * message naming the path as typed, with a cause attached. The second argument selects the
 * standalone reading.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/canonical_cli.hpp"
#include "model_json/model_json.hpp"
#include "run_binary.hpp"

namespace vf::cli {
namespace {

using vf::testing::read_file;
using vf::testing::TempDir;
using vf::testing::write_file;

std::string fixture(const std::string& name) { return std::string(VF_FIXTURES_DIR) + "/" + name; }
std::string example(const std::string& name) { return std::string(VF_EXAMPLES_DIR) + "/" + name; }

TEST(BuildValidatedModel, ValidSourceGivesTheBuild) {
    auto build = build_validated_model(example("flight_control.vfg"), false);
    ASSERT_TRUE(build.ok()) << build.error().message();
    vf::testing::expect_golden(fixture("model/flight_control.canonical_system_model.json"),
                               model_json::to_json_text(*build));
}

// With the standalone flag, the mixed example fails at parse because its first line is narrative,
// not a declaration header.
TEST(BuildValidatedModel, StandaloneFlagIsPassedOn) {
    EXPECT_TRUE(build_validated_model(example("order-service.standalone.vfg"), true).ok());
    auto mixed = build_validated_model(example("order-service.vfg"), true);
    ASSERT_FALSE(mixed.ok());
    EXPECT_EQ(mixed.error().message(), R"([
  {
    "code": "VFG-PARSE",
    "severity": "error",
    "stage": "parse",
    "message": "expected VFG declaration header at line 1"
  }
])");
    EXPECT_TRUE(mixed.error().causes().empty());
}

// One source fails in the validator and one in the model build; both messages are whole
// diagnostics arrays.
TEST(BuildValidatedModel, InvalidCompilationFailsWithItsDiagnosticsAsJson) {
    for (const auto& [source, diagnostics] :
         {std::pair{"validator/invalid.vfg", "frontend/invalid.diagnostics.json"},
          std::pair{"model/model_failure.vfg", "frontend/model_failure.diagnostics.json"}}) {
        SCOPED_TRACE(source);
        auto build = build_validated_model(fixture(source), false);
        ASSERT_FALSE(build.ok());
        vf::testing::expect_golden(fixture(diagnostics), build.error().message());
        EXPECT_TRUE(build.error().causes().empty());
    }
}

TEST(BuildValidatedModel, UnreadableInputNamesThePathAsTyped) {
    TempDir dir;
    const std::string missing = (dir / "missing.vfg").string();
    auto build = build_validated_model(missing, false);
    ASSERT_FALSE(build.ok());
    EXPECT_EQ(build.error().message(), "failed to read input file: " + missing);
    EXPECT_FALSE(build.error().causes().empty());
}

// An empty source is refused too; its diagnostics include one from the canonical_model stage.
TEST(BuildValidatedModel, EmptySourceFailsWithModelDiagnostics) {
    TempDir dir;
    write_file(dir / "empty.vfg", "");
    auto build = build_validated_model((dir / "empty.vfg").string(), false);
    ASSERT_FALSE(build.ok());
    EXPECT_NE(build.error().message().find("\"stage\": \"canonical_model\""), std::string::npos)
        << build.error().message();
}

}  // namespace
}  // namespace vf::cli
