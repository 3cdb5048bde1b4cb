#include "support/json_parse.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "support/utf8.hpp"

namespace vf {

std::string with_position(std::string message, JsonPosition position) {
    message += " at line ";
    message += std::to_string(position.line);
    message += " column ";
    message += std::to_string(position.column);
    return message;
}

JsonPosition position_at(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    JsonPosition position;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++position.line;
            line_start = i + 1;
        }
    }
    position.column = offset - line_start;
    return position;
}

namespace {

// The members of an object being parsed. Keys are not const here, so that a
// growing list moves its members instead of copying them (a pair with a const
// string key has no non-throwing move, and a vector copies such elements when it
// grows: whole subtrees would be copied). The finished object is filled from
// this list in one pass, never by searching it.
using Members = std::vector<std::pair<std::string, Json>>;

using namespace json_syntax;

// Bytes that stand for themselves inside a string: printable ASCII except the
// quotation mark and the backslash.
constexpr std::array<bool, 256> kPlainStringByte = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c) table[static_cast<std::size_t>(c)] = true;
    table['"'] = false;
    table['\\'] = false;
    return table;
}();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence starting at `p` (lead byte >= 0x80),
// or 0 when it is not one.
std::size_t utf8_sequence_length(const char* p, const char* end) {
    const auto b0 = static_cast<unsigned char>(p[0]);
    const auto avail = static_cast<std::size_t>(end - p);
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    if (b0 >= 0xC2 && b0 <= 0xDF) return avail >= 2 && is_continuation(at(1)) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (avail < 3 || !is_continuation(at(2))) return 0;
        const unsigned char b1 = at(1);
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        return b1 >= lo && b1 <= hi ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (avail < 4 || !is_continuation(at(2)) || !is_continuation(at(3))) return 0;
        const unsigned char b1 = at(1);
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return b1 >= lo && b1 <= hi ? 4 : 0;
    }
    return 0;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Finds repeated keys of one large object in constant time per key. Slots hold
// member index + 1 (0 marks an empty slot); keys are compared in the member list.
class KeyTable {
public:
    bool active() const { return active_; }
    void reset() { active_ = false; }

    void build(const Members& members) {
        std::size_t size = 64;
        while (size < members.size() * 4) size *= 2;
        slots_.assign(size, 0);
        mask_ = size - 1;
        for (std::size_t i = 0; i < members.size(); ++i) place(hash(members[i].first), i);
        count_ = members.size();
        active_ = true;
    }

    static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    std::size_t find(const Members& members, std::string_view key, std::size_t h) const {
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const std::size_t slot = slots_[i];
            if (slot == 0) return npos;
            if (members[slot - 1].first == key) return slot - 1;
        }
    }

    // Records member `index` (already appended to `members`) under hash `h`.
    void insert(const Members& members, std::size_t index, std::size_t h) {
        if ((count_ + 1) * 2 > slots_.size()) {
            build(members);
            return;
        }
        place(h, index);
        ++count_;
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    void place(std::size_t h, std::size_t index) {
        std::size_t i = h & mask_;
        while (slots_[i] != 0) i = (i + 1) & mask_;
        slots_[i] = index + 1;
    }

    std::vector<std::size_t> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    bool active_ = false;
};

// Objects up to this many members find repeated keys by a linear scan.
constexpr std::size_t kLinearKeyLimit = 16;

struct Frame {
    Json::array_t* array = nullptr;    // set for an array
    Json::object_t* object = nullptr;  // set for an object, filled from `members` when it closes
    Members members;                   // object: the members parsed so far
    std::size_t target = 0;            // object: member receiving the value being parsed
    KeyTable keys;
};

class Parser {
public:
    Parser(std::string_view text, const JsonParseOptions& options)
        : begin_(text.data()),
          p_(text.data()),
          end_(text.data() + text.size()),
          max_depth_(options.max_depth),
          keep_repeated_keys_(options.keep_repeated_keys) {}

    Status run(Json& out);
    // Parses the one value starting at `offset` (after white space), allowing
    // `max_depth` nested containers, and sets `offset` just after it; the text
    // after the value is not looked at.
    Status run_value(std::size_t& offset, std::size_t max_depth, Json& out);

