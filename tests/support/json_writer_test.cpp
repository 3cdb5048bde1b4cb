/*
 * Tests JSON output: when format_float switches between plain decimal and exponent form, string
 * escaping, pretty and compact layout, the streaming JsonWriter, and JsonPieces, which passes
 * writer output to a sink in pieces. write_records produces the same record list through a plain
 * writer and through JsonPieces, so the joined pieces can be compared with the unsplit text. The
 * sink-failure test checks that output stops once the sink reports an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "support/json_pieces.hpp"

namespace vf {
namespace {

// Exponents from -5 to 15 print as plain decimals with at least one fractional digit (1e15, 1e-5).
// Outside that range the shortest digits are followed by e and the exponent, with no plus sign or
// padding (1e16 → "1e16"). The sign of -0.0 is kept, and non-finite values become null.
TEST(FormatFloat, LaysOutByDecimalExponent) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {3.0, "3.0"},
        {-2.5, "-2.5"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {1e-5, "0.00001"},
        {1.25e-5, "0.0000125"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {1e300, "1e300"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {123.456, "123.456"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_float(c.value), c.text) << c.text;
}

TEST(JsonString, EscapesOnlyQuotesBackslashAndControls) {
    struct Case {
        std::string input;
        const char* json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {std::string("nul\0!", 5), R"("nul\u0000!")"},
        {"caf\xC3\xA9 / \x7f", "\"caf\xC3\xA9 / \x7f\""},
    };
    for (const auto& c : cases) {
        std::string out;
        append_json_string(out, c.input);
        EXPECT_EQ(out, c.json);
    }
}

TEST(JsonWriter, PrettyLayout) {
    Json value = Json::object();
    value["empty_object"] = Json::object();
    value["empty_array"] = Json::array();
    value["list"] = Json::array({1, "two", nullptr, true});
    value["nested"] = Json::object({{"b", 2}, {"a", 1}});
    // Indents are two spaces, keys take ": ", empty containers stay on one line, and members keep
    // insertion order ("b" before "a").
    EXPECT_EQ(to_pretty_json(value),
              "{\n"
              "  \"empty_object\": {},\n"
              "  \"empty_array\": [],\n"
              "  \"list\": [\n"
              "    1,\n"
              "    \"two\",\n"
              "    null,\n"
              "    true\n"
              "  ],\n"
              "  \"nested\": {\n"
              "    \"b\": 2,\n"
              "    \"a\": 1\n"
              "  }\n"
              "}");
    EXPECT_EQ(to_pretty_json(Json::array()), "[]");
    EXPECT_EQ(to_pretty_json(Json("x")), "\"x\"");
}

TEST(JsonWriter, IntegerLimitsAndFloats) {
    Json value = Json::array();
    value.push_back(std::numeric_limits<std::uint64_t>::max());
    value.push_back(std::numeric_limits<std::int64_t>::min());
    value.push_back(std::int64_t{-1});
    value.push_back(0.1);
    value.push_back(4.0);
    // Both 64-bit extremes are written exactly, and an integral double keeps ".0".
    EXPECT_EQ(to_pretty_json(value), "[\n  18446744073709551615,\n  -9223372036854775808,\n  -1,\n  0.1,\n  4.0\n]");
}

TEST(JsonWriter, DeepNestingNeedsNoRecursion) {
    Json root = Json::array();
    Json* cursor = &root;
    for (int i = 0; i < 2000; ++i) {
        cursor->push_back(Json::array());
        // The cursor is taken after the push, and the array it points into gets no further
        // elements, so it stays valid. The root ends 2001 levels deep.
        cursor = &cursor->back();
    }
    const std::string text = to_pretty_json(root);
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.back(), ']');
    // nlohmann's destructor of a deep value is iterative as well.
}

TEST(JsonWriter, StreamingMembers) {
    std::string out;
    JsonWriter w(out);
    // Each call returns the writer for chaining; member writes a key and its value in one call.
    w.begin_object().member("type", "x").key("items").begin_array().unsigned_integer(1).end_array().end_object();
    EXPECT_EQ(out, "{\n  \"type\": \"x\",\n  \"items\": [\n    1\n  ]\n}");
}

}  // namespace
// Writes [{"n": [0, 1]}, ...] with the outer list a record container.
void write_records(JsonWriter& w, int count) {
    // The outer array is marked as the record container; JsonPieces may cut only before its
    // elements.
    w.begin_record_array();
    for (int i = 0; i < count; ++i) {
        w.begin_object();
        w.key("n").begin_array().integer(i).integer(i + 1).end_array();
        w.end_object();
    }
    w.end_array();
}

TEST(JsonPieces, CutsOnlyBeforeRecordsAndKeepsTheText) {
    std::string whole;
    JsonWriter plain(whole);
    write_records(plain, 20);
    // Piece size 1 forces a cut before every record, while 1 << 20 leaves all the text for finish.
    for (const std::size_t piece_size : {std::size_t{1}, std::size_t{50}, std::size_t{1} << 20}) {
        std::vector<std::string> pieces;
        JsonPieces out(
            [&pieces](std::string_view piece) {
                pieces.emplace_back(piece);
                return Status{};
            },
            piece_size);
        write_records(out.writer(), 20);
        ASSERT_TRUE(out.finish().ok());
        std::string joined;
        for (const auto& piece : pieces) joined += piece;
        EXPECT_EQ(joined, whole);
        // The first piece ends before the first record, every other one just
        // before a record or at the end.
        EXPECT_LE(pieces.size(), 21u);
        // The second piece begins with the first record, which has no comma before it, hence the
        // exception for i == 0.
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_TRUE(pieces[i + 1].starts_with(",\n  {") || i == 0);
    }
}

TEST(JsonPieces, SinkFailureDropsTheRest) {
    int calls = 0;
    JsonPieces out(
        [&calls](std::string_view) {
            ++calls;
            // With piece size 1 the second delivery fails; calls staying at 2 shows no later piece
            // reaches the sink.
            return calls == 2 ? Status(Error("disk full")) : Status{};
        },
        1);
    // Writer calls return no status, so the failure shows only at finish.
    write_records(out.writer(), 50);
    const Status finished = out.finish();
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error().message(), "disk full");
    EXPECT_EQ(calls, 2);
}

}  // namespace vf

TEST(JsonWriter, CompactLayout) {
    const auto value = vf::Json::parse(R"({"a": [1, {"b": null}, []], "c": {}, "d": "x y"})");
    // Compact output drops all white space between tokens but keeps spaces inside strings, along
    // with the parsed member order.
    EXPECT_EQ(vf::to_compact_json(value), R"({"a":[1,{"b":null},[]],"c":{},"d":"x y"})");
}
