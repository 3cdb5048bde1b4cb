/*
 * Checks parse_json against fixed tables of inputs: which numeric kind each number text becomes,
 * how string escapes decode to UTF-8, member order under repeated keys, the exact wording and
 * line/column of every error, the nesting limit, and the optional JsonPositions table filled
 * alongside the tree. parse_ok and parse_error wrap the one-argument overload and report an
 * unexpected outcome as a non-fatal expectation, returning null or an empty message so table loops
 * still run every case. The position tests use the overload that writes into a caller's Json and
 * JsonPositions, then look values up with references into that same tree.
 */
#include "support/json_parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vf {
namespace {

// The message is fetched only when the result failed, and a failed parse yields a null Json so the
// caller's later comparisons fail on their own instead of stopping the loop.
Json parse_ok(std::string_view text) {
    auto result = parse_json(text);
    EXPECT_TRUE(result.ok()) << text << ": " << (result.ok() ? "" : result.error().message());
    return result.ok() ? std::move(result).value() : Json();
}

// An unexpected success gives an empty string, which then fails the caller's comparison against
// the expected message.
std::string parse_error(std::string_view text) {
    auto result = parse_json(text);
    EXPECT_FALSE(result.ok()) << text;
    return result.ok() ? std::string() : result.error().message();
}

// The table fixes the kind rule: text without fraction or exponent is unsigned when non-negative
// (so "-0" is unsigned zero), signed when negative, and a float once it leaves the 64-bit range
// either way; any fraction or exponent gives a float even for whole values. An exponent too small
// gives 0.0, while one too large is an error in the error table.
TEST(JsonParse, IntegersAndFloatsKeepTheirKind) {
    struct Case {
        const char* text;
        Json::value_t type;
        Json expected;
    };
    // For example 18446744073709551616 is one more than the largest uint64_t and
    // -9223372036854775809 one less than the smallest int64_t, so both fall over to double.
    const Case cases[] = {
        {"0", Json::value_t::number_unsigned, Json(std::uint64_t{0})},
        {"-0", Json::value_t::number_unsigned, Json(std::uint64_t{0})},
        {"3", Json::value_t::number_unsigned, Json(std::uint64_t{3})},
        {"-3", Json::value_t::number_integer, Json(std::int64_t{-3})},
        {"18446744073709551615", Json::value_t::number_unsigned, Json(std::numeric_limits<std::uint64_t>::max())},
        {"18446744073709551616", Json::value_t::number_float, Json(18446744073709551616.0)},
        {"-9223372036854775808", Json::value_t::number_integer, Json(std::numeric_limits<std::int64_t>::min())},
        {"-9223372036854775809", Json::value_t::number_float, Json(-9223372036854775809.0)},
        {"123456789012345678901234567890", Json::value_t::number_float, Json(1.2345678901234568e29)},
        {"3.0", Json::value_t::number_float, Json(3.0)},
        {"-0.0", Json::value_t::number_float, Json(-0.0)},
        {"1e2", Json::value_t::number_float, Json(100.0)},
        {"1E+2", Json::value_t::number_float, Json(100.0)},
        {"25e-2", Json::value_t::number_float, Json(0.25)},
        {"0.1", Json::value_t::number_float, Json(0.1)},
        {"1.7976931348623157e308", Json::value_t::number_float, Json(1.7976931348623157e308)},
        {"5e-324", Json::value_t::number_float, Json(5e-324)},
        {"1e-400", Json::value_t::number_float, Json(0.0)},
    };
    for (const auto& c : cases) {
        const Json value = parse_ok(c.text);
        EXPECT_EQ(value.type(), c.type) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of the parsed negative zero is checked
    // on its own.
    EXPECT_TRUE(std::signbit(parse_ok("-0.0").get<double>()));
}

TEST(JsonParse, StringsDecodeEscapesAndKeepUtf8) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("caf\u00e9 \u00E9")", "caf\xC3\xA9 \xC3\xA9"},
        {R"("\u20ac")", "\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
        {R"("a\u0000b")", std::string("a\0b", 3)},
        {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_ok(c.text), Json(c.expected)) << c.text;
}

TEST(JsonParse, ValuesAndWhitespace) {
    // All four JSON whitespace characters appear before, between and after tokens; the compact
    // dump shows none survive and that empty containers come back as written.
    const Json value = parse_ok(" \t\r\n{\"a\": [true, false, null, {}, []], \"b\": {\"c\": \"d\"}}\n ");
    EXPECT_EQ(value.dump(), R"({"a":[true,false,null,{},[]],"b":{"c":"d"}})");
}

TEST(JsonParse, ObjectsKeepMemberOrderAndRepeatedKeysKeepTheLaterValueInPlace) {
    EXPECT_EQ(parse_ok(R"({"z": 1, "a": 2, "m": 3})").dump(), R"({"z":1,"a":2,"m":3})");
    // The repeated "a" takes the later value but stays in the first slot, ahead of "b".
    EXPECT_EQ(parse_ok(R"({"a": 1, "b": 2, "a": {"x": [3]}})").dump(), R"({"a":{"x":[3]},"b":2})");

    // Large objects find repeats through a hash table instead of a scan.
    std::string text = "{";
    // 1000 distinct keys, then repeats of a middle, the last and the first key; the size stays
    // 1000 and each repeat updates its key where it first appeared.
    for (int i = 0; i < 1000; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    text += R"("k5": "five", "k999": "last", "k0": null})";
    const Json value = parse_ok(text);
    ASSERT_EQ(value.size(), 1000u);
    auto it = value.begin();
    EXPECT_EQ(it.key(), "k0");
    EXPECT_TRUE(it.value().is_null());
    std::advance(it, 5);
    EXPECT_EQ(it.key(), "k5");
    EXPECT_EQ(it.value(), "five");
    EXPECT_EQ(std::prev(value.end()).key(), "k999");
    EXPECT_EQ(std::prev(value.end()).value(), "last");
    EXPECT_EQ(value.at("k500"), 500);
}

// With keep_repeated_keys a repeat is appended as a further member instead of replacing the
// earlier one: the small object ends with 3 members and the 40-key object with 41, the repeat last
// with its own value.
TEST(JsonParse, RepeatedKeysCanBeKeptAsFurtherMembers) {
    JsonParseOptions options;
    options.keep_repeated_keys = true;
    // Small objects and objects past the linear-scan size alike.
    std::string large = "{";
    for (int i = 0; i < 40; ++i) large += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    large += "\"k3\": 99}";
    for (const std::string& text : {std::string(R"({"a": 1, "b": 2, "a": 3})"), large}) {
        auto value = parse_json(text, options);
        ASSERT_TRUE(value.ok()) << value.error().message();
        // object_t iterates as key/value pairs in document order, which is what lets back() be the
        // appended repeat.
        const auto& members = value->get_ref<const Json::object_t&>();
        std::vector<std::string> keys;
        for (const auto& [key, member] : members) keys.push_back(key);
        EXPECT_EQ(keys.size(), text == large ? 41u : 3u);
        EXPECT_EQ(keys.back(), text == large ? "k3" : "a");
        EXPECT_EQ(members.back().second, text == large ? Json(99) : Json(3));
    }
}

// Iterating all 100000 members checks that order and values survive; ASSERT_EQ stops at the first
// mismatch instead of reporting thousands.
TEST(JsonParse, IdIndexOfManyMembersKeepsEveryMemberInOrder) {
    std::string text = "{";
    for (int i = 0; i < 100000; ++i) {
        if (i > 0) text += ",\n";
        text += "\"element-" + std::to_string(i) + "\": " + std::to_string(i);
    }
    text += "}";
    const Json value = parse_ok(text);
    ASSERT_EQ(value.size(), 100000u);
    std::size_t i = 0;
    for (auto it = value.begin(); it != value.end(); ++it, ++i) {
        ASSERT_EQ(it.key(), "element-" + std::to_string(i));
        ASSERT_EQ(it.value(), i);
    }
}

TEST(JsonParse, ErrorsNameTheProblemAndItsPlace) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"x", "expected value at line 1 column 1"},
        {"+1", "expected value at line 1 column 1"},
        {".5", "expected value at line 1 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1x]", "expected `,` or `]` at line 1 column 3"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
        {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {R"({"a":1,2:3})", "key must be a string at line 1 column 8"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {R"({"a":})", "expected value at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\uZZZZ")", "invalid escape at line 1 column 7"},
        {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
        {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {R"("\ud800x")", "unexpected end of hex escape at line 1 column 8"},
        {R"("\ud800\x")", "unexpected end of hex escape at line 1 column 9"},
        {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xC3\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"01", "invalid number at line 1 column 2"},
        {"-01", "invalid number at line 1 column 3"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"{\n  \"a\": [1,\n    2,,\n  ]\n}", "expected value at line 3 column 7"},
        {"[\r\n1,\r\n]", "trailing comma at line 3 column 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(JsonParse, NestingDepthIsLimitedWithoutRecursion) {
    // Depth 128 is accepted for arrays and for objects; one more level fails at the bracket that
    // opens it.
    const std::string deepest = std::string(128, '[') + std::string(128, ']');
    EXPECT_TRUE(parse_json(deepest).ok());
    const std::string object_chain = [] {
        std::string text;
        for (int i = 0; i < 128; ++i) text += "{\"a\":";
        text += "1";
        text += std::string(128, '}');
        return text;
    }();
    EXPECT_TRUE(parse_json(object_chain).ok());

    EXPECT_EQ(parse_error(std::string(129, '[') + std::string(129, ']')),
              "recursion limit exceeded at line 1 column 129");
    // Wrapping the object chain in "[" makes 129 levels; the 128th "{" sits at column 1 + 5 × 127
    // + 1 = 637, since each "{\"a\":" is five characters.
    EXPECT_EQ(parse_error("[" + object_chain + "]"), "recursion limit exceeded at line 1 column 637");
    // A very deep text fails at the limit instead of exhausting the stack.
    EXPECT_EQ(parse_error(std::string(1000000, '[')), "recursion limit exceeded at line 1 column 129");

    // max_depth lowers the limit: with 2, "[[1]]" passes and "[[[1]]]" fails at its third "[",
    // column 3.
    JsonParseOptions options;
    options.max_depth = 2;
    EXPECT_TRUE(parse_json("[[1]]", options).ok());
    auto result = parse_json("[[[1]]]", options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "recursion limit exceeded at line 1 column 3");
}

TEST(JsonParse, PositionsGiveTheEndOfEveryValue) {
    const std::string text =
        "{\n"
        "  \"a\": [1, \"x\"],\n"
        "  \"b\": {\"c\": null, \"d\": -12.5e1}\n"
        "}";
    Json value;
    JsonPositions positions;
    ASSERT_TRUE(parse_json(text, value, &positions).ok());
    // The {0, 0} fallback turns a missing entry into a plain mismatch in the failure output.
    auto end = [&](const Json& v) { return positions.end_of(v).value_or(JsonPosition{0, 0}); };
    EXPECT_EQ(end(value), (JsonPosition{4, 1}));
    EXPECT_EQ(end(value["a"]), (JsonPosition{2, 15}));
    EXPECT_EQ(end(value["a"][0]), (JsonPosition{2, 9}));
    EXPECT_EQ(end(value["a"][1]), (JsonPosition{2, 14}));
    EXPECT_EQ(end(value["b"]), (JsonPosition{3, 32}));
    EXPECT_EQ(end(value["b"]["c"]), (JsonPosition{3, 17}));
    EXPECT_EQ(end(value["b"]["d"]), (JsonPosition{3, 31}));
    // Json(1) equals value["a"][0] yet has no position, so lookups go by the parsed value itself
    // rather than by equal contents; an empty table knows nothing.
    EXPECT_FALSE(positions.end_of(Json(1)).has_value());
    EXPECT_FALSE(JsonPositions().end_of(value).has_value());
}

TEST(JsonParse, PositionsFollowARepeatedKeyToItsLaterValue) {
    Json value;
    JsonPositions positions;
    ASSERT_TRUE(parse_json(R"({"a": [1], "b": 2, "a": [2, 3]})", value, &positions).ok());
    // The kept value and its children carry the positions of the later text: "[2, 3]" ends at
    // column 30 and its 3 at column 29.
    EXPECT_EQ(positions.end_of(value["a"]), (JsonPosition{1, 30}));
    EXPECT_EQ(positions.end_of(value["a"][1]), (JsonPosition{1, 29}));
    EXPECT_EQ(positions.end_of(value["b"]), (JsonPosition{1, 17}));
}

TEST(JsonParse, WithPositionFormatsTheSuffix) {
    EXPECT_EQ(with_position("trailing characters", {2, 7}), "trailing characters at line 2 column 7");
    EXPECT_EQ(position_at("ab\ncd", 5), (JsonPosition{2, 2}));
    EXPECT_EQ(position_at("ab\ncd", 3), (JsonPosition{2, 0}));
    EXPECT_EQ(position_at("", 0), (JsonPosition{1, 0}));
}

TEST(JsonParse, PositionsOfNestedAndEscapedValues) {
    // Keys with escapes, strings holding brackets and quotes, and deep nesting.
    const std::string text = "{\"k\\u0065y\": [\"]}\\\"\", {\"x\": [[], {\"y\": \"{\"}]}],\n \"z\": 10}";
    Json value;
    JsonPositions positions;
    ASSERT_TRUE(parse_json(text, value, &positions).ok()) << text;
    EXPECT_EQ(positions.end_of(value["key"][0]), (JsonPosition{1, 20}));
    EXPECT_EQ(positions.end_of(value["key"][1]["x"][1]["y"]), (JsonPosition{1, 42}));
    EXPECT_EQ(positions.end_of(value["key"][1]["x"][0]), (JsonPosition{1, 31}));
    EXPECT_EQ(positions.end_of(value["key"]), (JsonPosition{1, 46}));
    EXPECT_EQ(positions.end_of(value["z"]), (JsonPosition{2, 8}));
    EXPECT_EQ(positions.end_of(value), (JsonPosition{2, 9}));
}

TEST(JsonParse, FailureLeavesNullAndNoPositions) {
    Json value = 5;
    JsonPositions positions;
    ASSERT_FALSE(parse_json("[1, 2", value, &positions).ok());
    // A failed parse resets the output to null even though it held 5, and records no position for
    // it.
    EXPECT_TRUE(value.is_null());
    EXPECT_FALSE(positions.end_of(value).has_value());
}

}  // namespace
}  // namespace vf
