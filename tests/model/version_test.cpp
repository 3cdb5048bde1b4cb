/*
 * Table-driven checks of CanonicalVersion::parse, its normalized() text and
 * valid_semver_identifiers. Each parse row states whether the text should read and, if it does,
 * every field expected back. The normalized cases reuse parse and compare only the rebuilt text.
 * The identifier cases run the same shape rules with the leading-zero rule for all-digit
 * identifiers switched on and off.
 */
#include "model/version.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vf::model {
namespace {

// Rows that should not read fill only text and reads; the other fields keep their defaults and are
// never compared, because the loop skips those rows.
struct VersionCase {
    const char* text;
    bool reads;
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::optional<std::string> prerelease = std::nullopt;
    std::optional<std::string> build = std::nullopt;
    // The trimmed input text. " v1.2.3 " expects "v1.2.3", so surrounding whitespace (the
    // ideographic space U+3000 too) is dropped while the v prefix stays.
    std::string original = "";
};

TEST(CanonicalVersion, Parse) {
    // Boundaries the rows pin: 18446744073709551615, the largest uint64, reads and one more does
    // not. Leading zeros fail in core numbers and in the all-digit prerelease "01", yet "0a", "0"
    // and build "007" pass. At most one lowercase v may lead.
    const VersionCase cases[] = {
        {"1.2.3", true, 1, 2, 3, {}, {}, "1.2.3"},
        {" v1.2.3 ", true, 1, 2, 3, {}, {}, "v1.2.3"},
        {"\t1.2.3\u3000", true, 1, 2, 3, {}, {}, "1.2.3"},
        {"1", true, 1, 0, 0, {}, {}, "1"},
        {"1.2", true, 1, 2, 0, {}, {}, "1.2"},
        {"v2", true, 2, 0, 0, {}, {}, "v2"},
        {"0.0.0", true, 0, 0, 0, {}, {}, "0.0.0"},
        {"10.20.30", true, 10, 20, 30, {}, {}, "10.20.30"},
        {"1.2.3-alpha.1", true, 1, 2, 3, "alpha.1", {}, "1.2.3-alpha.1"},
        {"1.2.3-rc-2", true, 1, 2, 3, "rc-2", {}, "1.2.3-rc-2"},
        {"1.2.3-0a", true, 1, 2, 3, "0a", {}, "1.2.3-0a"},
        {"1.2.3-0", true, 1, 2, 3, "0", {}, "1.2.3-0"},
        {"1.2.3+build.007", true, 1, 2, 3, {}, "build.007", "1.2.3+build.007"},
        {"1.2.3-rc.1+exp.sha", true, 1, 2, 3, "rc.1", "exp.sha", "1.2.3-rc.1+exp.sha"},
        {"1-beta+001", true, 1, 0, 0, "beta", "001", "1-beta+001"},
        {"18446744073709551615.0.0", true, 18446744073709551615ULL, 0, 0, {}, {}, "18446744073709551615.0.0"},
        {"1.2.3.4", false},
        {"1.", false},
        {".1", false},
        {"1..2", false},
        {"", false},
        {"   ", false},
        {"v", false},
        {"01.2.3", false},
        {"1.02.3", false},
        {"1.2.03", false},
        {"1.2.3-01", false},
        {"1.2.3-", false},
        {"1.2.3-a..b", false},
        {"1.2.3-.a", false},
        {"1.2.3-a_b", false},
        {"1.2.3+", false},
        {"1.2.3+a+b", false},
        {"1.2.3+a..b", false},
        {"1.2.3+é", false},
        {"V1.2.3", false},
        {"vv1.2.3", false},
        {"18446744073709551616.0.0", false},
        {"1.2.x", false},
        {"+1.2.3", false},
        {"-1.2.3", false},
        {"1.2 .3", false},
    };
    for (const auto& c : cases) {
        const auto version = CanonicalVersion::parse(c.text);
        // ASSERT ends the test at the first row whose success differs, so the field checks below
        // only run on a value that exists. The quotes make whitespace in the text visible.
        ASSERT_EQ(version.has_value(), c.reads) << "'" << c.text << "'";
        if (!version) continue;
        EXPECT_EQ(version->major, c.major) << c.text;
        EXPECT_EQ(version->minor, c.minor) << c.text;
        EXPECT_EQ(version->patch, c.patch) << c.text;
        EXPECT_EQ(version->prerelease, c.prerelease) << c.text;
        EXPECT_EQ(version->build, c.build) << c.text;
        EXPECT_EQ(version->original, c.original) << c.text;
    }
}

// normalized fills a missing minor and patch with zeros and drops the v and the padding, but keeps
// prerelease and build: "0.1-pre" gives "0.1.0-pre" and " 3.4.5+x " gives "3.4.5+x".
TEST(CanonicalVersion, Normalized) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.3-rc.1+b5", "1.2.3-rc.1+b5"}, {"v2", "2.0.0"},          {"v1.2", "1.2.0"},
        {" 3.4.5+x ", "3.4.5+x"},           {"0.1-pre", "0.1.0-pre"},
    };
    for (const auto& [text, normalized] : cases) {
        const auto version = CanonicalVersion::parse(text);
        ASSERT_TRUE(version) << text;
        EXPECT_EQ(version->normalized(), normalized) << text;
    }
}

// "007" flips with numeric_rule. Empty text, empty dot-separated parts, spaces and '+' fail either
// way, while "--" passes because hyphens count as identifier characters.
TEST(ValidSemverIdentifiers, NumericRuleAndShapes) {
    struct Case {
        const char* text;
        bool numeric_rule;
        bool valid;
    };
    const Case cases[] = {
        {"alpha", true, true}, {"alpha.1", true, true}, {"0", true, true},       {"007", true, false},
        {"007", false, true},  {"0a", true, true},      {"a-b.c-d", true, true}, {"", true, false},
        {"", false, false},    {".a", false, false},    {"a.", false, false},    {"a..b", false, false},
        {"a b", false, false}, {"a+b", false, false},   {"--", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_semver_identifiers(c.text, c.numeric_rule), c.valid)
            << "'" << c.text << "' numeric_rule=" << c.numeric_rule;
    }
}

}  // namespace
}  // namespace vf::model
