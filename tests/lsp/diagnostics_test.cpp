/*
 * These tests check the LSP diagnostic helpers. One finds the single-quoted fragments in a
 * message. Others measure text as ranges of lines and UTF-16 units and place a diagnostic within a
 * span of lines on a quoted fragment. The rest analyse whole sources and build the publish and
 * clear notifications. Range placement runs as a table of named cases, with each case's name used
 * as its test name.
 */
#include "lsp/diagnostics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/case_name.hpp"

namespace {

using vf::lsp::diagnostic_range;
using vf::lsp::document_range;
using vf::lsp::line_range;
using vf::lsp::Range;

// Builds a range from its start (line, character) and end (line, character).
Range range(std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2) { return {{l1, c1}, {l2, c2}}; }

TEST(LspFragments, KeepsTheNonEmptyQuotedPieces) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(vf::lsp::quoted_fragments("element 'a.b' references 'c'"), (V{"a.b", "c"}));
    // A quote left open still gives the rest of the text as a fragment.
    EXPECT_EQ(vf::lsp::quoted_fragments("see 'x"), (V{"x"}));
    // Empty pairs '' give nothing, so only "y" is kept.
    EXPECT_EQ(vf::lsp::quoted_fragments("'' and 'y' ''"), (V{"y"}));
    EXPECT_EQ(vf::lsp::quoted_fragments("no quotes"), V{});
}

TEST(LspRanges, CountsUtf16UnitsAndDropsCarriageReturns) {
    EXPECT_EQ(document_range("a\r\nb\xC3\xA9\xF0\x9F\x98\x80\r\n"), range(0, 0, 1, 4));
    EXPECT_EQ(document_range(""), range(0, 0, 0, 0));
    EXPECT_EQ(document_range("one\ntwo"), range(0, 0, 1, 3));
    // An end line past the text is clamped to the end of the last line, here (1,3).
    EXPECT_EQ(line_range("one\ntwo\n", 0, 9), range(0, 0, 1, 3));
}

struct RangeCase {
    const char* name;
    std::string text;
    std::uint64_t start;
    std::uint64_t end;
    const char* message;
    Range expected;
};

class DiagnosticRange : public ::testing::TestWithParam<RangeCase> {};

// The table's cases show the rules. The fragment found that comes last in the message wins, and it
// is searched from the first line of the span. Matching is literal text, so "." does not match
// "X", and a match may sit inside a word. With no match the whole span is used, clamped to the
// text. A reversed span is returned as it is.
TEST_P(DiagnosticRange, PlacesTheLastFoundFragment) {
    const auto& c = GetParam();
    EXPECT_EQ(diagnostic_range(c.text, c.start, c.end, c.message), c.expected);
}

// The two fragments come in the order 'r1' then 'core'. In "last_fragment_first", "core" starts
// after "  r1: " (6 units), 😀 (2) and a space, which gives 9..13.
const char* const kResolve = "relationship 'r1' subject 'core' does not resolve to an element";

INSTANTIATE_TEST_SUITE_P(
    Lsp, DiagnosticRange,
    ::testing::Values(RangeCase{"last_fragment_first", "core\nx\n  r1: \xF0\x9F\x98\x80 core\nr1\nend\n", 3, 5,
                                kResolve, range(2, 9, 2, 13)},
                      RangeCase{"earlier_fragment", "core\nx\n  id: r1\nr1\nend\n", 3, 5, kResolve, range(2, 6, 2, 8)},
                      RangeCase{"no_fragment_found", "core\nx\nab\ncd\nlast line\n", 3, 5, kResolve, range(2, 0, 4, 9)},
                      RangeCase{"plain_text_match", "aXb\nid: a.b\n", 1, 2, "see 'a.b'", range(1, 4, 1, 7)},
                      RangeCase{"inside_a_word", "type OrderLine\n", 1, 1, "'Order'", range(0, 5, 0, 10)},
                      RangeCase{"span_from_line_zero", "x\ny\n", 0, 2, "'y'", range(1, 0, 1, 1)},
                      RangeCase{"span_beyond_the_end", "x\ny\n", 2, 40, "'q'", range(1, 0, 1, 1)},
                      RangeCase{"end_before_start", "a\nb\nc\n", 3, 1, "'a'", range(2, 0, 0, 1)},
                      RangeCase{"span_past_the_last_line", "a\nb\n", 5, 6, "'b'", range(1, 0, 1, 1)},
                      RangeCase{"empty_text", "", 3, 5, "'b'", range(0, 0, 0, 0)}),
    vf::testing::CaseName{});

// The id "2cart" fails in the front end. Every diagnostic carries the source "vellumforge" and
// none has a VFG-RUS code, so the preflight warnings are not added on top of front-end errors.
TEST(LspAnalysis, ReportsFrontEndErrorsWithoutPreflight) {
    const auto diagnostics = vf::lsp::analyze_source("Title\n\n1 Part\n\n  module:\n    id: 2cart\n");
    ASSERT_FALSE(diagnostics.empty());
    for (const auto& d : diagnostics) {
        EXPECT_EQ(d.source, "vellumforge");
        EXPECT_FALSE(d.code.starts_with("VFG-RUS")) << d.code;
    }
}

// The only diagnostic is the preflight warning, with severity 2 (Warning in LSP). It lands on the
// first place the quoted id appears, which is in the title line: "Status of " is 10 units and
// "shop.Status" is 11 long, which gives 10..21.
TEST(LspAnalysis, PlacesThePreflightWarningOnTheFirstOccurrenceOfTheId) {
    const std::string text =
        "Status of shop.Status\n\n1 Types\n\n  vfg:\n    language: vfg\n    version: 0.2.0\n    root: shop\n\n"
        "  system:\n    id: shop\n\n  type:\n    id: shop.Status\n    kind: enum\n    underlying: u8\n"
        "    variants: [a]\n\n  relationship:\n    predicate: contains\n    subject: shop\n    object: shop.Status\n";
    const auto diagnostics = vf::lsp::analyze_source(text);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].code, "VFG-RUS006");
    EXPECT_EQ(diagnostics[0].severity, 2);
    EXPECT_EQ(diagnostics[0].range, range(0, 10, 0, 21));
    EXPECT_EQ(diagnostics[0].message,
              "enum 'shop.Status' uses an underlying type that the current Rust projector does not project");
}

TEST(LspNotifications, PublishCarriesTheVersionAndClearHasNone) {
    // A missing version is still sent, as an explicit null "version" member. A clear has no
    // version member and sends an empty diagnostics array.
    const auto published = vf::lsp::publish_diagnostics("file:///x", std::nullopt, "");
    EXPECT_TRUE(published["params"].contains("version"));
    EXPECT_TRUE(published["params"]["version"].is_null());
    const auto cleared = vf::lsp::clear_diagnostics("file:///x");
    EXPECT_EQ(
        cleared.dump(),
        R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file:///x","diagnostics":[]}})");
}

}  // namespace
