/*
 * Checks the `validate` command's report builders without running the program. Each test builds a
 * small SemanticDocument by hand, runs it through run_frontend, and compares the text report, the
 * JSON report, require_valid_build's status or run_validate's read failure with exact expected
 * strings. Each builder targets one stage: document_with_problems fails the source validator,
 * document_with_model_problems passes it but fails the model build, and one_system passes both.
 * The tests show that source diagnostics come before model diagnostics, and that a model is built
 * only from a valid source.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/canonical_cli.hpp"
#include "cli/handlers.hpp"

namespace vf::cli {
namespace {

using extraction::SemanticDeclaration;
using extraction::SemanticDocument;
using frontend::run_frontend;

SemanticDocument document_with_problems() {
    SemanticDocument document;
    document.declarations.push_back(SemanticDeclaration{"System", {4, 6}, Json::parse(R"({"id": "a"})")});
    document.declarations.push_back(SemanticDeclaration{"module", {8, 9}, Json::parse(R"({"id": "bad id"})")});
    return document;
}

// The text report is a verdict line, three count lines, then one `severity[code] lines A-B:
// message` line per diagnostic, joined by newlines with no final newline.
TEST(ValidationReport, TextListsSummaryThenDiagnostics) {
    EXPECT_EQ(validation_report_text(run_frontend(document_with_problems())),
              "Validation failed\n"
              "Source errors: 2\n"
              "Source warnings: 0\n"
              "Model errors: 0\n"
              "error[VFG-V001] lines 4-6: unknown VFG declaration kind 'System'\n"
              "error[VFG-V003] lines 8-9: invalid VFG identifier 'bad id'");
}

// A single system declaration, the smallest document the tests show passing both the validator and
// the model build.
SemanticDocument one_system() {
    SemanticDocument document;
    document.declarations.push_back(SemanticDeclaration{"system", {1, 2}, Json::parse(R"({"id": "a"})")});
    return document;
}

// Passes the validator, fails the model build.
SemanticDocument document_with_model_problems() {
    // Every declaration here passes the validator, but the model build finds two errors. 'owns' is
    // not a known predicate (M009), and with no 'contains' relationship, 'a.b' has no incoming
    // containment (M017).
    SemanticDocument document;
    document.declarations.push_back(SemanticDeclaration{"vfg", {1, 2}, Json::parse(R"({"root": "a"})")});
    document.declarations.push_back(SemanticDeclaration{"system", {3, 4}, Json::parse(R"({"id": "a"})")});
    document.declarations.push_back(SemanticDeclaration{"module", {5, 6}, Json::parse(R"({"id": "a.b"})")});
    document.declarations.push_back(SemanticDeclaration{
        "relationship", {7, 9}, Json::parse(R"({"predicate": "owns", "subject": "a", "object": "a.b"})")});
    return document;
}

TEST(ValidationReport, TextOfAValidSource) {
    EXPECT_EQ(validation_report_text(run_frontend(one_system())),
              "Validation successful\nSource errors: 0\nSource warnings: 0\nModel errors: 0");
}

// In the text form, model diagnostics print no line range, although the JSON form carries one. The
// element is named after the code only when the diagnostic has one. An empty document gives M005
// with no element.
TEST(ValidationReport, TextListsModelDiagnosticsWithTheirElements) {
    EXPECT_EQ(validation_report_text(run_frontend(document_with_model_problems())),
              "Validation failed\nSource errors: 0\nSource warnings: 0\nModel errors: 2\n"
              "error[VFG-M009]: relationship '<anonymous-relationship>' uses unknown predicate 'owns'\n"
              "error[VFG-M017] element 'a.b': element 'a.b' is not the root and has no incoming 'contains' "
              "relationship");
    EXPECT_EQ(validation_report_text(run_frontend(SemanticDocument{})),
              "Validation failed\nSource errors: 0\nSource warnings: 0\nModel errors: 1\n"
              "error[VFG-M005]: the compilation unit contains no canonical semantic element");
}

// Adding the unknown kind 'widget' makes the source invalid, so no build is attempted. build is
// empty and there are no model diagnostics, although the same declarations alone give two model
// errors.
TEST(ValidationReport, ModelIsNotBuiltForAnInvalidSource) {
    auto document = document_with_model_problems();
    document.declarations.push_back(SemanticDeclaration{"widget", {10, 10}, Json::object()});
    const auto run = run_frontend(document);
    EXPECT_FALSE(run.build.has_value());
    EXPECT_TRUE(run.model_diagnostics().empty());
    EXPECT_FALSE(validation_passed(run));
}

// On failure, the error message is the validator diagnostics as a JSON array indented by two
// spaces, with element_id only on diagnostics that have one, and with no chained causes.
TEST(RequireValidBuild, FailsWithTheValidatorDiagnosticsArray) {
    EXPECT_TRUE(require_valid_build(run_frontend(one_system())).ok());
    const auto status = require_valid_build(run_frontend(document_with_problems()));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), R"([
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
])");
    EXPECT_TRUE(status.error().causes().empty());
}

TEST(ValidationReport, TextCountsWarningsApart) {
    frontend::FrontendRun run{SemanticDocument{}, {}, model_build::ModelBuildResult{model::CanonicalBuild{}}};
    run.validation.diagnostics.push_back(
        validator::Diagnostic{validator::DiagnosticCode::V002, validator::Severity::Warning, "m", {2, 3}, "x", {}});
    EXPECT_TRUE(validation_passed(run));
    EXPECT_EQ(validation_report_text(run),
              "Validation successful\nSource errors: 0\nSource warnings: 1\nModel errors: 0\n"
              "warning[VFG-V002] lines 2-3: m");
}

// Unlike the text form, the JSON report has no model error count and no severity on model
// diagnostics. Their source lines come from the declaration behind them: 5-6 for module 'a.b', 7-9
// for the relationship.
TEST(ValidationReport, JsonReport) {
    EXPECT_EQ(validation_report_json(run_frontend(document_with_problems())), R"({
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
    EXPECT_EQ(validation_report_json(run_frontend(one_system())), R"({
  "valid": true,
  "source_errors": 0,
  "source_warnings": 0,
  "source_diagnostics": [],
  "model_diagnostics": []
})");
    EXPECT_EQ(validation_report_json(run_frontend(document_with_model_problems())), R"({
  "valid": false,
  "source_errors": 0,
  "source_warnings": 0,
  "source_diagnostics": [],
  "model_diagnostics": [
    {
      "code": "VFG-M009",
      "message": "relationship '<anonymous-relationship>' uses unknown predicate 'owns'",
      "source": {
        "start_line": 7,
        "end_line": 9
      }
    },
    {
      "code": "VFG-M017",
      "message": "element 'a.b' is not the root and has no incoming 'contains' relationship",
      "element_id": "a.b",
      "source": {
        "start_line": 5,
        "end_line": 6
      }
    }
  ]
})");
}

TEST(ValidateCommand, UnreadableInputFailsBeforeAnyReport) {
    const std::string missing = std::string(VF_FIXTURES_DIR) + "/validator/no-such-file.vfg";
    CanonicalArgs args;
    args.input = missing;
    // A read failure returns before any frontend work, with a message naming the path and the
    // underlying reason kept as the single cause.
    const auto status = run_validate(args);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "failed to read input file: " + missing);
    EXPECT_EQ(status.error().causes().size(), 1u);
}

// Cut after every diagnostic, the pieces join to the whole report.
TEST(ValidationReport, JsonReportInPieces) {
    // Each document carries two diagnostics, so with the third argument 1 the writer hands over
    // three pieces, whose concatenation must equal validation_report_json.
    for (const auto& document : {document_with_problems(), document_with_model_problems()}) {
        const auto run = run_frontend(document);
        std::string joined;
        std::size_t pieces = 0;
        const auto status = write_validation_report_json(
            run,
            [&](std::string_view piece) {
                // The sink appends and counts each piece; returning an ok Status lets the writer
                // continue.
                joined += piece;
                ++pieces;
                return Status{};
            },
            1);
        EXPECT_TRUE(status);
        EXPECT_EQ(joined, validation_report_json(run));
        EXPECT_EQ(pieces, 3u);
    }
}

}  // namespace
}  // namespace vf::cli
