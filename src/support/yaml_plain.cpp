// Reading of texts written in the plain block form without libyaml: most
// declaration regions are nested block mappings and sequences of one-line
// scalars (plain, or quoted without escapes) with comments between or after
// them, which a line scanner reads several times faster than the full parser.
// Anything outside that form is left to read().

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/scratch_vector.hpp"
#include "support/utf8.hpp"
#include "support/yaml.hpp"

namespace vf::yaml {

namespace {

// Bounds that keep every check short; texts beyond them take read().
constexpr std::size_t kPlainMaxDepth = 64;
constexpr std::size_t kPlainMaxKeys = 32;  // per mapping: the repeat check is a scan
constexpr std::size_t kPlainMaxKeyBytes = 128;
// A text nested deeper than the scanner takes may still be within read()'s
// limit, so every text the scanner takes reads there without a depth error.
static_assert(kPlainMaxDepth < kMaxDepth);

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_letter(c) || is_digit(c); }

// The length of the key at the start of `s`: a letter or '_', then letters,
// digits, '_' and '-' (0 when `s` does not start with one).
std::size_t key_length(std::string_view s) {
    if (s.empty() || !(is_letter(s[0]) || s[0] == '_')) return 0;
    std::size_t n = 1;
    while (n < s.size() && (is_alnum(s[n]) || s[n] == '_' || s[n] == '-')) ++n;
    return n;
}

// The byte length of the character at `pos` when it is one that libyaml's
// reader accepts and its scanner treats as an ordinary character inside a
// scalar or comment: printable ASCII, or a well-formed non-ASCII character of
// the printable ranges other than the line breaks U+0085, U+2028 and U+2029
// and the byte order mark U+FEFF. 0 for any other.
std::size_t ordinary_length(std::string_view s, std::size_t pos) {
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) return c >= 0x20 && c <= 0x7E ? 1 : 0;
    const std::size_t n = utf8::sequence_length(s, pos);
    if (n == 0) return 0;
    std::size_t at = pos;
    const char32_t cp = utf8::decode(s, at);
    if (cp == 0x85 || cp < 0xA0 || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    if (cp == 0xFFFE || cp == 0xFFFF) return 0;
    return n;
}

// True when every character of `s` is ordinary (a tab too, when `tabs`) and
// none is `excluded`.
bool all_ordinary(std::string_view s, bool tabs, char excluded1 = '\0', char excluded2 = '\0') {
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\t' && tabs) {
            ++i;
            continue;
        }
        if (c == excluded1 || c == excluded2) return false;
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E) {
            ++i;
            continue;
        }
        const std::size_t n = ordinary_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// A comment from its '#' to the end of the line.
bool is_comment(std::string_view s) { return s.starts_with('#') && all_ordinary(s.substr(1), true); }

// What may follow a quoted scalar or a key's colon on its line: nothing,
// spaces, or spaces and a comment.
bool is_line_end(std::string_view s) {
    const std::size_t n = s.find_first_not_of(' ');
    if (n == std::string_view::npos) return true;
    return n > 0 && is_comment(s.substr(n));
}

// The scalar that `s` (the rest of a line after "key: " or "- ") starts
// with, when it is a one-line scalar followed only by what is_line_end()
// takes. Either a plain scalar that no indicator can start or end: a letter,
// digit or '_' first (or one of "-+." before a letter, digit or '.'), then
// ordinary characters other than ':' and '#', ending before a comment (" #")
// or at the end of the line, the spaces before either not being part of it.
// Or a single- or double-quoted scalar without escapes: no quote of its kind
// inside, no backslash in a double-quoted one.
struct ScalarText {
    std::string_view text;  // without quotes
    bool quoted = false;
};

