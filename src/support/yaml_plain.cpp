// Reading of texts written in the plain block form without libyaml: most
// declaration regions are nested block mappings and sequences of one-line
// plain scalars, which a line scanner reads several times faster than the
// full parser. Anything outside that form is left to read().

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/scratch_vector.hpp"
#include "support/yaml.hpp"

namespace vf::yaml {

namespace {

// Bounds that keep every check short; texts beyond them take read().
constexpr std::size_t kPlainMaxDepth = 64;
constexpr std::size_t kPlainMaxKeys = 32;  // per mapping: the repeat check is a scan
constexpr std::size_t kPlainMaxKeyBytes = 128;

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

// A one-line plain scalar that no indicator can start or end: a letter, digit
// or '_' first (or one of "-+." before a letter, digit or '.'), then
// printable ASCII other than ':' and '#', and no space at the end.
bool is_plain_value(std::string_view s) {
    if (s.empty()) return false;
    std::size_t i = 0;
    if (s[0] == '-' || s[0] == '+' || s[0] == '.') {
        if (s.size() < 2 || !(is_alnum(s[1]) || s[1] == '.')) return false;
        i = 2;
    } else if (!is_alnum(s[0]) && s[0] != '_') {
        return false;
    }
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < 0x20 || c > 0x7E || c == ':' || c == '#') return false;
    }
    return s.back() != ' ';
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
        if (!is_plain_value(item)) return false;
        builder_.scalar(resolve_plain(item), {}, Mark{number, item_column + 1}, Place{open_.size(), false});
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
        if (k + 1 == content.size()) {
            pending_ = true;
            pending_column_ = column;
            return true;
        }
        if (content[k + 1] != ' ') return false;
        const std::string_view value = content.substr(k + 2);
        if (!is_plain_value(value)) return false;
        builder_.scalar(resolve_plain(value), {}, Mark{number, static_cast<std::uint32_t>(column + k + 3)},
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
