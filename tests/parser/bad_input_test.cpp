// Hostile sizes and shapes: each gives a result or one clear message.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "parser/parser.hpp"

namespace vf::parser {
namespace {

const std::string kCover = "Title\n\n  Author: Ann\n  Version: v2024.01.05\n\n";  // lines 1 to 5

TEST(BadInput, HundredThousandLines) {
    std::string text = kCover;
    int sections = 0;
    // Each pass appends 10 lines for line = 6, 16, ..., 99996, giving 10000 sections, each one
    // top-level child.
    for (int line = 6; line <= 100000; line += 10) {
        text += std::to_string(++sections) + " Section\n\nParagraph line\nand more\n\n- a\n  - b\n\n1) x\n\n";
    }
    const auto result = parse_text(text);
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result->children.size(), static_cast<std::size_t>(sections));
}

TEST(BadInput, LineOfTenThousandAndOneCodePoints) {
    std::string line;
    for (int i = 0; i < 10001; ++i) line += "\xE2\x82\xAC";  // €
    const auto result = parse_text(kCover + "1 A\n\n" + line + "\n");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Line 8: Maximum line length is 10_000 characters.");
}

TEST(BadInput, HeadingNumberWithThreeHundredPieces) {
    std::string number = "1";
    // 300 pieces exceed the nesting limit, while TwoHundredFiftyFivePiecesAreAccepted shows that
    // 255 pass.
    for (int i = 1; i < 300; ++i) number += ".1";
    const auto result = parse_text(kCover + number + " Deep\n\n");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Line 6: Section nesting too deep.");
}

// A heading number long enough to use up the regex JIT's stack is still a
// heading (it once read as a paragraph, and the parse succeeded).
TEST(BadInput, HeadingNumberWithTwoThousandPieces) {
    std::ifstream in(std::string(VF_FIXTURES_DIR) + "/parser/heading_of_2000_pieces.vfg", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fixture must really be long, over 4000 bytes, for the heading to test the deep-number
    // case.
    ASSERT_GT(text.size(), 4000u);
    const auto result = parse_text(text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Line 6: Section nesting too deep.");
}

TEST(BadInput, TwoHundredFiftyFivePiecesAreAccepted) {
    std::string text = kCover;
    std::string number = "1";
    for (int level = 1; level <= 255; ++level) {
        text += number + " Level\n\n";
        number += ".1";
    }
    const auto result = parse_text(text);
    ASSERT_TRUE(result.ok()) << result.error().message();
    // The last top-level child is the deepest section, whose level equals its piece count of 255.
    EXPECT_EQ(result->children.back().as<narrative::SectionNode>().level, 255);
}

TEST(BadInput, NumbersBeyondSixtyFourBits) {
    const std::string huge = "340282366920938463463374607431768211456";
    // The oversized number appears as a heading number, as a later piece of a heading number, and
    // as an ordered-list marker. Each gives the same overflow message.
    for (const std::string& body : {huge + " Big\n\n", "1 A\n\n1." + huge + " Big\n\n", "1 A\n\n" + huge + ") x\n"}) {
        const auto result = parse_text(kCover + body);
        ASSERT_FALSE(result.ok()) << body;
        EXPECT_EQ(result.error().message(), "number too large to fit in target type");
    }
}

TEST(BadInput, ListNestingThousandDeep) {
    std::string text = kCover + "1 A\n\n";
    for (int depth = 0; depth < 1000; ++depth) text += std::string(2 * depth, ' ') + "- item\n";
    const auto result = parse_text(text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(),
              "Line 11: Nested bullet list maximum depth is 3 levels (0..2 indentation levels).");
}

TEST(BadInput, InvalidUtf8IsRejectedBeforeAnyRule) {
    // The file reader rejects such text too; a direct caller gets the same message.
    const std::string bad = "\xFF\xFE";
    // Invalid bytes in the body and in the title line both give the same UTF-8 message before any
    // layout rule applies.
    for (const std::string& text : {kCover + "1 A\n\n" + bad + "\n\n- " + bad + "\n", "\tTitle " + bad + " \n"}) {
        const auto parsed = parse_text(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().message(), "stream did not contain valid UTF-8");
    }
}

}  // namespace
}  // namespace vf::parser
