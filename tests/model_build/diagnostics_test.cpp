/*
 * Checks how model-build diagnostics are written: each code as "VFG-M" plus its enum position
 * counted from one in three digits, a code's compact JSON as that text in quotes, message
 * templates filled in order, the mapping from message ids to codes, and the summary line of a
 * failed build. The tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include <string>

#include "model_build/messages.hpp"
#include "model_json/model_json.hpp"

namespace vf::model {

using model_build::format_message;
using model_build::make_diagnostic;
using model_build::message_code;
using model_build::ModelBuildFailure;
using model_build::ModelMessage;
using model_build::ModelMessageId;
using model_json::diagnostic_code_json;
namespace {

// Each enum position i must print as i + 1 with leading zeros. Position 0 is "VFG-M001", so M076
// sits at position 75, and the loop covers every value below kCount.
TEST(ModelDiagnosticCode, TextIsPositionInThreeDigits) {
    EXPECT_EQ(ModelDiagnosticCode(ModelDiagnosticCode::M001).as_str(), "VFG-M001");
    EXPECT_EQ(ModelDiagnosticCode(ModelDiagnosticCode::M010).as_str(), "VFG-M010");
    EXPECT_EQ(ModelDiagnosticCode(ModelDiagnosticCode::M076).as_str(), "VFG-M076");
    for (std::size_t i = 0; i < ModelDiagnosticCode::kCount; ++i) {
        const ModelDiagnosticCode code(static_cast<ModelDiagnosticCode::Value>(i));
        char expected[16];
        std::snprintf(expected, sizeof expected, "VFG-M%03zu", i + 1);
        EXPECT_EQ(code.as_str(), expected);
    }
}

TEST(ModelDiagnosticCode, CompactJsonIsTheQuotedCode) {
    EXPECT_EQ(diagnostic_code_json(ModelDiagnosticCode::M010), "\"VFG-M010\"");
    EXPECT_EQ(diagnostic_code_json(ModelDiagnosticCode::M076), "\"VFG-M076\"");
}

// Placeholders take the arguments left to right. M003 uses three: the id, then the first and last
// line of the earlier declaration.
TEST(ModelMessage, FormatFillsPlaceholdersInOrder) {
    EXPECT_EQ(format_message(ModelMessage::M003_DuplicateElementId, {"x", "3", "5"}),
              "duplicate element id 'x'; first declared at lines 3-5");
    EXPECT_EQ(format_message(ModelMessage::M013_IllegalPredicate, {"r", "contains", "module", "module"}),
              "relationship 'r' predicate 'contains' is not legal from 'module' to 'module'");
    EXPECT_EQ(format_message(ModelMessage::M005_NoElement, {}),
              "the compilation unit contains no canonical semantic element");
    // A value that itself holds "{}" is not filled again.
    EXPECT_EQ(format_message(ModelMessage::M009_UnknownPredicate, {"{}", "x"}),
              "relationship '{}' uses unknown predicate 'x'");
    EXPECT_EQ(message_code(ModelMessage::M008_RelationshipMember.id), ModelDiagnosticCode::M008);
    EXPECT_EQ(message_code(ModelMessage::M076_LayerViolation.id), ModelDiagnosticCode::M076);
}

TEST(ModelMessage, NoMessageForTheTwoUnusedCodes) {
    // Walks every message id up to M076_LayerViolation. No message may map to M046 or M059, and
    // codes may never drop as the id rises, so messages stay listed in code order.
    for (std::size_t i = 0; i <= static_cast<std::size_t>(ModelMessage::M076_LayerViolation.id); ++i) {
        const auto code = message_code(static_cast<ModelMessageId>(i));
        EXPECT_NE(code, ModelDiagnosticCode::M046);
        EXPECT_NE(code, ModelDiagnosticCode::M059);
        if (i > 0) {
            EXPECT_LE(message_code(static_cast<ModelMessageId>(i - 1)), code);
        }
    }
}

// Only the count of diagnostics shows in the text. The same diagnostic given three times counts as
// three.
TEST(ModelBuildFailure, DisplayCountsDiagnostics) {
    ModelBuildFailure failure;
    const auto d = make_diagnostic(ModelMessage::M005_NoElement, {}, std::string("unit"), std::nullopt);
    failure.diagnostics = {d};
    EXPECT_EQ(failure.display(), "Canonical System Model construction failed with 1 diagnostic(s)");
    failure.diagnostics = {d, d, d};
    EXPECT_EQ(failure.display(), "Canonical System Model construction failed with 3 diagnostic(s)");
}

}  // namespace
}  // namespace vf::model
