#include "support/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vf::utf8 {
namespace {

TEST(Utf8, Validity) {
    EXPECT_TRUE(is_valid(""));
    EXPECT_TRUE(is_valid("ascii"));
    EXPECT_TRUE(is_valid("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    EXPECT_FALSE(is_valid("\xC3"));              // truncated
    EXPECT_FALSE(is_valid("\xC0\xAF"));          // overlong
    EXPECT_FALSE(is_valid("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(is_valid("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(is_valid("\xFF"));
}

// ASCII runs are skipped several bytes at a time: a bad or good sequence is
// still seen at every offset and next to every run length.
TEST(Utf8, ValidityAtEveryOffset) {
    for (std::size_t before = 0; before < 20; ++before) {
        for (std::size_t after = 0; after < 20; ++after) {
            const std::string a(before, 'a'), b(after, 'b');
            EXPECT_FALSE(is_valid(a + "\xFF" + b)) << before << " " << after;
            EXPECT_FALSE(is_valid(a + "\xE2\x82" + b)) << before << " " << after;
            EXPECT_TRUE(is_valid(a + "\xE2\x82\xAC" + b)) << before << " " << after;
        }
    }
}

TEST(Utf8, CountsCodePoints) {
    EXPECT_EQ(count_code_points(""), 0u);
    EXPECT_EQ(count_code_points("abc"), 3u);
    EXPECT_EQ(count_code_points("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 3u);
}

TEST(Utf8, TrimsWhiteSpaceProperty) {
    EXPECT_EQ(trim("  a b \t\n"), "a b");
    EXPECT_EQ(trim("\xC2\xA0x\xE3\x80\x80"), "x");      // U+00A0 and U+3000
    EXPECT_EQ(trim("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // U+200B is not White_Space
    EXPECT_EQ(trim("   "), "");
    EXPECT_TRUE(is_blank("\xE2\x80\xA8 \xC2\x85"));
    EXPECT_EQ(trim_start("  a "), "a ");
    EXPECT_EQ(trim_end("  a "), "  a");
}

TEST(Utf8, DecodeAndAppendRoundTrip) {
    for (char32_t cp : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) {
        std::string text;
        append(text, cp);
        std::size_t pos = 0;
        EXPECT_EQ(decode(text, pos), cp);
        EXPECT_EQ(pos, text.size());
    }
}

}  // namespace
}  // namespace vf::utf8