    // One step from a container to a child: an array index or a member key.
    struct Step {
        std::size_t index = 0;
        const std::string* key = nullptr;
    };
    // Offset just after the value reached from the root by `path`, in a text
    // already known to parse; nullopt when the text does not hold that value.
    std::optional<std::size_t> end_offset(const std::vector<Step>& path);

private:
    void skip_ws() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // The error `message` placed just after the bytes before `after`.
    Error error_at(std::string_view message, const char* after) const {
        const std::string_view text(begin_, static_cast<std::size_t>(end_ - begin_));
        return Error(with_position(std::string(message), position_at(text, static_cast<std::size_t>(after - begin_))));
    }
    // An error about the byte at p_ (not yet consumed).
    Error error_here(std::string_view message) const { return error_at(message, p_ == end_ ? end_ : p_ + 1); }
    // For helpers that report success: records the error and returns false.
    bool fail(std::string_view message, const char* after) {
        error_ = error_at(message, after);
        return false;
    }
    bool fail_here(std::string_view message) { return fail(message, p_ == end_ ? end_ : p_ + 1); }

    Frame& push_frame() {
        if (depth_ == frames_.size()) frames_.emplace_back();
        Frame& frame = frames_[depth_++];
        frame.array = nullptr;
        frame.object = nullptr;
        frame.members.clear();
        frame.target = 0;
        frame.keys.reset();
        return frame;
    }
    void close_frame();
    bool skip_value();
    bool skip_string();

    bool parse_string(std::string& out);
    bool parse_escape(std::string& out);
    bool parse_hex4(unsigned& value);
    bool parse_number(Json& slot);
    bool parse_literal(std::string_view word);
    // Parses a member's key and colon (p_ at the key's quotation mark) and returns
    // the slot that receives its value.
    Json* begin_member(Frame& frame);
    // The slot of a container's next element or member (p_ at its first byte),
    // or nullptr after an error.
    Json* next_slot(Frame& frame) {
        if (frame.array != nullptr) return &frame.array->emplace_back();
        if (*p_ != '"') {
            fail_here(kKeyMustBeString);
            return nullptr;
        }
        return begin_member(frame);
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::size_t max_depth_;
    bool keep_repeated_keys_;
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    bool whole_text_ = true;  // the value must be followed by nothing but white space
    Error error_;
};

void Parser::close_frame() {
    Frame& frame = frames_[depth_ - 1];
    if (frame.object != nullptr) {
        // The object's member list proper, filled at its final size.
        Json::object_t::Container& object = *frame.object;
        object.reserve(frame.members.size());
        for (auto& member : frame.members) object.emplace_back(std::move(member.first), std::move(member.second));
        frame.members.clear();
    }
    --depth_;
}

bool Parser::parse_hex4(unsigned& value) {
    if (end_ - p_ < 4) return fail(kEofString, end_);
    value = 0;
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(p_[i]);
        if (digit < 0) valid = false;
        value = value * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
    }
    p_ += 4;
    return valid || fail(kInvalidEscape, p_);
}

bool Parser::parse_escape(std::string& out) {
    // p_ is just after the backslash.
    if (p_ == end_) return fail(kEofString, end_);
    const char c = *p_++;
    switch (c) {
        case '"':
            out.push_back('"');
            return true;
        case '\\':
            out.push_back('\\');
            return true;
        case '/':
            out.push_back('/');
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            return fail(kInvalidEscape, p_);
    }
    unsigned first = 0;
    if (!parse_hex4(first)) return false;
    char32_t code_point = first;
    if (first >= 0xDC00 && first <= 0xDFFF) return fail(kLoneSurrogate, p_);
    if (first >= 0xD800 && first <= 0xDBFF) {
        // A leading surrogate must be followed by an escaped trailing one.
        for (const char expected : {'\\', 'u'}) {
            if (p_ == end_) return fail(kEofString, end_);
            if (*p_++ != expected) return fail(kUnexpectedEndOfHex, p_);
        }
        unsigned second = 0;
        if (!parse_hex4(second)) return false;
        if (second < 0xDC00 || second > 0xDFFF) return fail(kLoneSurrogate, p_);
        code_point = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }
    utf8::append(out, code_point);
    return true;
}

