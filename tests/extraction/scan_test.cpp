/*
 * Tests the scanner that splits sources into narrative and declaration regions, together with the
 * line predicates it relies on. scan_mixed_source, for_each_mixed_region and
 * for_each_standalone_region are checked against expected narrative, region text and 1-based
 * spans. In mixed sources, region lines are blanked in the narrative and CRLF becomes LF, so the
 * narrative keeps one line per source line. Region text loses two spaces of indentation, and
 * regions open only after a numbered heading.
 */
#include "extraction/scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/case_name.hpp"

namespace vf::extraction {
namespace {

struct ExpectedRegion {
    std::string text;
    std::uint64_t start_line;
    std::uint64_t end_line;
};

struct ScanCase {
    const char* name;
    std::string source;
    std::string narrative;
    std::vector<ExpectedRegion> regions;
};

class ScanMixedSource : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanMixedSource, SplitsNarrativeAndRegions) {
    const ScanCase& c = GetParam();
    // The narrative, each region's text and each region's line span are all compared.
    const MixedSourceScan scan = scan_mixed_source(c.source);
    EXPECT_EQ(scan.narrative, c.narrative);
    ASSERT_EQ(scan.regions.size(), c.regions.size());
    for (std::size_t i = 0; i < c.regions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scan.regions[i].text, c.regions[i].text);
        EXPECT_EQ(scan.regions[i].start_line, c.regions[i].start_line);
        EXPECT_EQ(scan.regions[i].end_line, c.regions[i].end_line);
    }
}

const ScanCase kScanCases[] = {
    {"Empty", "", "", {}},
    {"NoHeadingIsAllNarrative", "Title\r\n  system:\r\n    id: a\r\n", "Title\n  system:\n    id: a\n", {}},
    {"HeaderAboveGateStaysNarrative",
     "Title\n  system:\n    id: a\n1 Scope\n",
     "Title\n  system:\n    id: a\n1 Scope\n",
     {}},
    {"WorkedExample",
     "T\n\n\n\n\n\n2 Design\n  system:\n    id: core\n\n    name: Core\nText",
     "T\n\n\n\n\n\n2 Design\n\n\n\n\nText",
     {{"system:\n  id: core\n\n  name: Core", 8, 11}}},
    {"HeaderAsLastLine", "1 A\n  module:", "1 A\n", {{"module:", 2, 2}}},
    {"HeaderAsLastLineWithLineEnd", "1 A\n  module:\n", "1 A\n\n", {{"module:", 2, 2}}},
    {"ThreeSpaceLineEndsRegion", "1 A\n  module:\n   x\n", "1 A\n\n   x\n", {{"module:", 2, 2}}},
    {"TwoEmptyLinesInsideBody",
     "1 A\n  type:\n    id: t\n\n\n    name: T\nafter\n",
     "1 A\n\n\n\n\n\nafter\n",
     {{"type:\n  id: t\n\n\n  name: T", 2, 6}}},
    {"EmptyLineThenHeaderStartsNextRegion",
     "1 A\n  type:\n    id: t\n\n  module:\n    id: m\n",
     "1 A\n\n\n\n\n\n",
     {{"type:\n  id: t", 2, 3}, {"module:\n  id: m", 5, 6}}},
    {"TrailingEmptyLinesStayNarrative", "1 A\n  type:\n    id: t\n\n\n", "1 A\n\n\n\n\n", {{"type:\n  id: t", 2, 3}}},
    {"FourSpaceLineBecomesTwoSpaces", "1 A\n  type:\n    \n", "1 A\n\n\n", {{"type:\n  ", 2, 3}}},
    {"AdjacentRegions",
     "1 A\n  type:\n    id: t\n  module:\n    id: m",
     "1 A\n\n\n\n",
     {{"type:\n  id: t", 2, 3}, {"module:\n  id: m", 4, 5}}},
    {"CrlfScansLikeLf",
     "1 A\r\n  type:\r\n    id: t\r\n\r\n    name: T\r\ntext\r\n",
     "1 A\n\n\n\n\ntext\n",
     {{"type:\n  id: t\n\n  name: T", 2, 5}}},
    {"LoneCarriageReturnStaysInLine", "1 A\r  type:\n  x:\r\n", "1 A\r  type:\n\n", {{"x:", 2, 2}}},
    {"TabIndentedLineEndsRegion", "1 A\n  type:\n\tid: t\n", "1 A\n\n\tid: t\n", {{"type:", 2, 2}}},
    {"NotHeaders",
     "1 A\n  system: x\n  system: \n   system:\n  my-kind:\n  9lives:\n  :\n",
     "1 A\n  system: x\n  system: \n   system:\n  my-kind:\n  9lives:\n  :\n",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScanMixedSource, ::testing::ValuesIn(kScanCases), vf::testing::CaseName{});

TEST(ForEachMixedRegion, VisitsTheScannedRegionsAndStopsAtAFailure) {
    const std::string source = "1 A\n  type:\n    id: t\n\n  module:\n    id: m\nText\n";
    const MixedSourceScan scan = scan_mixed_source(source);
    std::string narrative;
    std::vector<std::string> seen;
    // The callback receives the same regions scan_mixed_source finds, and the narrative is written
    // through the pointer when one is given.
    auto status = for_each_mixed_region(source, &narrative, [&](const SemanticRegion& region) {
        seen.push_back(region.text + "@" + std::to_string(region.start_line) + "-" + std::to_string(region.end_line));
        return Status{};
    });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(narrative, scan.narrative);
    EXPECT_EQ(seen, (std::vector<std::string>{"type:\n  id: t@2-3", "module:\n  id: m@5-6"}));

    seen.clear();
    // A null narrative pointer is accepted. The first failing callback stops the walk, and its
    // error is returned as is.
    status = for_each_mixed_region(source, nullptr, [&](const SemanticRegion& region) {
        seen.push_back(region.text);
        return Status(Error("stop"));
    });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "stop");
    EXPECT_EQ(seen.size(), 1u);
}