bool one_line_scalar(std::string_view s, ScalarText& scalar) {
    if (s.empty()) return false;
    const char first = s[0];
    if (first == '\'' || first == '"') {
        const std::size_t close = s.find(first, 1);
        if (close == std::string_view::npos) return false;
        const std::string_view inner = s.substr(1, close - 1);
        if (!all_ordinary(inner, true, '\\', first) || !is_line_end(s.substr(close + 1))) return false;
        scalar = ScalarText{inner, true};
        return true;
    }
    if (first == '-' || first == '+' || first == '.') {
        if (s.size() < 2 || !(is_alnum(s[1]) || s[1] == '.')) return false;
    } else if (!is_alnum(first) && first != '_') {
        return false;
    }
    std::size_t end = s.size();
    for (std::size_t i = 1; i < s.size();) {
        const char c = s[i];
        if (static_cast<unsigned char>(c) - 0x20u < 0x5Fu) {
            if (c == ':') return false;
            if (c == '#') {
                if (s[i - 1] != ' ' || !is_comment(s.substr(i))) return false;
                end = i;
                break;
            }
            ++i;
            continue;
        }
        const std::size_t n = ordinary_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    while (s[end - 1] == ' ') --end;  // the first character is not a space
    scalar = ScalarText{s.substr(0, end), false};
    return true;
}

// A quoted scalar is a string, whatever its text.
Value::Data scalar_data(const ScalarText& scalar) {
    return scalar.quoted ? Value::Data(std::in_place_type<std::string>, scalar.text) : resolve_plain(scalar.text);
}

class PlainReader {
public:
    explicit PlainReader(NodeBuilder& builder) : builder_(builder) {}

    bool run(std::string_view text) {
        if (text.empty() || text.size() > kMaxLineBytes || key_length(text) == 0) return false;
        builder_.begin(true, {}, Mark{1, 1}, Place{0, false});
        open_.push_back(Open{0, true, 0});
        std::uint32_t number = 0;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            ++number;
            if (!line(text.substr(start, end - start), number)) return false;
            start = end + 1;
        }
        if (pending_) return false;  // a key without a value reads as null
        while (!open_.empty()) close();
        return true;
    }

private:
    struct Open {
        std::uint32_t column = 0;  // 0-based column of its keys or dashes
        bool mapping = false;
        std::size_t first_key = 0;  // mappings: start of their keys in keys_
    };

    bool line(std::string_view text, std::uint32_t number) {
        if (text.empty()) return true;
        std::size_t indent = 0;
        while (indent < text.size() && text[indent] == ' ') ++indent;
        if (indent == text.size()) return false;
        const auto column = static_cast<std::uint32_t>(indent);
        const std::string_view content = text.substr(indent);
        // A comment line, at any indentation, changes nothing.
        if (content[0] == '#') return is_comment(content);
        if (pending_) {
            // The block under "key:" opens here, deeper than its key.
            pending_ = false;
            if (column <= pending_column_ || open_.size() >= kPlainMaxDepth) return false;
            const bool mapping = !content.starts_with('-');
            builder_.begin(mapping, {}, Mark{number, column + 1}, Place{open_.size(), false});
            open_.push_back(Open{column, mapping, keys_.size()});
        } else {
            while (open_.back().column > column) close();
            if (open_.back().column != column) return false;  // a continued scalar, or no block here
        }
        if (open_.back().mapping) return entry(content, column, number);
        // An item of a sequence: "- value" or "- key: ..." opening a mapping.
        if (content.size() < 3 || content[0] != '-' || content[1] != ' ') return false;
        const std::string_view item = content.substr(2);
        const std::uint32_t item_column = column + 2;
        const std::size_t k = key_length(item);
        if (k > 0 && k < item.size() && item[k] == ':') {
            if (open_.size() >= kPlainMaxDepth) return false;
            builder_.begin(true, {}, Mark{number, item_column + 1}, Place{open_.size(), false});
            open_.push_back(Open{item_column, true, keys_.size()});
            return entry(item, item_column, number);
        }
        ScalarText scalar;
        if (!one_line_scalar(item, scalar)) return false;
        builder_.scalar(scalar_data(scalar), {}, Mark{number, item_column + 1}, Place{open_.size(), false});
        return true;
    }

    // "key:" (its block follows) or "key: value" in the innermost mapping.
    bool entry(std::string_view content, std::uint32_t column, std::uint32_t number) {
        const std::size_t k = key_length(content);
        if (k == 0 || k > kPlainMaxKeyBytes || k == content.size() || content[k] != ':') return false;
        const std::string_view key = content.substr(0, k);
        const Open& top = open_.back();
        if (keys_.size() - top.first_key >= kPlainMaxKeys) return false;
        for (std::size_t i = top.first_key; i < keys_.size(); ++i) {
            if (keys_[i] == key) return false;  // read() names the repeat
        }
        Value::Data key_data = resolve_plain(key);
        if (!std::holds_alternative<std::string>(key_data)) return false;  // null and boolean words
        keys_.push_back(key);
        const std::size_t depth = open_.size();
        builder_.key(KeyShape{KeyKind::String, false}, depth);
        builder_.scalar(std::move(key_data), {}, Mark{number, column + 1}, Place{depth, true});
        const std::string_view rest = content.substr(k + 1);
        if (rest.empty() || (rest[0] == ' ' && (rest.size() == 1 || rest[1] == ' ' || rest[1] == '#'))) {
            // Nothing but spaces or a comment may follow.
            if (!is_line_end(rest)) return false;
            pending_ = true;
            pending_column_ = column;
            return true;
        }
        if (rest[0] != ' ') return false;
        ScalarText scalar;
        if (!one_line_scalar(rest.substr(1), scalar)) return false;
        builder_.scalar(scalar_data(scalar), {}, Mark{number, static_cast<std::uint32_t>(column + k + 3)},
                        Place{depth, false});
        return true;
    }

    void close() {
        keys_.resize(open_.back().first_key);
        open_.pop_back();
        builder_.end();
    }

    NodeBuilder& builder_;
    ScratchVector<Open> open_scratch_;
    ScratchVector<std::string_view> keys_scratch_;
    std::vector<Open>& open_ = open_scratch_.items;
    std::vector<std::string_view>& keys_ = keys_scratch_.items;  // keys of the open mappings
    bool pending_ = false;
    std::uint32_t pending_column_ = 0;
};

}  // namespace

bool read_plain(std::string_view text, NodeBuilder& builder) { return PlainReader(builder).run(text); }

}  // namespace vf::yaml
