/*
 * Tests the YAML writer: a JSON value written alone or under one mapping key. Output must be in
 * block style with member order kept, strings quoted whenever they would read back as another
 * kind, multi-line strings in literal style, and floats written so they stay floats. RoundTrips
 * reads the written text with the YAML parser, turns it back into JSON with yaml_to_json, and
 * requires it to equal the input. The last test writes 10,000 nested arrays and checks only that
 * writing succeeds.
 */
#include "support/yaml_write.hpp"

#include <gtest/gtest.h>

#include "extraction/yaml_json.hpp"
#include "support/yaml.hpp"

namespace vf::yaml {
namespace {

Json parse_json(const char* text) { return Json::parse(text); }

// A sequence under a key is written at the key's own indentation ("b:" and then "- 1"). Empty
// containers are written in flow form as [] and {}, and a JSON null becomes the word null.
TEST(YamlWrite, BlockStyleKeepsMemberOrder) {
    const Json value =
        parse_json(R"({"zeta": 1, "alpha": {"b": [1, "two", null], "a": true}, "empty": [], "none": {}})");
    auto text = write_single_entry_mapping("module", value);
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(*text,
              "module:\n"
              "  zeta: 1\n"
              "  alpha:\n"
              "    b:\n"
              "    - 1\n"
              "    - two\n"
              "    - null\n"
              "    a: true\n"
              "  empty: []\n"
              "  none: {}\n");
}

// Each quoted entry would otherwise resolve as a bool, integer, float or null, for example "0x1F"
// as u:31. "yes" and "plain" already read back as strings, so they stay plain.
TEST(YamlWrite, StringsThatReadAsAnotherKindAreQuoted) {
    const Json value = parse_json(R"(["true", "123", "null", "", "~", "1.5", "0x1F", "yes", "plain", "-.inf"])");
    auto text = write_json_as_yaml(value);
    ASSERT_TRUE(text);
    EXPECT_EQ(
        *text,
        "- \"true\"\n- \"123\"\n- \"null\"\n- \"\"\n- \"~\"\n- \"1.5\"\n- \"0x1F\"\n- yes\n- plain\n- \"-.inf\"\n");
}

// The string's single trailing newline matches the one final newline that a "|" block keeps with
// default chomping.
TEST(YamlWrite, MultiLineStringsAreLiteral) {
    auto text = write_single_entry_mapping("description", Json("first line\nsecond line\n"));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "description: |\n  first line\n  second line\n");
}

// 3.0 keeps its ".0" and 1e300 its exponent, so both read back as floats rather than integers. 7
// stays an integer.
TEST(YamlWrite, FloatsKeepTheirKind) {
    auto text = write_json_as_yaml(parse_json(R"([3.0, 1e300, -0.5, 7])"));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "- 3.0\n- 1e300\n- -0.5\n- 7\n");
}

// Whatever is written reads back to the same value.
TEST(YamlWrite, RoundTrips) {
    // The cases cover strings holding YAML indicators, leading or trailing spaces, a tab, a
    // control character, and leading or trailing newlines. They also cover keys that would read as
    // a bool or an integer, deep nesting, and the extreme 64-bit integers.
    const char* cases[] = {
        R"({"a": "b: c", "k": "# not a comment", "t": " leading space", "u": "trailing ", "x": "- dash"})",
        R"({"q": "it's \"quoted\"", "n": "ünïcödé ✓", "c": "tab\there", "m": "line\n  indented\nlast"})",
        R"({"true": "key that reads as bool", "1": "numeric key", "deep": [[[{"x": [1, [2, [3]]]}]]]})",
        R"({"s": "ends with newlines\n\n", "e": "\n", "lead": "\nstarts with newline", "ctl": "bell\u0007"})",
        R"([-1, 18446744073709551615, -9223372036854775808, 0.1, 1e-7, false, null])",
    };
    for (const char* json_text : cases) {
        const Json value = parse_json(json_text);
        auto text = write_json_as_yaml(value);
        ASSERT_TRUE(text) << json_text;
        auto read = parse(*text);
        ASSERT_TRUE(read) << *text << "\n" << read.error().message();
        auto back = extraction::yaml_to_json(*read);
        ASSERT_TRUE(back) << *text;
        EXPECT_EQ(*back, value) << *text;
    }
}

// There is no read-back: 10,000 levels is far past the parser's nesting limit of 128. Only a
// successful, non-empty write is required.
TEST(YamlWrite, DeepNestingCostsNoStack) {
    Json value = Json::array();
    Json* inner = &value;
    for (int i = 0; i < 10000; ++i) {
        inner->push_back(Json::array());
        inner = &inner->back();
    }
    auto text = write_json_as_yaml(value);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->empty());
}

}  // namespace
}  // namespace vf::yaml