bool Parser::parse_string(std::string& out) {
    ++p_;  // the opening quotation mark
    const char* run = p_;
    for (;;) {
        while (p_ != end_ && kPlainStringByte[static_cast<unsigned char>(*p_)]) ++p_;
        if (p_ == end_) return fail(kEofString, end_);
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            out.append(run, p_);
            ++p_;
            return true;
        }
        if (c == '\\') {
            out.append(run, p_);
            ++p_;
            if (!parse_escape(out)) return false;
            run = p_;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence_length(p_, end_);
            if (length == 0) return fail(kInvalidCodePoint, p_ + 1);
            p_ += length;
            continue;
        }
        ++p_;
        return fail(kControlCharacter, p_);
    }
}

bool Parser::parse_literal(std::string_view word) {
    ++p_;  // the first letter was matched by the caller
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (p_ == end_) return fail(kEofValue, end_);
        if (*p_++ != word[i]) return fail(kExpectedIdent, p_);
    }
    return true;
}

bool Parser::parse_number(Json& slot) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) {
        ++p_;
        if (p_ == end_) return fail(kEofValue, end_);
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    bool overflow = false;
    if (*p_ == '0') {
        ++p_;
        if (p_ != end_ && is_digit(*p_)) return fail_here(kInvalidNumber);
    } else if (is_digit(*p_)) {
        while (p_ != end_ && is_digit(*p_)) {
            const auto digit = static_cast<std::uint64_t>(*p_ - '0');
            if (value > (kMax - digit) / 10) {
                overflow = true;
            } else {
                value = value * 10 + digit;
            }
            ++p_;
        }
    } else {
        ++p_;
        return fail(kInvalidNumber, p_);
    }
    bool is_float = false;
    auto digits = [&]() {
        if (p_ == end_) return fail(kEofValue, end_);
        if (!is_digit(*p_)) {
            ++p_;
            return fail(kInvalidNumber, p_);
        }
        while (p_ != end_ && is_digit(*p_)) ++p_;
        return true;
    };
    if (p_ != end_ && *p_ == '.') {
        ++p_;
        is_float = true;
        if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        is_float = true;
        if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (!digits()) return false;
    }

    if (!is_float && !overflow) {
        constexpr std::uint64_t kNegativeLimit = std::uint64_t{1} << 63;
        if (!negative || value == 0) {
            slot = value;
            return true;
        }
        if (value <= kNegativeLimit) {
            slot = -static_cast<std::int64_t>(value - 1) - 1;
            return true;
        }
    }
    double number = 0;
    const auto result = std::from_chars(start, p_, number);
    if (result.ec == std::errc::result_out_of_range) {
        // Tell an overflow from an underflow, which reads as zero or a subnormal.
        const std::string token(start, p_);
        number = std::strtod(token.c_str(), nullptr);
        if (std::isinf(number)) return fail(kNumberOutOfRange, p_);
    } else if (result.ec != std::errc() || result.ptr != p_) {
        return fail(kInvalidNumber, p_);
    }
    slot = number;
    return true;
}

Json* Parser::begin_member(Frame& frame) {
    std::string key;
    if (!parse_string(key)) return nullptr;
    skip_ws();
    if (p_ == end_) {
        fail(kEofObject, end_);
        return nullptr;
    }
    if (*p_ != ':') {
        fail_here(kExpectedColon);
        return nullptr;
    }
    ++p_;

    Members& members = frame.members;
    const std::size_t count = members.size();
    std::size_t found = KeyTable::npos;
    std::size_t h = 0;
    if (keep_repeated_keys_) {
        // Every member is kept: no lookup.
    } else if (count < kLinearKeyLimit) {
        for (std::size_t i = 0; i < count; ++i) {
            if (members[i].first == key) {
                found = i;
                break;
            }
        }
    } else {
        if (!frame.keys.active()) frame.keys.build(members);
        h = KeyTable::hash(key);
        found = frame.keys.find(members, key, h);
    }
    if (found != KeyTable::npos) {
        // A repeated key: its later value replaces the earlier one in place.
        frame.target = found;
    } else {
        members.emplace_back(std::move(key), nullptr);
        frame.target = count;
        if (frame.keys.active()) frame.keys.insert(members, count, h);
    }
    return &members[frame.target].second;
}

