/*
 * Checks run_frontend, which carries a source through extraction, validation and the model build
 * and keeps each stage's result in one run. The extraction result goes in document, the
 * validator's diagnostics in validation, and the build, when it ran, in build, which canonical()
 * and model_diagnostics() read. Each stage runs only when the one before it succeeded. An overload
 * takes an already extracted document and starts at validation.
 */
#include "frontend/pipeline.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vf::frontend {
namespace {

// Which stages ran and what they left, for sources that stop at each stage.
TEST(RunFrontend, EachStageRunsOnlyWhenTheOneBeforeLetTheSourceThrough) {
    // Besides the source and its standalone flag, each case gives the expected outcome: whether
    // extraction succeeds, how many validator errors occur, whether the build ran and whether it
    // produced a model.
    struct Case {
        const char* name;
        std::string text;
        bool standalone;
        bool extracted;
        std::size_t validator_errors;
        bool build_ran;
        bool built;
    };
    // "validator error" fails on the unknown kind widget. "model build fails" is empty mixed text,
    // which extracts and validates but gives the builder nothing to build.
    const Case cases[] = {
        {"extraction fails", "\n\n  id: x\n", true, false, 0, false, false},
        {"validator error", "widget:\n  id: w\nsystem:\n  id: s\n", true, true, 1, false, false},
        {"model build fails", "", false, true, 0, true, false},
        {"builds", "system:\n  id: s\n", true, true, 0, true, true},
        {"mixed source builds", "Title\n\n1 One\n\n  system:\n    id: s\n", false, true, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_frontend(c.text, c.standalone);
        EXPECT_EQ(run.document.ok(), c.extracted);
        EXPECT_EQ(run.validation.error_count(), c.validator_errors);
        EXPECT_EQ(run.build.has_value(), c.build_ran);
        EXPECT_EQ(run.canonical() != nullptr, c.built);
        // Model diagnostics exist exactly when the build ran and failed.
        EXPECT_EQ(run.model_diagnostics().empty(), !c.build_ran || c.built);
    }
}

// A document that fails validation is kept whole; one that reaches the model
// build is spent by it (its values move into the model).
TEST(RunFrontend, KeepsAnUnbuiltDocumentAndTheExtractionError) {
    // The id "1bad id" fails validation, so the build never runs and the document keeps both
    // declarations.
    const auto run = run_frontend("system:\n  id: s\nmodule:\n  id: 1bad id\n", true);
    ASSERT_TRUE(run.document.ok());
    EXPECT_FALSE(run.validation.is_valid());
    EXPECT_FALSE(run.build.has_value());
    EXPECT_EQ(run.document->declarations.size(), 2u);

    // A valid id lets the build run, which then holds the document's values.
    const auto built = run_frontend("system:\n  id: s\nmodule:\n  id: s.m\n", true);
    ASSERT_TRUE(built.document.ok());
    EXPECT_TRUE(built.build.has_value());

    // A failed extraction keeps its error message, and validation, which never ran, holds no
    // diagnostics.
    const auto failed = run_frontend("\n\n  id: x\n", true);
    ASSERT_FALSE(failed.document.ok());
    EXPECT_EQ(failed.document.error().message(), "expected VFG declaration header at line 3");
    EXPECT_TRUE(failed.validation.diagnostics.empty());
}

TEST(RunFrontend, ADocumentAtHandSkipsExtraction) {
    // An empty document passes validation, but the model builder then reports exactly one
    // diagnostic, VFG-M005.
    const auto run = run_frontend(extraction::SemanticDocument{});
    EXPECT_TRUE(run.document.ok());
    EXPECT_TRUE(run.validation.is_valid());
    ASSERT_EQ(run.model_diagnostics().size(), 1u);
    EXPECT_EQ(run.model_diagnostics()[0].code.as_str(), "VFG-M005");
}

}  // namespace
}  // namespace vf::frontend
