/*
 * Checks that JsonStreamReader, which walks containers member by member and skips deeper values
 * whole, reports the same error text, line and column as parse_json. walk_text drives the reader
 * with a recursive lambda that walks arrays and objects down to a chosen level, skips everything
 * below it, and then calls end to reject leftover text. parse_text returns the whole-document
 * parser's message. The tests compare the two on fixed cases, on every prefix and every one-byte
 * deletion of a sample document, and under a depth limit. The last test checks that errors raised
 * while reading a value point just past that value.
 */
#include "support/json_stream.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/json_parse.hpp"

namespace vf {
namespace {

// Walks a text the way the document readers do: the containers of the first
// `walked_levels` levels member by member and item by item, every deeper value
// taken whole. Returns the error text, or "" when the text reads.
std::string walk_text(std::string_view text, const JsonParseOptions& options = {}, std::size_t walked_levels = 2) {
    JsonStreamReader in(text, options);
    // The walk of one container level, then the next; depth is bounded by walked_levels.
    auto walk = [&](auto& self, std::size_t depth) -> Status {
        if (depth < walked_levels && in.peek('[')) {
            return in.walk_array(depth, [&](std::size_t d) { return self(self, d); });
        }
        if (depth < walked_levels && in.peek('{')) {
            return in.walk_object(depth, [&](const std::string&, std::size_t d) { return self(self, d); });
        }
        // Scalars and containers below walked_levels go to skip, which still enforces the depth
        // limit, as the depth test with walked_levels 0 shows.
        return in.skip(depth);
    };
    Status walked = walk(walk, 0);
    // end runs only after a successful walk. It reports leftover text, so "[1] x" fails at column
    // 5.
    if (walked.ok()) walked = in.end();
    // An empty string means the text read, so comparing with "" checks success.
    return walked.ok() ? std::string() : walked.error().message();
}

std::string parse_text(std::string_view text, const JsonParseOptions& options = {}) {
    auto parsed = parse_json(text, options);
    return parsed ? std::string() : parsed.error().message();
}

struct SyntaxCase {
    std::string_view text;
    std::string_view error;
};

TEST(JsonStreamReader, SyntaxErrorsAreTheParsersAtTheSamePlace) {
    const std::vector<SyntaxCase> cases = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n", "EOF while parsing a value at line 2 column 0"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[\n  ", "EOF while parsing a list at line 2 column 2"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[[1,2],\n [3 4]]", "expected `,` or `]` at line 2 column 5"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
        {"{\"a\":{\"b\":[1,}}}", "expected value at line 1 column 14"},
        {"[1,}", "expected value at line 1 column 4"},
        {"{\"a\\q\":1}", "invalid escape at line 1 column 5"},
        {"[tru]", "expected ident at line 1 column 5"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"{}\n\n}", "trailing characters at line 3 column 1"},
        {"[01]", "invalid number at line 1 column 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(walk_text(c.text), c.error);
        EXPECT_EQ(parse_text(c.text), c.error);
    }
}

TEST(JsonStreamReader, EveryCutAndEveryDroppedByteFailsAsTheParserFails) {
    // The document mixes nested objects and arrays, an escape, an exponent, literals and empty
    // containers, so the cuts land in many different parser states.
    const std::string document =
        "{\n  \"type\": \"doc\",\n  \"items\": [\n    {\"kind\": \"a\", \"list\": [1, -2.5e3, true, null]},\n"
        "    [\"x\\n\", {\"deep\": [[{}]]}],\n    {}\n  ],\n  \"rest\": []\n}\n";
    // The whole text must read; otherwise the loop would only compare failures.
    ASSERT_EQ(walk_text(document), "");
    for (std::size_t cut = 0; cut < document.size(); ++cut) {
        const std::string prefix = document.substr(0, cut);
        EXPECT_EQ(walk_text(prefix), parse_text(prefix)) << "cut at " << cut;
        // Dropping a byte of white space can leave valid JSON; both readers must then return "".
        const std::string dropped = document.substr(0, cut) + document.substr(cut + 1);
        EXPECT_EQ(walk_text(dropped), parse_text(dropped)) << "byte " << cut << " dropped";
    }
}

TEST(JsonStreamReader, NestingDepthLimitHoldsForWalkedAndWholeValues) {
    JsonParseOptions options;
    // With a limit of 3, three nested containers read and the fourth fails at its opening bracket.
    // "[[[[1]]]]" fails at column 4, and in the last case the "[3]" bracket is byte 15.
    options.max_depth = 3;
    const std::vector<SyntaxCase> cases = {
        {"[[[1]]]", ""},
        {"{\"a\":{\"b\":[1]}}", ""},
        {"[[[[1]]]]", "recursion limit exceeded at line 1 column 4"},
        {"[1, [2, {\"a\": [3]}]]", "recursion limit exceeded at line 1 column 15"},
    };
    for (const auto& c : cases) {
        // Moving the boundary between walked and skipped levels must not change the error.
        for (std::size_t walked_levels : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(std::string(c.text) + " walked " + std::to_string(walked_levels));
            EXPECT_EQ(walk_text(c.text, options, walked_levels), c.error);
        }
        EXPECT_EQ(parse_text(c.text, options), c.error);
    }
    // Far past the limit: an error, never a deep descent.
    const std::string deep(200000, '[');
    // With default options the error falls on the 129th bracket, so the default limit admits 128
    // nested containers.
    EXPECT_EQ(walk_text(deep), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonStreamReader, ReadingErrorsArePlacedAtTheValuesEnd) {
    const std::string text = "{\"n\": 7, \"s\":\n  \"x\", \"k\": 1}";
    JsonStreamReader in(text);
    std::vector<std::string> errors;
    std::uint64_t n = 0;
    const Status walked = in.walk_object(
        0,
        [&](const std::string& key) {
            return key == "k" ? Status(in.error_after_value("duplicate field `k`")) : Status{};
        },
        [&](const std::string&, std::size_t depth) { return in.read<json_read::read_u64>(depth, n); });
    ASSERT_FALSE(walked.ok());
    EXPECT_EQ(walked.error().message(), "invalid type: string \"x\", expected u64 at line 2 column 5");
    EXPECT_EQ(n, 7u);

    JsonStreamReader list("[1, {\"k\": 2}]");
    const Status read = list.walk_array(0, [&](std::size_t depth) -> Status {
        if (list.peek('{')) {
            return list.walk_object(
                depth,
                [&](const std::string& key) { return Status(list.error_after_value("duplicate field `" + key + "`")); },
                [&](const std::string&, std::size_t d) { return list.skip(d); });
        }
        return list.skip(depth);
    });
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(), "duplicate field `k` at line 1 column 8");

    JsonStreamReader scalar("  \"text\"  ");
    // invalid_type consumes the string and reports at its closing quote, byte 8 after two spaces.
    // That is why end afterwards finds only white space.
    const Status typed = scalar.invalid_type(0, "struct Record");
    ASSERT_FALSE(typed.ok());
    EXPECT_EQ(typed.error().message(), "invalid type: string \"text\", expected struct Record at line 1 column 8");
    EXPECT_TRUE(scalar.end().ok());
}

}  // namespace
}  // namespace vf
