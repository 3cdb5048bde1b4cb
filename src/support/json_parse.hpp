#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

// End positions of the values of one parsed tree, keyed by the value's address.
// The table stays valid as long as the tree is neither moved nor changed.
class JsonPositions {
public:
    std::optional<JsonPosition> end_of(const Json& value) const;
    std::size_t size() const { return ends_.size(); }

    void clear() { ends_.clear(); }
    void reserve(std::size_t count) { ends_.reserve(count); }
    void set_end(const Json& value, JsonPosition position) { ends_[&value] = position; }

private:
    std::unordered_map<const Json*, JsonPosition> ends_;
};

struct JsonParseOptions {
    // Containers may nest this deep; one more fails with "recursion limit exceeded".
    std::size_t max_depth = 128;
};

// Parses one JSON value (optionally surrounded by spaces, tabs, line feeds and
// carriage returns) in linear time. Objects keep member order; a repeated key
// keeps the later value at the first key's position. Numbers without fraction
// and exponent are integers (u64 when not negative, i64 when negative, a float
// beyond those ranges); every other number is a float. Errors read like
// "expected `,` or `}` at line 3 column 7".
Result<Json> parse_json(std::string_view text, const JsonParseOptions& options = {});

// The same into `out`. With `positions`, the table receives the end position of
// every value of the tree, `out` included; keep `out` in place while the table
// is in use.
Status parse_json(std::string_view text, Json& out, JsonPositions* positions,
                  const JsonParseOptions& options = {});

}  // namespace vf
