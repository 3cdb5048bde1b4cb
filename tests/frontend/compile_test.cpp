/*
 * Checks compile(source, standalone), which turns VFG text into a Compilation: a list of
 * diagnostics, each with a code, severity, stage, message and optional line span, plus the
 * canonical model when the build succeeds. The tests pin the order of the stages. A parse failure
 * yields exactly one VFG-PARSE diagnostic, validator errors keep the model builder from running,
 * and model errors appear only after a source that validates cleanly. They also cover
 * line_span_in, which derives a parse diagnostic's span from its message text, the JSON form of
 * diagnostics, and reading every built example model back through model_json.
 */
#include "frontend/compile.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../model_json/model_goldens.hpp"
#include "common/golden.hpp"
#include "model_json/model_json.hpp"
#include "model_json/model_json_read.hpp"
#include "model_json/reference_check.hpp"
#include "support/json_parse.hpp"

namespace vf::frontend {
namespace {

using vf::testing::read_file;

// Fixture paths come back as strings, and example reads a file from the examples directory named
// by the VF_EXAMPLES_DIR macro.
std::string fixture_path(const std::string& name) { return vf::testing::fixture_path(name).string(); }
std::string example(const std::string& name) { return read_file(std::string(VF_EXAMPLES_DIR) + "/" + name); }

void expect_golden(const std::string& name, const std::string& actual) {
    vf::testing::expect_golden(vf::testing::fixture_path(name), actual);
}

// Collects one stage per diagnostic, in order and with repeats, so comparing the result with a
// one-element vector asserts both which stage reported and that exactly one diagnostic exists.
std::vector<FrontendStage> stages_of(const Compilation& c) {
    std::vector<FrontendStage> out;
    for (const auto& d : c.diagnostics) out.push_back(d.stage);
    return out;
}

// --- The span of a parse diagnostic ------------------------------------------------

TEST(Compile, LineSpanFromTheFirstCapitalisedLine) {
    // Each case pairs a message with the line expected in the span, or nullopt where no span
    // should be derived.
    struct Case {
        std::string message;
        std::optional<std::uint64_t> line;
    };
    // Taken together, the cases pin these rules. Only the first "Line " counts. The match is
    // case-sensitive. One or more ASCII digits must follow at once. Leading zeros read as decimal.
    // A value above 2^64 - 1 gives no span rather than wrapping.
    const Case cases[] = {
        {"Line 12: Tab character is forbidden (spaces only).", 12},
        {"failed: Line 7 then Line 9", 7},
        {"Line 0012", 12},
        {"Line 18446744073709551615", 18446744073709551615u},
        {"Line 18446744073709551616", std::nullopt},  // does not fit 64 bits
        {"Line x: 3", std::nullopt},                  // the first "Line " has no digits; later ones do not count
        {"Line  3", std::nullopt},
        {"Line ", std::nullopt},
        {"line 3", std::nullopt},
        {"LINE 3", std::nullopt},
        {"expected VFG declaration header at line 3", std::nullopt},
        {"", std::nullopt},
        {"Line \xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE is not an ASCII digit
    };
    for (const auto& c : cases) {
        const auto span = line_span_in(c.message);
        if (!c.line) {
            EXPECT_FALSE(span.has_value()) << c.message;
            continue;
        }
        ASSERT_TRUE(span.has_value()) << c.message;
        // A derived span always starts and ends on the same line.
        EXPECT_EQ(*span, (FrontendSpan{*c.line, *c.line})) << c.message;
    }
}

// --- Extraction errors ----------------------------------------------------------------

void expect_single_parse_diagnostic(const Compilation& c) {
    // Pins a parse failure completely: one error at the Parse stage, no canonical model, not
    // valid, one error and no warnings.
    ASSERT_EQ(c.diagnostics.size(), 1u);
    EXPECT_EQ(c.diagnostics[0].code, "VFG-PARSE");
    EXPECT_EQ(c.diagnostics[0].severity, FrontendSeverity::Error);
    EXPECT_EQ(c.diagnostics[0].stage, FrontendStage::Parse);
    EXPECT_FALSE(c.canonical.has_value());
    EXPECT_FALSE(c.is_valid());
    EXPECT_EQ(c.error_count(), 1u);
    EXPECT_EQ(c.warning_count(), 0u);
}

TEST(Compile, StandaloneHeaderErrorNamesTheLineInLowerCaseAndHasNoSpan) {
    const auto c = compile("\n\n  id: x\n", true);
    expect_single_parse_diagnostic(c);
    EXPECT_EQ(c.diagnostics[0].message, "expected VFG declaration header at line 3");
    EXPECT_FALSE(c.diagnostics[0].source.has_value());
    // Without a span, the JSON object has no "source" key at all.
    EXPECT_EQ(to_json_text(c.diagnostics), R"([
  {
    "code": "VFG-PARSE",
    "severity": "error",
    "stage": "parse",
    "message": "expected VFG declaration header at line 3"
  }
])");
}

TEST(Compile, YamlErrorJoinsTheContextAndTheReadersMessage) {
    const auto c = compile("Title\n\n1 One\n\n  system:\n    id: [a\n", false);
    expect_single_parse_diagnostic(c);
    const std::string& message = c.diagnostics[0].message;
    // The message is the context, then ": ", then the YAML reader's own text. Since that wording
    // belongs to the reader, the size check only asks that it be non-empty.
    EXPECT_TRUE(message.starts_with("invalid VFG semantic YAML at lines 5-6: ")) << message;
    EXPECT_GT(message.size(), std::string("invalid VFG semantic YAML at lines 5-6: ").size());
    // No span is set, so no part of the joined message contains "Line " directly followed by
    // digits.
    EXPECT_FALSE(c.diagnostics[0].source.has_value()) << message;
}

TEST(Compile, ParseErrorMentioningLineNGetsThatLineAsSpan) {
    // An id that happens to read "Line 12" ends up in the duplicate-id message.
    const auto c = compile("system:\n  id: Line 12\n\nmodule:\n  id: Line 12\n", true);
    expect_single_parse_diagnostic(c);
    EXPECT_EQ(c.diagnostics[0].message,
              "duplicate semantic id 'Line 12': first declared as 'system' at lines 1-2, repeated as 'module' at "
              "lines 4-5");
    EXPECT_EQ(c.diagnostics[0].source, (FrontendSpan{12, 12}));
    EXPECT_EQ(to_json_text(c.diagnostics), R"([
  {
    "code": "VFG-PARSE",
    "severity": "error",
    "stage": "parse",
    "message": "duplicate semantic id 'Line 12': first declared as 'system' at lines 1-2, repeated as 'module' at lines 4-5",
    "source": {
      "start_line": 12,
      "end_line": 12
    }
  }
])");
}

TEST(Compile, StandaloneFlagChoosesTheExtraction) {
    // A standalone source read as mixed has no regions; a mixed one read as standalone fails.
    const std::string standalone = example("order-service.standalone.vfg");
    // The standalone example passes every stage when it is read as standalone.
    EXPECT_TRUE(compile(standalone, true).is_valid());
    const auto mixed_as_standalone = compile(example("order-service.vfg"), true);
    expect_single_parse_diagnostic(mixed_as_standalone);
    // Read as standalone, the mixed example already fails on its first line, which is not a
    // declaration header.
    EXPECT_EQ(mixed_as_standalone.diagnostics[0].message, "expected VFG declaration header at line 1");
}

// --- Validator and model diagnostics ----------------------------------------------------

TEST(Compile, ValidatorErrorsStopBeforeTheModelBuilder) {
    // The module is not contained by anything, which the model builder would
    // report; with validator errors it never runs.
    const auto c = compile(read_file(fixture_path("validator/invalid.vfg")), false);
    // The fixture yields eleven errors, all from source validation. The first rejects a kind
    // spelled with a capital letter.
    EXPECT_EQ(c.diagnostics.size(), 11u);
    for (const auto& d : c.diagnostics) {
        EXPECT_EQ(d.stage, FrontendStage::SourceValidation) << d.message;
        EXPECT_EQ(d.severity, FrontendSeverity::Error);
    }
    EXPECT_EQ(c.diagnostics[0].code, "VFG-V001");
    EXPECT_EQ(c.diagnostics[0].message, "unknown VFG declaration kind 'System'");
    EXPECT_EQ(c.diagnostics[0].source, (FrontendSpan{5, 6}));
    EXPECT_EQ(c.diagnostics[10].code, "VFG-V006");
    EXPECT_FALSE(c.is_valid());
    EXPECT_EQ(c.error_count(), 11u);
    // into_canonical consumes a copy, and with errors present there is no model to take.
    EXPECT_FALSE(Compilation(c).into_canonical().has_value());
    expect_golden("frontend/invalid.diagnostics.json", to_json_text(c.diagnostics));
}

TEST(Compile, ModelErrorsFollowAValidSource) {
    // This fixture passes validation, so every diagnostic comes from the model builder and carries
    // a code starting with VFG-M.
    const auto c = compile(read_file(fixture_path("model/model_failure.vfg")), false);
    ASSERT_FALSE(c.diagnostics.empty());
    for (const auto& d : c.diagnostics) {
        EXPECT_EQ(d.stage, FrontendStage::CanonicalModel) << d.message;
        EXPECT_EQ(d.severity, FrontendSeverity::Error);
        EXPECT_TRUE(d.code.starts_with("VFG-M")) << d.code;
    }
    EXPECT_FALSE(c.canonical.has_value());
    EXPECT_FALSE(c.is_valid());
    // The element id of a model diagnostic is not carried over; the span is.
    expect_golden("frontend/model_failure.diagnostics.json", to_json_text(c.diagnostics));
}

TEST(Compile, StandaloneValidatorErrorLeavesNoModelDiagnostics) {
    // A standalone source with a validator error and, were it built, model errors.
    const auto c = compile("widget:\n  id: w\nmodule:\n  id: m\n", true);
    // Only the validator's single error appears. Module m would draw model errors, but the builder
    // never runs.
    EXPECT_EQ(stages_of(c), std::vector<FrontendStage>{FrontendStage::SourceValidation});
}

TEST(Compile, ValidSourceBuildsTheModel) {
    const auto c = compile(example("flight_control.vfg"), false);
    EXPECT_TRUE(c.diagnostics.empty());
    EXPECT_TRUE(c.is_valid());
    EXPECT_EQ(c.error_count(), 0u);
    ASSERT_TRUE(c.canonical.has_value());
    expect_golden("model/flight_control.canonical_system_model.json", model_json::to_json_text(*c.canonical));
    // into_canonical on a copy gives the build, whose root_id is the system's id "fcs".
    auto build = Compilation(c).into_canonical();
    ASSERT_TRUE(build.has_value());
    EXPECT_EQ(build->root_id, "fcs");
}

TEST(Compile, EmptySourceGoesOnToTheModelBuilder) {
    // Empty mixed text passes extraction and validation without a diagnostic, and the model
    // builder then reports at least one error.
    const auto c = compile("", false);
    EXPECT_FALSE(c.diagnostics.empty());
    for (const auto& d : c.diagnostics) EXPECT_EQ(d.stage, FrontendStage::CanonicalModel) << d.message;
}

TEST(Compile, WarningsKeepACompilationValid) {
    // is_valid needs both a canonical model and zero errors, and warnings are counted apart.
    // Traced: a warning with no model is invalid, adding a model makes it valid, and adding an
    // error makes it invalid again.
    Compilation c;
    // Aggregate order: code, severity, stage, message and optional span.
    c.diagnostics.push_back({"VFG-V003", FrontendSeverity::Warning, FrontendStage::SourceValidation, "w", {}});
    EXPECT_FALSE(c.is_valid());  // no build
    c.canonical.emplace();
    EXPECT_TRUE(c.is_valid());
    EXPECT_EQ(c.error_count(), 0u);
    EXPECT_EQ(c.warning_count(), 1u);
    c.diagnostics.push_back({"VFG-M001", FrontendSeverity::Error, FrontendStage::CanonicalModel, "e", {}});
    EXPECT_FALSE(c.is_valid());
    EXPECT_EQ(c.error_count(), 1u);
    EXPECT_EQ(c.warning_count(), 1u);
    // Severity and stage are written in lower snake case, and the "source" key is left out when
    // there is no span.
    EXPECT_EQ(to_json_text({c.diagnostics[0]}), R"([
  {
    "code": "VFG-V003",
    "severity": "warning",
    "stage": "source_validation",
    "message": "w"
  }
])");
}

