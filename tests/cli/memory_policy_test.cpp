#include "cli/memory_policy.hpp"

#include <gtest/gtest.h>

#include <string>

#include "cli/canonical_cli.hpp"
#include "cli/handlers.hpp"
#include "model_json/model_json.hpp"
#include "run_binary.hpp"

namespace vf::cli {
namespace {

std::string example(const std::string& name) { return std::string(VF_EXAMPLES_DIR) + "/" + name; }
std::string fixture(const std::string& name) { return std::string(VF_FIXTURES_DIR) + "/" + name; }

// The program's policy, with the trees torn down: the runs below share this
// process.
MemoryPolicy commands_policy() {
    auto policy = MemoryPolicy::one_shot_command();
    policy.leave_trees_to_exit = false;
    return policy;
}

// Puts the default policy back when a test ends, however it ends.
class MemoryPolicyTest : public ::testing::Test {
protected:
    void TearDown() override { set_memory_policy(MemoryPolicy{}); }
};

// What the model and validation stages give for a source, as text.
struct Outputs {
    std::string report;
    std::string model;
    std::string validated_model;
};

Outputs outputs_of(const std::string& path, bool standalone) {
    Outputs out;
    auto run = load_source(path, standalone);
    if (!run) return {run.error().message(), {}, {}};
    out.report = validation_report_json(*run);
    auto build = require_valid_build(std::move(run).value());
    out.model = build ? model_json::to_json_text(*build) : build.error().message();
    auto validated = build_validated_model(path, standalone);
    out.validated_model = validated ? model_json::to_json_text(*validated) : validated.error().message();
    return out;
}

// The relationship bodies taken from the arena, the heap prepared and its free
// pages given back between stages change no byte of what the commands produce.
TEST_F(MemoryPolicyTest, OutputsAreTheSameUnderEveryPolicy) {
    const struct {
        std::string source;
        bool standalone;
    } cases[] = {
        {example("flight_control.vfg"), false},
        {example("order-service.vfg"), false},
        {example("order-service.standalone.vfg"), true},
        {example("order-service.vfg"), true},  // not standalone: the parse error
        {fixture("validator/invalid.vfg"), false},
        {fixture("model/model_failure.vfg"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        set_memory_policy(MemoryPolicy{});
        const Outputs plain = outputs_of(c.source, c.standalone);
        set_memory_policy(commands_policy());
        const Outputs prepared = outputs_of(c.source, c.standalone);
        EXPECT_FALSE(plain.report.empty());
        EXPECT_EQ(prepared.report, plain.report);
        EXPECT_EQ(prepared.model, plain.model);
        EXPECT_EQ(prepared.validated_model, plain.validated_model);
    }
}

// Preparing the heap for a file that cannot be read leaves the error to the reading.
TEST_F(MemoryPolicyTest, UnreadableInputStillFailsWithTheReadError) {
    set_memory_policy(commands_policy());
    vf::testing::TempDir dir;
    for (const std::string& path : {(dir.path() / "missing.vfg").string(), dir.path().string()}) {
        auto text = read_input_file(path);
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().message(), "failed to read input file: " + path);
    }
}

}  // namespace
}  // namespace vf::cli
