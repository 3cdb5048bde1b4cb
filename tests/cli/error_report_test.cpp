/*
 * Checks the text format_error_report builds from an Error and its contexts: a lone message, one
 * cause under "Caused by:", and several causes numbered from the outermost. It then checks the
 * width of those numbers, and one failing command run through the real program.
 */
#include "cli/error_report.hpp"

#include <gtest/gtest.h>

#include "run_binary.hpp"

namespace vf::cli {
namespace {

TEST(ErrorReport, Forms) {
    struct Case {
        Error error;
        const char* text;
    };
    const Case cases[] = {
        {Error("validation failed"), "Error: validation failed\n"},
        {Error("[\n  {\n    \"code\": \"X\"\n  }\n]"), "Error: [\n  {\n    \"code\": \"X\"\n  }\n]\n"},
        {Error("No such file or directory").context("failed to read input file: missing.vfg"),
         "Error: failed to read input file: missing.vfg\n\nCaused by:\n    No such file or directory\n"},
        {Error("line one\nline two").context("top"), "Error: top\n\nCaused by:\n    line one\n    line two\n"},
        {Error("root cause").context("middle\nsecond line").context("top"),
         "Error: top\n\nCaused by:\n    0: middle\n       second line\n    1: root cause\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_error_report(c.error), c.text);
}

TEST(ErrorReport, NumbersElevenCausesInAFiveCharacterField) {
    Error e("c10");
    // Each context wraps the chain built so far, so after this loop and the "top" below, the
    // causes read c0 through c10 from outermost to innermost, numbered 0 to 10.
    for (int i = 9; i >= 0; --i) e = std::move(e).context("c" + std::to_string(i));
    e = std::move(e).context("top");
    const std::string text = format_error_report(e);
    // "    9" and "   10" both take five characters before the colon, so the cause numbers are
    // right-aligned in one field.
    EXPECT_NE(text.find("\n    9: c9\n   10: c10\n"), std::string::npos) << text;
}

TEST(ErrorReport, UnderivableDefaultNameFailsTheCommand) {
    auto r = vf::testing::run_vellumforge({"project", "graph", "..", "-o", "g.txt", "--svg-output", "g.svg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: cannot derive output name from input path: ..\n");
    EXPECT_TRUE(r.out.empty());
}

}  // namespace
}  // namespace vf::cli
