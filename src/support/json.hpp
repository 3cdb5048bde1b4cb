#pragma once

#include <concepts>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "support/json_arena.hpp"

namespace vf {

// JSON values whose objects keep their members in insertion order. Every
// part of a value (strings, arrays, objects and their member lists) comes
// from the heap, or from the JSON arena where a reading asks for it (see
// json_arena.hpp).
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t,
                                  double, JsonAllocator>;

// The one text of a floating-point number used everywhere a float becomes text:
// shortest round-trip digits; fixed notation when the decimal exponent k
// (10^(k-1) <= |v| < 10^k) satisfies -5 < k <= 16, with ".0" after a whole value;
// otherwise d.ddd e<exp>. NaN and infinities give "null".
std::string format_float(double value);

// Appends `text` as a JSON string literal (quotes included) to `out`.
void append_json_string(std::string& out, std::string_view text);

class TextPieces;

// Streaming writer of pretty JSON: two-space indentation, "key": value,
// {} and [] for empty containers, no line feed after the last bracket. A
// compact writer puts no white space between tokens ("key":value,...).
class JsonWriter {
public:
    explicit JsonWriter(std::string& out, bool compact = false) : out_(out), compact_(compact) {}
    // A writer whose text is gathered in `pieces` and handed to its sink piece
    // by piece: before each item of a record container (below), the writer
    // hands on the text written so far once it fills a piece, so pieces are cut
    // between records and a large document never needs its whole text in memory.
    explicit JsonWriter(TextPieces& pieces, bool compact = false);

    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    // Containers whose members or items are records: written as the plain
    // ones, and the places where a piecewise writer may cut its text.
    JsonWriter& begin_record_object();
    JsonWriter& begin_record_array();
    JsonWriter& key(std::string_view name);

    JsonWriter& null();
    JsonWriter& boolean(bool value);
    JsonWriter& integer(std::int64_t value);
    JsonWriter& unsigned_integer(std::uint64_t value);
    JsonWriter& floating(double value);
    JsonWriter& string(std::string_view value);
    // A whole stored value, members in stored order (iterative: depth costs no stack).
    JsonWriter& value(const Json& value);

    // Conveniences for `key(name).<kind>(value)`.
    JsonWriter& member(std::string_view name, std::string_view value) { return key(name).string(value); }
    JsonWriter& member(std::string_view name, const std::string& value) { return key(name).string(value); }
    JsonWriter& member(std::string_view name, const char* value) { return key(name).string(value); }
    template <class T>
    requires std::same_as<T, bool> JsonWriter& member(std::string_view name, T value) {
        return key(name).boolean(value);
    }
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) JsonWriter& member(std::string_view name, T value) {
        return key(name).unsigned_integer(value);
    }
    JsonWriter& member_json(std::string_view name, const Json& value) { return key(name).value(value); }

private:
    // Flags of an open container.
    static constexpr unsigned char kHasMembers = 1;
    static constexpr unsigned char kRecords = 2;

    void before_value();
    void open(char bracket, unsigned char records);
    void close(char bracket);

    std::string& out_;
    TextPieces* pieces_ = nullptr;
    std::vector<unsigned char> open_;  // the flags of each open container
    bool after_key_ = false;
    bool compact_ = false;
};

// The whole text that `write` writes into a pretty JsonWriter.
template <class Write>
std::string json_text(Write&& write) {
    std::string out;
    JsonWriter w(out);
    write(w);
    return out;
}

// A whole value as pretty JSON text.
std::string to_pretty_json(const Json& value);

// True for a present JSON string that is not empty after trimming white space.
bool is_non_blank_string(const Json* value);

// A whole value as compact JSON text: no white space between tokens.
std::string to_compact_json(const Json& value);

}  // namespace vf