// --- Built models read back ----------------------------------------------------------------

TEST(Compile, BuiltModelsReadBackToTheSameJson) {
    // Every .vfg example must build. A file whose name contains ".standalone." is compiled as
    // standalone.
    std::size_t built = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VF_EXAMPLES_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".vfg") continue;
        SCOPED_TRACE(name);
        auto build =
            compile(read_file(entry.path().string()), name.find(".standalone.") != std::string::npos).into_canonical();
        ASSERT_TRUE(build.has_value());
        ++built;
        // Each example is checked twice: as the whole build and as the bare model. A text is bare
        // when its top-level object has no "model" key.
        for (const std::string& text : {model_json::to_json_text(*build), model_json::to_json_text(build->model)}) {
            auto tree = parse_json(text);
            ASSERT_TRUE(tree.ok()) << tree.error().message();
            const bool bare = !tree->contains("model");
            // model_goldens computes the text that reading the tree back is expected to write,
            // which the read result must then match.
            const std::string expected = model::testing::expected_rewrite(text, *tree, bare);
            if (!bare) {
                // A whole build is read with build_from_json, and the references of its model are
                // checked.
                auto read = model_json::build_from_json(*tree);
                ASSERT_TRUE(read.ok()) << read.error().message();
                EXPECT_TRUE(model_json::check_references(read->model).ok());
                EXPECT_EQ(model_json::to_json_text(*read), expected);
            } else {
                // A bare model is read with model_document_from_json.
                auto read = model_json::model_document_from_json(*tree);
                ASSERT_TRUE(read.ok()) << read.error().message();
                EXPECT_TRUE(model_json::check_references(*read).ok());
                EXPECT_EQ(model_json::to_json_text(*read), expected);
            }
        }
    }
    // At least five examples must build, so an empty or misplaced directory cannot let the loop
    // pass without checking anything.
    EXPECT_GE(built, 5u);
}

}  // namespace
}  // namespace vf::frontend
