/*
 * Reads JSON text step by step, so a caller can walk arrays and objects without building the whole
 * tree. open enters a container, next takes each comma until the closing bracket, member_key and
 * colon take a member's key and separator, and end checks that only whitespace remains. All of
 * them share the cursor pos_ into text_, so calls must follow the grammar: open, then for each
 * object member member_key, colon, a value, then next. Errors carry the parser's syntax messages
 * with a line and column.
 */
#include "support/json_stream.hpp"

namespace vf {

JsonStreamReader::JsonStreamReader(std::string_view text, const JsonParseOptions& options)
    : text_(text), max_depth_(options.max_depth), parser_(text, options) {}

// `end` is one past the last character concerned, and the message gets " at line N column M" from
// it.
Error JsonStreamReader::error_after(std::string message, std::size_t end) const {
    return Error(with_position(std::move(message), position_at(text_, end)));
}

Error JsonStreamReader::error_here(std::string message) const {
    // Counts the current character as read: at offset 4 the end is 5. At end of text it points at
    // the end.
    return error_after(std::move(message), pos_ < text_.size() ? pos_ + 1 : text_.size());
}

Status JsonStreamReader::invalid_type(std::size_t depth, std::string_view expected) {
    // Parses the whole value into scratch_ so the error can describe it, for example as string
    // "x", and be placed after it.
    if (Status s = value(depth, scratch_); !s.ok()) return s;
    json_read::Reader r;
    return error_after_value(r.invalid_type(scratch_, expected).message());
}

Status JsonStreamReader::end() {
    skip_space();
    if (pos_ != text_.size()) return error_here(std::string(json_syntax::kTrailingCharacters));
    return {};
}

Status JsonStreamReader::open(char bracket, std::size_t depth, bool& more) {
    skip_space();
    // Checked before the bracket is taken, so depth counts the containers already open. The caller
    // must be standing on the bracket.
    if (depth >= max_depth_) return error_here(std::string(json_syntax::kRecursionLimit));
    const bool is_array = bracket == '[';
    ++pos_;
    skip_space();
    if (pos_ == text_.size()) {
        return error_here(std::string(is_array ? json_syntax::kEofList : json_syntax::kEofObject));
    }
    // An empty container is closed here, and more stays false.
    more = text_[pos_] != (is_array ? ']' : '}');
    if (!more) ++pos_;
    return {};
}

Status JsonStreamReader::next(char close, bool& more) {
    const bool is_array = close == ']';
    skip_space();
    if (pos_ == text_.size()) {
        return error_here(std::string(is_array ? json_syntax::kEofList : json_syntax::kEofObject));
    }
    if (text_[pos_] == close) {
        ++pos_;
        more = false;
        return {};
    }
    if (text_[pos_] != ',') {
        return error_here(
            std::string(is_array ? json_syntax::kExpectedListCommaOrEnd : json_syntax::kExpectedObjectCommaOrEnd));
    }
    ++pos_;
    skip_space();
    if (pos_ == text_.size()) return error_here(std::string(json_syntax::kEofValue));
    // A comma just before the close, as in [1,], is rejected.
    if (text_[pos_] == close) return error_here(std::string(json_syntax::kTrailingComma));
    more = true;
    return {};
}

Status JsonStreamReader::member_key(std::size_t depth, std::string& out) {
    skip_space();
    if (pos_ == text_.size()) return error_here(std::string(json_syntax::kEofObject));
    if (text_[pos_] != '"') return error_here(std::string(json_syntax::kKeyMustBeString));
    if (Status s = value(depth, key_); !s.ok()) return s;
    out = std::move(key_.get_ref<std::string&>());
    return {};
}

Status JsonStreamReader::colon() {
    skip_space();
    if (pos_ == text_.size()) return error_here(std::string(json_syntax::kEofObject));
    if (text_[pos_] != ':') return error_here(std::string(json_syntax::kExpectedColon));
    ++pos_;
    return {};
}

}  // namespace vf
