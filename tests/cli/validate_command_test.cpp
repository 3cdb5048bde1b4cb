#include <gtest/gtest.h>

#include <string>

#include "cli/canonical_cli.hpp"
#include "cli/handlers.hpp"

namespace vf::cli {
namespace {

using builder::SemanticDeclaration;
using builder::SemanticDocument;

SemanticDocument document_with_problems() {
    SemanticDocument document;
    document.declarations.push_back(SemanticDeclaration{"System", {4, 6}, Json::parse(R"({"id": "a"})")});
    document.declarations.push_back(SemanticDeclaration{"module", {8, 9}, Json::parse(R"({"id": "bad id"})")});
    return document;
}

TEST(ValidationReport, TextListsSummaryThenDiagnostics) {
    EXPECT_EQ(validation_report_text(validate_document(document_with_problems())),
              "Validation failed\n"
              "Source errors: 2\n"
              "Source warnings: 0\n"
              "Model errors: 0\n"
              "error[VFG-V001] lines 4-6: unknown VFG declaration kind 'System'\n"
              "error[VFG-V003] lines 8-9: invalid VFG identifier 'bad id'");
}

TEST(ValidationReport, TextOfAValidSource) {
    EXPECT_EQ(validation_report_text(validate_document(SemanticDocument{})),
              "Validation successful\nSource errors: 0\nSource warnings: 0\nModel errors: 0");
}

TEST(ValidationReport, TextCountsWarningsApart) {
    ValidationOutcome outcome;
    outcome.model.built = true;
    outcome.source.diagnostics.push_back(
        validator::Diagnostic{validator::DiagnosticCode::V002, validator::Severity::Warning, "m", {2, 3}, "x", {}});
    EXPECT_TRUE(outcome.valid());
    EXPECT_EQ(validation_report_text(outcome),
              "Validation successful\nSource errors: 0\nSource warnings: 1\nModel errors: 0\n"
              "warning[VFG-V002] lines 2-3: m");
}

TEST(ValidationReport, JsonReport) {
    EXPECT_EQ(validation_report_json(validate_document(document_with_problems())), R"({
  "valid": false,
  "source_errors": 2,
  "source_warnings": 0,
  "source_diagnostics": [
    {
      "code": "VFG-V001",
      "severity": "error",
      "message": "unknown VFG declaration kind 'System'",
      "source": {
        "start_line": 4,
        "end_line": 6
      },
      "declaration_kind": "System"
    },
    {
      "code": "VFG-V003",
      "severity": "error",
      "message": "invalid VFG identifier 'bad id'",
      "source": {
        "start_line": 8,
        "end_line": 9
      },
      "declaration_kind": "module",
      "element_id": "bad id"
    }
  ],
  "model_diagnostics": []
})");
    EXPECT_EQ(validation_report_json(validate_document(SemanticDocument{})), R"({
  "valid": true,
  "source_errors": 0,
  "source_warnings": 0,
  "source_diagnostics": [],
  "model_diagnostics": []
})");
}

TEST(ValidateCommand, UnreadableInputFailsBeforeAnyReport) {
    const std::string missing = std::string(VF_FIXTURES_DIR) + "/validator/no-such-file.vfg";
    const auto status = run_validate(missing, false, std::nullopt, false);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "failed to read input file: " + missing);
    EXPECT_EQ(status.error().causes().size(), 1u);
}

}  // namespace
}  // namespace vf::cli
