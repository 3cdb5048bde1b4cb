#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_parse.hpp"
#include "support/json_read.hpp"

namespace vf {

// Reads one JSON text piece by piece, for readers that take a large document
// member by member and item by item instead of holding its whole tree. The
// reader walks the containers it is told to (walk_object, walk_array) and takes
// every other value whole (value, read). The walk keeps parse_json's rules:
// every syntax error it meets is the one parse_json gives for the whole text
// at the same place ("expected `,` or `]` at line 3 column 7", "EOF while
// parsing a list", "trailing comma", "recursion limit exceeded", ...).
//
// A value "inside `depth` containers" lies in that many open arrays or objects
// of the text; it may nest max_depth - depth deep. Nothing here recurses: a
// caller nests walks only as deep as the records it reads.
class JsonStreamReader {
public:
    explicit JsonStreamReader(std::string_view text, const JsonParseOptions& options = {});

    std::string_view text() const { return text_; }

    // The offset of the next byte to read; rewind goes back to an offset read before.
    std::size_t offset() const { return pos_; }
    void rewind(std::size_t offset) { pos_ = offset; }

    // Skips spaces, tabs, line feeds and carriage returns.
    void skip_space() {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    }
    // Whether `c` comes next after white space.
    bool peek(char c) {
        skip_space();
        return pos_ < text_.size() && text_[pos_] == c;
    }

    // One whole value inside `depth` containers, parsed as parse_json parses it there.
    Status value(std::size_t depth, Json& out) { return parser_.parse(pos_, depth, out); }

    // The next value read by the value reader Read; its error is placed at the
    // end of the value.
    template <auto Read>
    Status read(std::size_t depth, json_read::read_value_t<Read>& out) {
        if (Status s = value(depth, scratch_); !s.ok()) return s;
        json_read::Reader r;
        if (Status s = Read(r, scratch_, out); !s.ok()) return error_after_value(s.error().message());
        return {};
    }

    // Takes the next value, which is not what was expected:
    // "invalid type: <found>, expected <expected>" at its end.
    Status invalid_type(std::size_t depth, std::string_view expected);

    // Only white space follows ("trailing characters" otherwise).
    Status end();

    // Walks the array that comes next (the caller saw its '['), which lies
    // inside `depth` containers: `item(std::size_t item_depth) -> Status` reads
    // each item, which must consume exactly one value.
    template <class Item>
    Status walk_array(std::size_t depth, Item&& item) {
        bool more = false;
        if (Status s = open('[', depth, more); !s.ok()) return s;
        while (more) {
            if (Status s = item(depth + 1); !s.ok()) return s;
            if (Status s = next(']', more); !s.ok()) return s;
        }
        return {};
    }

    // Walks the object that comes next (the caller saw its '{'), which lies
    // inside `depth` containers. For each member,
    //     on_key(const std::string& key) -> Status
    // is called just after its key (an error placed with error_after_value then
    // lands at the key's end), and after the colon
    //     on_value(const std::string& key, std::size_t value_depth) -> Status
    // reads or skips the member's value, which must consume exactly one value.
    template <class OnKey, class OnValue>
    Status walk_object(std::size_t depth, OnKey&& on_key, OnValue&& on_value) {
        bool more = false;
        if (Status s = open('{', depth, more); !s.ok()) return s;
        std::string key;
        while (more) {
            if (Status s = member_key(depth + 1, key); !s.ok()) return s;
            if (Status s = on_key(std::as_const(key)); !s.ok()) return s;
            if (Status s = colon(); !s.ok()) return s;
            if (Status s = on_value(std::as_const(key), depth + 1); !s.ok()) return s;
            if (Status s = next('}', more); !s.ok()) return s;
        }
        return {};
    }

    // The same with nothing to do at a key.
    template <class OnValue>
    Status walk_object(std::size_t depth, OnValue&& on_value) {
        return walk_object(
            depth, [](const std::string&) { return Status{}; }, std::forward<OnValue>(on_value));
    }

    // Checks the next value inside `depth` containers and drops it.
    Status skip(std::size_t depth) { return value(depth, scratch_); }

    // Space for one value at a time (what `skip` and `read` parse into).
    Json& scratch() { return scratch_; }

    // Errors, each ending with " at line N column M".
    // `message` placed just after the first `end` bytes of the text.
    Error error_after(std::string message, std::size_t end) const;
    // `message` about the byte at the offset (not yet read), or the end of the text.
    Error error_here(std::string message) const;
    // `message` about the value that just ended.
    Error error_after_value(std::string message) const { return error_after(std::move(message), pos_); }

private:
    static bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    // Takes the opening bracket of a container inside `depth` containers;
    // `more` tells whether an item follows (the empty container is taken whole).
    Status open(char bracket, std::size_t depth, bool& more);
    // After an item of a container closed by `close`: takes the comma (`more`)
    // or the closing bracket.
    Status next(char close, bool& more);
    // A member's key, inside `depth` containers.
    Status member_key(std::size_t depth, std::string& out);
    Status colon();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t max_depth_;
    JsonValueParser parser_;
    Json key_;
    Json scratch_;
};

}  // namespace vf