Status Parser::run(Json& out) {
    out = nullptr;
    Json* slot = &out;
    for (;;) {
        // A value starts; it is built in *slot.
        skip_ws();
        if (p_ == end_) return error_at(kEofValue, end_);
        bool complete = true;
        switch (*p_) {
            case '{':
            case '[': {
                if (depth_ == max_depth_) return error_here(kRecursionLimit);
                const bool is_array = *p_++ == '[';
                Frame& frame = push_frame();
                if (is_array) {
                    *slot = Json(Json::value_t::array);
                    frame.array = slot->get_ptr<Json::array_t*>();
                } else {
                    *slot = Json(Json::value_t::object);
                    frame.object = slot->get_ptr<Json::object_t*>();
                }
                skip_ws();
                if (p_ == end_) return error_at(is_array ? kEofList : kEofObject, end_);
                if (*p_ == (is_array ? ']' : '}')) {
                    ++p_;
                    close_frame();
                    break;
                }
                slot = next_slot(frame);
                if (slot == nullptr) return std::move(error_);
                complete = false;
                break;
            }
            case '"': {
                std::string text;
                if (!parse_string(text)) return std::move(error_);
                *slot = std::move(text);
                break;
            }
            case 't':
                if (!parse_literal("true")) return std::move(error_);
                *slot = true;
                break;
            case 'f':
                if (!parse_literal("false")) return std::move(error_);
                *slot = false;
                break;
            case 'n':
                if (!parse_literal("null")) return std::move(error_);
                *slot = nullptr;  // a repeated key's slot holds the earlier value
                break;
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                if (!parse_number(*slot)) return std::move(error_);
                break;
            default:
                return error_here(kExpectedValue);
        }
        if (!complete) continue;

        // A value just ended at p_: close the containers it completes and find
        // the slot of the next value.
        for (;;) {
            if (depth_ == 0) {
                if (!whole_text_) return {};
                skip_ws();
                if (p_ != end_) return error_here(kTrailingCharacters);
                return {};
            }
            Frame& frame = frames_[depth_ - 1];
            const bool is_array = frame.array != nullptr;
            const char close = is_array ? ']' : '}';
            skip_ws();
            if (p_ == end_) return error_at(is_array ? kEofList : kEofObject, end_);
            if (*p_ == close) {
                ++p_;
                close_frame();
                continue;
            }
            if (*p_ != ',') return error_here(is_array ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
            ++p_;
            skip_ws();
            if (p_ == end_) return error_at(kEofValue, end_);
            if (*p_ == close) return error_here(kTrailingComma);
            slot = next_slot(frame);
            if (slot == nullptr) return std::move(error_);
            break;
        }
    }
}

Status Parser::run_value(std::size_t& offset, std::size_t max_depth, Json& out) {
    p_ = begin_ + std::min(offset, static_cast<std::size_t>(end_ - begin_));
    max_depth_ = max_depth;
    depth_ = 0;
    whole_text_ = false;
    Status status = run(out);
    offset = static_cast<std::size_t>(p_ - begin_);
    return status;
}

bool Parser::skip_string() {
    ++p_;
    while (p_ != end_) {
        const char c = *p_++;
        if (c == '"') return true;
        if (c == '\\') {
            if (p_ == end_) return false;
            ++p_;
        }
    }
    return false;
}

bool Parser::skip_value() {
    skip_ws();
    if (p_ == end_) return false;
    if (*p_ == '"') return skip_string();
    if (*p_ == '{' || *p_ == '[') {
        std::size_t depth = 0;
        while (p_ != end_) {
            const char c = *p_;
            if (c == '"') {
                if (!skip_string()) return false;
                continue;
            }
            ++p_;
            if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return true;
            }
        }
        return false;
    }
    const char* start = p_;
    while (p_ != end_ && *p_ != ',' && *p_ != ']' && *p_ != '}' && *p_ != ' ' && *p_ != '\n' && *p_ != '\r' &&
           *p_ != '\t') {
        ++p_;
    }
    return p_ != start;
}

