#include "support/regex.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace vf {
namespace {

constexpr std::array<Regex::Subject, 2> kSubjects = {Regex::Subject::check, Regex::Subject::known_valid};

TEST(Regex, MatchesAndCapturesGroups) {
    auto regex = Regex::compile(R"(^(\d+(?:\.\d+)*\.?)\s+(.+)$)");
    ASSERT_TRUE(regex.ok());
    EXPECT_EQ(regex->group_count(), 2u);
    // A subject known to be valid UTF-8 matches exactly as a checked one.
    for (const auto kind : kSubjects) {
        std::array<std::string_view, 4> groups;
        ASSERT_TRUE(regex->match("3.1. Parts", groups, kind));
        EXPECT_EQ(groups[0], "3.1. Parts");
        EXPECT_EQ(groups[1], "3.1.");
        EXPECT_EQ(groups[2], "Parts");
        EXPECT_EQ(groups[3], "");  // the pattern has no third group
        EXPECT_FALSE(regex->matches("Parts", kind));
        EXPECT_FALSE(regex->matches("", kind));
        EXPECT_FALSE(regex->matches(std::string_view(), kind));
        // Unicode digits and white space.
        EXPECT_TRUE(regex->matches("\xD9\xA3\xE2\x80\x83Title", kind));  // ARABIC-INDIC THREE, EM SPACE
    }
    EXPECT_FALSE(regex->matches("1 \xFF"));  // not UTF-8
}

TEST(Regex, CompileErrorsNameThePattern) {
    auto regex = Regex::compile("a(b");
    ASSERT_FALSE(regex.ok());
    EXPECT_EQ(regex.error().message(), "invalid regular expression 'a(b': missing closing parenthesis at offset 3");
}

// A group repeated thousands of times outgrows the JIT's stack; the match still
// comes out as it should.
TEST(Regex, LongRepetitionsStillMatch) {
    auto regex = Regex::compile(R"(^(\d+(?:\.\d+)*\.?)\s+(.+)$)");
    ASSERT_TRUE(regex.ok());
    std::string number = "1";
    for (int i = 1; i < 5000; ++i) number += ".1";
    const std::string heading = number + " Deep";
    for (const auto kind : kSubjects) {
        std::array<std::string_view, 3> groups;
        ASSERT_TRUE(regex->match(heading, groups, kind));
        EXPECT_EQ(groups[1], number);
        EXPECT_EQ(groups[2], "Deep");
        EXPECT_FALSE(regex->matches(number + "x Deep", kind));
    }
}

}  // namespace
}  // namespace vf