TEST(ForEachStandaloneRegion, KeepsIndentationAndReportsTheFirstStrayLine) {
    std::vector<std::string> seen;
    auto visit = [&](const SemanticRegion& region) {
        seen.push_back(region.text + "@" + std::to_string(region.start_line) + "-" + std::to_string(region.end_line));
        return Status{};
    };
    // Standalone regions keep their indentation, such as "    y: 2", and the one-space line ends
    // region a.
    EXPECT_TRUE(for_each_standalone_region("a:\n  x: 1\n\n    y: 2\n \nb:\n", visit).ok());
    EXPECT_EQ(seen, (std::vector<std::string>{"a:\n  x: 1\n\n    y: 2@1-4", "b:@6-6"}));
    seen.clear();
    const auto status = for_each_standalone_region("a:\nb: 1\nc:\n", visit);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "expected VFG declaration header at line 2");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:@1-1"}));
}

TEST(IsDeclarationHeader, FollowsTheHeaderRules) {
    // A header is the given indent exactly, then an ASCII name of letters, digits or underscores
    // not starting with a digit, then a colon ending the line. A space or value after the colon, a
    // hyphen, or a non-ASCII letter rejects it.
    EXPECT_TRUE(is_declaration_header("  system:", "  "));
    EXPECT_TRUE(is_declaration_header("  _x9:", "  "));
    EXPECT_TRUE(is_declaration_header("vfg:", ""));
    EXPECT_FALSE(is_declaration_header("  system: ", "  "));
    EXPECT_FALSE(is_declaration_header("  system: core", "  "));
    EXPECT_FALSE(is_declaration_header("   system:", "  "));
    EXPECT_FALSE(is_declaration_header("  my-kind:", "  "));
    EXPECT_FALSE(is_declaration_header("  9lives:", "  "));
    EXPECT_FALSE(is_declaration_header("  :", "  "));
    EXPECT_FALSE(is_declaration_header("  ", "  "));
    EXPECT_FALSE(is_declaration_header(" system:", "  "));
    EXPECT_FALSE(is_declaration_header("  sys tem:", "  "));
    EXPECT_FALSE(is_declaration_header("  système:", "  "));
}

TEST(IsNumberedHeading, FollowsTheGateRules) {
    // A heading starts with digit groups joined by single dots, optionally followed by trailing
    // dots, and then a space. So "1." with no space, "1..2 x", a leading space or no-break space,
    // and a tab before the space all fail.
    for (const char* yes : {"1 Scope", "2. Design", "3.1 Parts", "4.2. Notes", "10... Tail", "7 "}) {
        EXPECT_TRUE(is_numbered_heading(yes)) << yes;
    }
    for (const char* no :
         {"Scope", "1.", ". 1 x", "1..2 x", "A.1 x", "1.b x", " 1 x", "\u00a01 x", "", ".. x", "1\t x"}) {
        EXPECT_FALSE(is_numbered_heading(no)) << no;
    }
}

TEST(SplitSourceLines, HandlesLineEndings) {
    // A line ends at LF or CRLF, with the ending removed, while a lone CR stays in the line. A
    // final line end adds no empty line, so "\n" is one empty line and "" is none.
    EXPECT_TRUE(split_source_lines("").empty());
    EXPECT_EQ(split_source_lines("a\n"), (std::vector<std::string_view>{"a"}));
    EXPECT_EQ(split_source_lines("a\r\n\nb"), (std::vector<std::string_view>{"a", "", "b"}));
    EXPECT_EQ(split_source_lines("a\r"), (std::vector<std::string_view>{"a\r"}));
    EXPECT_EQ(split_source_lines("\n"), (std::vector<std::string_view>{""}));
}

}  // namespace
}  // namespace vf::extraction