std::optional<std::size_t> Parser::end_offset(const std::vector<Step>& path) {
    p_ = begin_;
    for (const Step& step : path) {
        skip_ws();
        if (p_ == end_) return std::nullopt;
        if (step.key == nullptr) {
            if (*p_++ != '[') return std::nullopt;
            for (std::size_t i = 0; i < step.index; ++i) {
                if (!skip_value()) return std::nullopt;
                skip_ws();
                if (p_ == end_ || *p_++ != ',') return std::nullopt;
            }
            continue;
        }
        // The member's value is that of the key's last occurrence.
        if (*p_++ != '{') return std::nullopt;
        const char* found = nullptr;
        for (;;) {
            skip_ws();
            if (p_ == end_) return std::nullopt;
            if (*p_ == '}') break;
            std::string key;
            if (*p_ != '"' || !parse_string(key)) return std::nullopt;
            skip_ws();
            if (p_ == end_ || *p_++ != ':') return std::nullopt;
            skip_ws();
            if (key == *step.key) found = p_;
            if (!skip_value()) return std::nullopt;
            skip_ws();
            if (p_ == end_) return std::nullopt;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == '}') break;
            return std::nullopt;
        }
        if (found == nullptr) return std::nullopt;
        p_ = found;
    }
    if (!skip_value()) return std::nullopt;
    return static_cast<std::size_t>(p_ - begin_);
}

// The steps from `root` to the value at `target`, found by a walk of the tree
// with an explicit stack.
bool find_path(const Json& root, const Json* target, std::vector<Parser::Step>& path) {
    path.clear();
    if (&root == target) return true;
    struct Level {
        const Json* node;
        std::size_t next;
    };
    std::vector<Level> stack;
    if (root.is_structured()) stack.push_back({&root, 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        const Json& node = *level.node;
        if (level.next == node.size()) {
            stack.pop_back();
            if (!path.empty()) path.pop_back();
            continue;
        }
        const std::size_t i = level.next++;
        const Json* child = nullptr;
        Parser::Step step;
        if (node.is_array()) {
            child = &node.get_ref<const Json::array_t&>()[i];
            step.index = i;
        } else {
            const auto& member =
                static_cast<const Json::object_t::Container&>(node.get_ref<const Json::object_t&>())[i];
            child = &member.second;
            step.key = &member.first;
        }
        if (child == target) {
            path.push_back(step);
            return true;
        }
        if (child->is_structured() && !child->empty()) {
            path.push_back(step);
            stack.push_back({child, 0});
        }
    }
    return false;
}

}  // namespace

std::optional<JsonPosition> JsonPositions::end_of(const Json& value) const {
    if (root_ == nullptr) return std::nullopt;
    std::vector<Parser::Step> path;
    if (!find_path(*root_, &value, path)) return std::nullopt;
    Parser parser(text_, JsonParseOptions{});
    const auto end = parser.end_offset(path);
    if (!end) return std::nullopt;
    return position_at(text_, *end);
}

Status parse_json(std::string_view text, Json& out, JsonPositions* positions, const JsonParseOptions& options) {
    if (positions != nullptr) *positions = JsonPositions();
    Parser parser(text, options);
    Status status = parser.run(out);
    if (!status.ok()) {
        out = nullptr;
        return status;
    }
    if (positions != nullptr) *positions = JsonPositions(text, out);
    return status;
}

struct JsonValueParser::Impl {
    Impl(std::string_view text, const JsonParseOptions& options)
        : parser(text, options), max_depth(options.max_depth) {}
    Parser parser;
    std::size_t max_depth;
};

JsonValueParser::JsonValueParser(std::string_view text, const JsonParseOptions& options)
    : impl_(std::make_unique<Impl>(text, options)) {}

JsonValueParser::~JsonValueParser() = default;

Status JsonValueParser::parse(std::size_t& offset, std::size_t depth, Json& out) {
    if (depth > impl_->max_depth) return Error(std::string(kRecursionLimit));
    return impl_->parser.run_value(offset, impl_->max_depth - depth, out);
}

Result<Json> parse_json(std::string_view text, const JsonParseOptions& options) {
    Json out;
    Status status = parse_json(text, out, nullptr, options);
    if (!status.ok()) return std::move(status).error();
    return out;
}

}  // namespace vf
