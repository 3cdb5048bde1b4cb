#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"
#include "support/json.hpp"

namespace vf {

// A place in a JSON text: 1-based line, and the column counted in bytes from the
// start of that line. A value's end position names its last byte, so an error
// reported there reads "... at line N column M" with M the column of the closing
// brace, bracket, quote or last digit. Column 0 is the start of a line (an empty
// text ends at line 1 column 0).
struct JsonPosition {
    std::size_t line = 1;
    std::size_t column = 0;

    friend bool operator==(const JsonPosition&, const JsonPosition&) = default;
};

// " at line N column M" appended to `message`.
std::string with_position(std::string message, JsonPosition position);

// The position just after the first `offset` bytes of `text` (the column of the
// byte at offset - 1, or 0 at the start of a line).
JsonPosition position_at(std::string_view text, std::size_t offset);

// End positions of the values of a tree parsed from `text`. Nothing is recorded
// while parsing: a position is found when asked for, by locating the value in
// the tree and walking the text to it, in time linear in the size of both. Meant
// for placing an error, which happens once. The text and the tree must stay as
// they were parsed (the tree in place: values are known by their address).
class JsonPositions {
public:
    JsonPositions() = default;
    JsonPositions(std::string_view text, const Json& root) : text_(text), root_(&root) {}

    // The end position of `value`, a value of the tree (nullopt for any other).
    std::optional<JsonPosition> end_of(const Json& value) const;

private:
    std::string_view text_;
    const Json* root_ = nullptr;
};

// The syntax errors of JSON text, as the parser reports them.
namespace json_syntax {
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kUnexpectedEndOfHex = "unexpected end of hex escape";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
}  // namespace json_syntax

struct JsonParseOptions {
    // Containers may nest this deep; one more fails with "recursion limit exceeded".
    std::size_t max_depth = 128;
    // A repeated key adds a further member instead of replacing the earlier
    // value, so that a reader can report it ("duplicate field"). Positions of
    // the values of such objects are not looked up (JsonPositions finds a key's
    // last occurrence).
    bool keep_repeated_keys = false;
};

// Parses one JSON value (optionally surrounded by spaces, tabs, line feeds and
// carriage returns) in linear time. Objects keep member order; a repeated key
// keeps the later value at the first key's position. Numbers without fraction
// and exponent are integers (u64 when not negative, i64 when negative, a float
// beyond those ranges); every other number is a float. Errors read like
// "expected `,` or `}` at line 3 column 7".
Result<Json> parse_json(std::string_view text, const JsonParseOptions& options = {});

// The same into `out`. With `positions`, it is set to give the end positions of
// the values of `out`; keep `text` alive and `out` in place while it is in use.
Status parse_json(std::string_view text, Json& out, JsonPositions* positions, const JsonParseOptions& options = {});

// Parses single values of one text, one call per value, for readers that walk
// a large document piece by piece instead of holding its whole tree. Each call
// parses the value starting at `offset` (after white space) exactly as
// parse_json would parse it in its place, with the same errors and positions;
// the value lies inside `depth` containers of the text, so it may nest
// max_depth - depth deep. On success `offset` is just after the value; what
// follows is not looked at. The parser's working memory is kept between calls.
class JsonValueParser {
public:
    explicit JsonValueParser(std::string_view text, const JsonParseOptions& options = {});
    ~JsonValueParser();
    JsonValueParser(const JsonValueParser&) = delete;
    JsonValueParser& operator=(const JsonValueParser&) = delete;

    Status parse(std::size_t& offset, std::size_t depth, Json& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vf
