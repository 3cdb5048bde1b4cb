/*
 * Reads one YAML document and reports its nodes to a NodeBuilder, or builds a Value tree from
 * them. Reader pulls libyaml events and keeps its own stack of open collections instead of
 * recursing. For each node it resolves scalars by the YAML 1.2 core schema and their tags, checks
 * mapping keys for repeats and for clashes of JSON member names, records anchors, and enforces
 * limits on line length, nesting depth and alias expansion. It then calls the builder in document
 * order: key for a key, then scalar, begin or alias, end for a collection, and anchor once an
 * anchored node is complete. ValueBuilder, the builder parse uses, keeps finished items on a flat
 * list and folds them into a Sequence or Mapping when their collection ends.
 */
#include "support/yaml.hpp"

#include <yaml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "support/json.hpp"
#include "support/scratch_vector.hpp"

namespace vf::yaml {

namespace {

// The most nodes that alias copies may produce, counted over an AliasBudget.
// The fuzz targets compile their own copy of this file with
// FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION (fuzz/CMakeLists.txt), which allows
// fewer copies, so that an input that expands to the limit is still quick
// under the sanitizers; the counting is the same.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr std::size_t kMaxAliasNodes = 20'000;
#else
// The count runs over one AliasBudget. A caller that passes the same budget to many reads caps
// their total expansion, not each text's.
constexpr std::size_t kMaxAliasNodes = 1'000'000;
#endif

}  // namespace

// The inner Value is held through a pointer, so a Tagged can sit inside a Value's data and still
// hold a whole Value.
Tagged::Tagged(std::string tag_name, Value value)
    : tag(std::move(tag_name)), value_(std::make_unique<Value>(std::move(value))) {}
// Copying deep-copies the inner Value, so copies share nothing. ValueBuilder's alias copies rely
// on this for tagged nodes.
Tagged::Tagged(const Tagged& other) : tag(other.tag), value_(std::make_unique<Value>(*other.value_)) {}
Tagged::Tagged(Tagged&&) noexcept = default;
Tagged& Tagged::operator=(const Tagged& other) {
    if (this != &other) {
        tag = other.tag;
        value_ = std::make_unique<Value>(*other.value_);
    }
    return *this;
}
Tagged& Tagged::operator=(Tagged&&) noexcept = default;
Tagged::~Tagged() = default;

// This is a linear scan that returns the first entry whose key is a string equal to `key`. The
// integer key 1 never matches "1", and a non-mapping gives nullptr.
const Value* Value::find(std::string_view key) const {
    if (!is_mapping()) return nullptr;
    for (const Entry& entry : as_mapping()) {
        if (entry.key.is_string() && entry.key.as_string() == key) return &entry.value;
    }
    return nullptr;
}

namespace {

// Gives the JSON member name a scalar key would become. Strings stay as they are, booleans become
// true or false, integers are written in decimal, and finite floats go through format_float. Null,
// non-finite floats and every non-scalar alternative have no member name.
bool data_member_name(const Value::Data& data, std::string& out) {
    return std::visit(
        [&out](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                out = v;
                return true;
            } else if constexpr (std::is_same_v<T, bool>) {
                out = v ? "true" : "false";
                return true;
            } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t>) {
                out = std::to_string(v);
                return true;
            } else if constexpr (std::is_same_v<T, double>) {
                if (!std::isfinite(v)) return false;
                out = format_float(v);
                return true;
            } else {
                return false;
            }
        },
        data);
}

}  // namespace

bool member_name(const Value& key, std::string& out) { return data_member_name(key.data, out); }

namespace {

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

std::string at(std::string message, std::size_t line, std::size_t column) {
    message += " at line ";
    message += std::to_string(line);
    message += " column ";
    message += std::to_string(column);
    return message;
}

// The 1-based line and column of the byte at `offset`, counted the way libyaml
// counts: a line feed, a carriage return and the pair of both each end a line;
// columns count characters.
std::pair<std::size_t, std::size_t> position_of(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\r') {
            // Continuation bytes and every '\r' add no column, so a multi-byte character counts
            // once.
            ++column;
        }
    }
    return {line, column};
}

// The offset of the first byte that lies beyond kMaxLineBytes in its line.
std::optional<std::size_t> first_byte_beyond_line_limit(std::string_view text) {
    // A text no longer than the limit holds no such line (the usual case).
    if (text.size() <= kMaxLineBytes) return std::nullopt;
    // i - line_start is the number of bytes before i in its line. The byte returned is the first
    // one past kMaxLineBytes.
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // '\r' and '\n' each restart the line, so "\r\n" simply starts it twice.
        if (c == '\n' || c == '\r') {
            line_start = i + 1;
        } else if (i - line_start == kMaxLineBytes) {
            return i;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Scalar resolution (YAML 1.2 core schema).

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Empty text is also null, as for a plain scalar with nothing written.
bool is_null_word(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }
std::optional<bool> bool_word(std::string_view s) {
    if (s == "true" || s == "True" || s == "TRUE") return true;
    if (s == "false" || s == "False" || s == "FALSE") return false;
    return std::nullopt;
}

bool all_of(std::string_view s, bool (*pred)(char)) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (!pred(c)) return false;
    }
    return true;
}

// Parses digits of `base` into an unsigned integer; false on overflow.
bool accumulate(std::string_view digits, unsigned base, std::uint64_t& out) {
    std::uint64_t v = 0;
    for (const char c : digits) {
        unsigned d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else
            d = static_cast<unsigned>(c - 'A' + 10);
        // v > (max - d) / base is true exactly when v*base + d would pass 2^64-1. For base 10 and
        // d = 6, any v above 1844674407370955160 overflows.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / base) return false;
        v = v * base + d;
    }
    out = v;
    return true;
}

// Only digits too large for 64 bits reach here, and they become the nearest double.
double nearest_double(std::string_view digits, unsigned base) {
    if (base == 10) {
        const std::string text(digits);
        return std::strtod(text.c_str(), nullptr);
    }
    // strtod reads a 0x prefix as a hexadecimal number and rounds it to nearest.
    if (base == 16) {
        const std::string text = "0x" + std::string(digits);
        return std::strtod(text.c_str(), nullptr);
    }
    // Octal: every digit is three exact bits, so a hexadecimal rewrite keeps the
    // value and strtod rounds it correctly.
    std::string bits;
    // Each octal digit becomes three bits, padded on the left to whole nibbles and read four at a
    // time. Octal 17 gives 001111, padded to 00001111, which is 0x0f = 15.
    for (const char c : digits) {
        const int d = c - '0';
        bits.push_back((d & 4) ? '1' : '0');
        bits.push_back((d & 2) ? '1' : '0');
        bits.push_back((d & 1) ? '1' : '0');
    }
    while (bits.size() % 4 != 0) bits.insert(bits.begin(), '0');
    std::string hex = "0x";
    for (std::size_t i = 0; i < bits.size(); i += 4) {
        const int nibble =
            (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 + (bits[i + 3] - '0');
        hex.push_back("0123456789abcdef"[nibble]);
    }
    return std::strtod(hex.c_str(), nullptr);
}

// An integer of the core schema: [-+]?[0-9]+, 0o[0-7]+, 0x[0-9a-fA-F]+.
// Non-negative values are unsigned, negative ones signed; a value out of range
// becomes the nearest double.
std::optional<Value::Data> parse_int(std::string_view s) {
    // Base prefixes take no sign and need at least one digit. "0x" alone falls to the decimal path
    // and fails, and "-0x1" is not an integer.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'x')) {
        const std::string_view digits = s.substr(2);
        const bool hex = s[1] == 'x';
        const bool ok =
            hex ? all_of(digits, [](char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); })
                : all_of(digits, [](char c) { return c >= '0' && c <= '7'; });
        if (!ok) return std::nullopt;
        std::uint64_t v = 0;
        if (accumulate(digits, hex ? 16 : 8, v)) return Value::Data(v);
        return Value::Data(nearest_double(digits, hex ? 16 : 8));
    }
    const bool negative = !s.empty() && s[0] == '-';
    const std::string_view digits = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? s.substr(1) : s;
    if (!all_of(digits, is_digit)) return std::nullopt;
    std::uint64_t magnitude = 0;
    if (!accumulate(digits, 10, magnitude)) {
        const double d = nearest_double(digits, 10);
        return Value::Data(negative ? -d : d);
    }
    // Zero and positive values are unsigned, and "-0" is unsigned 0 as well.
    if (!negative || magnitude == 0) return Value::Data(magnitude);
    // 2^63 is the one magnitude that int64 holds only as a negative, so -2^63 is made directly
    // instead of by negating.
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
    if (magnitude == kMinMagnitude) return Value::Data(std::numeric_limits<std::int64_t>::min());
    if (magnitude < kMinMagnitude) return Value::Data(-static_cast<std::int64_t>(magnitude));
    // Magnitudes from 2^63+1 to 2^64-1 fit uint64, but their negatives fit no integer type, so
    // they become doubles.
    return Value::Data(-static_cast<double>(magnitude));
}

// A float of the core schema:
// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?, [-+]?\.(inf|Inf|INF), \.(nan|NaN|NAN).
std::optional<double> parse_float(std::string_view s) {
    // NaN takes no sign: "-.nan" is not a float.
    if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::numeric_limits<double>::quiet_NaN();
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) i = 1;
    const std::string_view body = s.substr(i);
    if (body == ".inf" || body == ".Inf" || body == ".INF") {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    std::size_t j = i;
    std::size_t int_digits = 0, frac_digits = 0;
    while (j < s.size() && is_digit(s[j])) ++j, ++int_digits;
    bool dot = false;
    if (j < s.size() && s[j] == '.') {
        dot = true;
        ++j;
        while (j < s.size() && is_digit(s[j])) ++j, ++frac_digits;
    }
    // A digit is needed before or after the dot. "." and "+." are refused, while "1." and ".5" are
    // accepted.
    if (int_digits == 0 && (!dot || frac_digits == 0)) return std::nullopt;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        ++j;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
        std::size_t exp_digits = 0;
        while (j < s.size() && is_digit(s[j])) ++j, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    // Anything left over, as in "1.2.3" or "1e5x", means the text is not a float.
    if (j != s.size()) return std::nullopt;
    // strtod reads every text of this grammar exactly, rounding to nearest and
    // giving infinity or zero beyond the range.
    const std::string text(s);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

// The first character chooses which parsers to try, so most strings skip the number parsers.
// Integers are tried before floats, so "10" is an integer and "10.0" a double. Text that fits no
// rule stays a string, for example "yes", "0x" and "1_000".
Value::Data resolve_plain(std::string_view s) {
    if (s.empty()) return Null{};
    const char c = s[0];
    if (c == '~' || c == 'n' || c == 'N') {
        if (is_null_word(s)) return Null{};
    } else if (c == 't' || c == 'T' || c == 'f' || c == 'F') {
        if (const auto b = bool_word(s)) return *b;
    } else if (is_digit(c) || c == '-' || c == '+' || c == '.') {
        if (auto i = parse_int(s)) return std::move(*i);
        if (const auto f = parse_float(s)) return *f;
    }
    return std::string(s);
}

namespace {

// The tag as shown in tagged values: one leading '!'.
std::string display_tag(std::string_view tag) {
    // Core tags shorten to !!name. A tag that already starts with '!' is kept as it is, and any
    // other tag gets one '!' in front. For example, "tag:yaml.org,2002:str" becomes "!!str".
    std::string_view prefix = "!";
    if (tag.starts_with(kCoreTagPrefix)) {
        prefix = "!!";
        tag.remove_prefix(kCoreTagPrefix.size());
    } else if (tag.starts_with('!')) {
        prefix = {};
    }
    std::string out;
    out.reserve(prefix.size() + tag.size());
    out.append(prefix);
    out.append(tag);
    return out;
}

enum class TagKind { None, Str, Int, Float, Bool, Null, Collection, Other };

// No tag and the non-specific "!" are both None. on_scalar tells them apart by the pointer,
// because "!" keeps a plain scalar a string.
TagKind classify_tag(const char* tag) {
    if (tag == nullptr) return TagKind::None;
    const std::string_view t(tag);
    if (t == "!") return TagKind::None;
    if (!t.starts_with(kCoreTagPrefix)) return TagKind::Other;
    const std::string_view name = t.substr(kCoreTagPrefix.size());
    if (name == "str") return TagKind::Str;
    if (name == "int") return TagKind::Int;
    if (name == "float") return TagKind::Float;
    if (name == "bool") return TagKind::Bool;
    if (name == "null") return TagKind::Null;
    // !!seq and !!map are accepted on collections and are not shown. On a scalar they leave it
    // resolved as if it had no tag.
    if (name == "seq" || name == "map") return TagKind::Collection;
    return TagKind::Other;
}

// A core scalar tag applied to a scalar's text; nullopt when the text does not fit.
std::optional<Value::Data> resolve_core(TagKind kind, std::string_view s) {
    switch (kind) {
        case TagKind::Str:
            return Value::Data(std::string(s));
        case TagKind::Null:
            if (is_null_word(s)) return Value::Data(Null{});
            return std::nullopt;
        case TagKind::Bool:
            if (const auto b = bool_word(s)) return Value::Data(*b);
            return std::nullopt;
        case TagKind::Int:
            return parse_int(s);
        // !!float also takes integer text, converted to double, so "!!float 3" is 3.0.
        case TagKind::Float: {
            if (auto i = parse_int(s)) {
                return std::visit(
                    [](const auto& v) -> Value::Data {
                        using T = std::decay_t<decltype(v)>;
                        if constexpr (std::is_arithmetic_v<T>) return static_cast<double>(v);
                        return 0.0;
                    },
                    *i);
            }
            if (const auto f = parse_float(s)) return Value::Data(*f);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Mapping keys: duplicates and JSON member name collisions.

// The identity of a key for the repeat check: 'k' + member name for keys
// that have one, 'n' for null, 'f' + text for non-finite floats; empty for
// keys that are not compared (collections and tagged values).
std::string key_identity(const Value::Data& data) {
    // Strings and member names share the 'k' prefix, so the string "1" and the integer 1 both get
    // "k1". enter relies on this to find member-name clashes. Only scalar data reaches here, so
    // the last case is a non-finite double.
    std::string id = "k";
    if (const auto* text = std::get_if<std::string>(&data)) return id.append(*text);
    std::string name;
    if (data_member_name(data, name)) return id.append(name);
    if (std::holds_alternative<Null>(data)) return "n";
    const double d = std::get<double>(data);
    return std::isnan(d) ? "fnan" : d > 0 ? "finf" : "f-inf";
}

// A key as messages show it, from its identity and kind.
std::string describe_key(const std::string& id, bool is_string) {
    // Example: "k1" shows as '1' for a string key and as 1 for an integer key.
    if (id[0] == 'k') return is_string ? "'" + id.substr(1) + "'" : id.substr(1);
    if (id[0] == 'n') return "null";
    return id == "fnan" ? ".nan" : id == "finf" ? ".inf" : "-.inf";
}

}  // namespace

// The kind follows the variant alternative. Anything that is not null, bool, an integer or a
// double counts as String.
KeyShape scalar_shape(const Value::Data& data, bool tagged) {
    KeyShape shape;
    shape.tagged = tagged;
    if (std::holds_alternative<Null>(data)) {
        shape.kind = KeyKind::Null;
    } else if (std::holds_alternative<bool>(data)) {
        shape.kind = KeyKind::Bool;
    } else if (std::holds_alternative<std::uint64_t>(data) || std::holds_alternative<std::int64_t>(data)) {
        shape.kind = KeyKind::Integer;
    } else if (const auto* d = std::get_if<double>(&data)) {
        shape.kind = std::isfinite(*d) ? KeyKind::Float : KeyKind::NonFiniteFloat;
    } else {
        shape.kind = KeyKind::String;
    }
    return shape;
}

namespace {

// ---------------------------------------------------------------------------
// The reading engine: libyaml events, limits, anchors and mapping keys, with
// an explicit stack of open collections.

constexpr std::size_t kStringIndex = 5;  // Value::Data index of std::string
// This ties kStringIndex to the variant's layout, so reordering Value::Data fails to compile
// instead of mislabelling keys in messages.
static_assert(std::is_same_v<std::variant_alternative_t<kStringIndex, Value::Data>, std::string>);

// What the repeat check and aliases need to know about a node.
struct NodeInfo {
    std::string key_id;    // empty when the node is not compared as a key
    std::size_t kind = 0;  // Value::Data index of a scalar
    KeyShape shape;
};

// An entry made at a collection's start keeps open true until finish replaces it, so an alias
// inside its own anchored collection is refused. nodes and height are what an alias to it adds to
// the budget and to the depth.
struct AnchorInfo {
    std::size_t id = 0;
    bool open = true;  // the anchored node is still being read
    std::size_t nodes = 0;
    std::size_t height = 0;
    NodeInfo info;
};

// One record per key of each open mapping, in order. keys_ holds them as a stack, and each Frame's
// first_key marks where its own keys start.
struct KeyRecord {
    std::string id;
    std::size_t kind = 0;
    std::uint32_t line = 0;
};

// items counts keys and values alike, so in a mapping an even count means the next node is a key.
struct Frame {
    bool mapping = false;
    std::size_t items = 0;      // finished items (keys and values)
    std::size_t first_key = 0;  // mappings: start of their keys on the key record stack
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> key_index;  // large mappings
    std::string anchor;
    std::size_t nodes_at_start = 0;
    std::size_t height = 1;  // 1 + the greatest height of the items so far
    NodeInfo info;
};

class Reader {
public:
    // libyaml reads straight from `text`, which must outlive the Reader.
    Reader(std::string_view text, NodeBuilder& builder, AliasBudget& budget)
        : text_(text), builder_(builder), budget_(budget) {
        yaml_parser_initialize(&parser_);
        yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    ~Reader() { yaml_parser_delete(&parser_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    Status run();

private:
    // The destructor frees libyaml's event on every exit from a loop pass, error returns included.
    struct Event {
        yaml_event_t e{};
        ~Event() { yaml_event_delete(&e); }
    };

    // libyaml marks are 0-based, while Marks and messages are 1-based.
    static Mark mark_of(const yaml_mark_t& m) {
        return Mark{static_cast<std::uint32_t>(m.line + 1), static_cast<std::uint32_t>(m.column + 1)};
    }
    static Error error_at(std::string message, const yaml_mark_t& mark) {
        return Error(at(std::move(message), mark.line + 1, mark.column + 1));
    }
    Error libyaml_error() const;

    // depth is the number of open collections around the next node.
    Place place() const {
        Place p;
        p.depth = stack_.size();
        p.key = !stack_.empty() && stack_.back().mapping && stack_.back().items % 2 == 0;
        return p;
    }
    Status enter(const Place& where, const NodeInfo& info, const yaml_mark_t& mark);
    void finish(const std::string& anchor, std::size_t nodes, std::size_t height, NodeInfo info);

    Status on_scalar(const yaml_event_t& e);
    Status on_alias(const yaml_event_t& e);
    Status on_start(const yaml_event_t& e, bool mapping);
    void on_end();

    std::string_view text_;
    NodeBuilder& builder_;
    yaml_parser_t parser_{};
    ScratchVector<Frame> stack_scratch_;
    ScratchVector<KeyRecord> keys_scratch_;
    // These references are declared after the scratch vectors, so they bind to members already
    // made.
    std::vector<Frame>& stack_ = stack_scratch_.items;
    std::vector<KeyRecord>& keys_ = keys_scratch_.items;  // keys of the open mappings
    std::unordered_map<std::string, AnchorInfo> anchors_;
    // Anchor ids count up from 0 as anchored nodes complete, so ValueBuilder can index its list by
    // them. A redefined name gets a new id.
    std::size_t next_anchor_id_ = 0;
    // Every node read is counted once, and an alias counts all the nodes it copies.
    std::size_t nodes_ = 0;
    AliasBudget& budget_;
};

Error Reader::libyaml_error() const {
    if (parser_.error == YAML_MEMORY_ERROR) return Error("out of memory while reading YAML");
    std::string message;
    if (parser_.context != nullptr) {
        message += parser_.context;
        message += ", ";
    }
    message += parser_.problem != nullptr ? parser_.problem : "unknown YAML error";
    if (parser_.error == YAML_READER_ERROR) {
        // Reader problems carry a byte offset instead of a position.
        const auto [line, column] = position_of(text_, std::min(parser_.problem_offset, text_.size()));
        return Error(at(std::move(message), line, column));
    }
    return error_at(std::move(message), parser_.problem_mark);
}

Status Reader::run() {
    // This check runs before any parsing, so an over-long line is reported at its first excess
    // byte, whatever else is wrong.
    if (const auto beyond = first_byte_beyond_line_limit(text_)) {
        const auto [line, column] = position_of(text_, *beyond);
        return Error(at("line is longer than the limit of " + std::to_string(kMaxLineBytes) + " bytes", line, column));
    }
    std::size_t documents = 0;
    for (;;) {
        Event event;
        if (!yaml_parser_parse(&parser_, &event.e)) return libyaml_error();
        const yaml_event_t& e = event.e;
        Status status;
        switch (e.type) {
            case YAML_STREAM_END_EVENT:
                return {};
            case YAML_DOCUMENT_START_EVENT:
                // A second document start fails at its mark. A stream with no document reaches
                // stream end and succeeds with nothing built.
                if (++documents > 1) {
                    return error_at("expected a single document in the stream, but found another document",
                                    e.start_mark);
                }
                break;
            case YAML_SCALAR_EVENT:
                status = on_scalar(e);
                break;
            case YAML_ALIAS_EVENT:
                status = on_alias(e);
                break;
            case YAML_SEQUENCE_START_EVENT:
                status = on_start(e, false);
                break;
            case YAML_MAPPING_START_EVENT:
                status = on_start(e, true);
                break;
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT:
                on_end();
                break;
            // Stream start and document end carry nothing to record.
            default:
                break;
        }
        if (!status) return status;
    }
}

// A node begins at `where`: a key is announced to the builder and checked
// against the earlier keys of its mapping.
Status Reader::enter(const Place& where, const NodeInfo& info, const yaml_mark_t& mark) {
    // Only keys are announced and checked. Values and sequence items pass straight through.
    if (!where.key) return {};
    builder_.key(info.shape, where.depth);
    // A mapping's first 16 keys are searched linearly. The 17th key builds a hash index of the
    // earlier ones, and every later key uses only the index.
    constexpr std::size_t kLinearLimit = 16;
    Frame& frame = stack_.back();
    const std::size_t count = keys_.size() - frame.first_key;
    const std::string& id = info.key_id;
    std::optional<std::size_t> previous;
    // A key with an empty identity (a collection or a tagged key) is never compared. It still
    // takes a record, so positions in keys_ match the indexes stored in key_index.
    if (!id.empty()) {
        if (frame.key_index) {
            if (const auto it = frame.key_index->find(id); it != frame.key_index->end()) previous = it->second;
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                if (keys_[frame.first_key + i].id == id) {
                    previous = i;
                    break;
                }
            }
        }
    }
    if (previous) {
        const KeyRecord& first = keys_[frame.first_key + *previous];
        const std::string shown = describe_key(id, info.kind == kStringIndex);
        // Same identity and same Value::Data kind is a true duplicate. Same identity from
        // different kinds, such as the string "1" and the integer 1, is a clash of JSON member
        // names.
        if (first.kind == info.kind) {
            return error_at("duplicate mapping key " + shown + " (first at line " + std::to_string(first.line) + ")",
                            mark);
        }
        return error_at("mapping key " + shown + " becomes the same member name as key " +
                            describe_key(first.id, first.kind == kStringIndex) + " (first at line " +
                            std::to_string(first.line) + ")",
                        mark);
    }
    if (frame.key_index) {
        if (!id.empty()) frame.key_index->emplace(id, count);
    } else if (count + 1 > kLinearLimit) {
        frame.key_index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& earlier = keys_[frame.first_key + i].id;
            if (!earlier.empty()) frame.key_index->emplace(earlier, i);
        }
        if (!id.empty()) frame.key_index->emplace(id, count);
    }
    // The record is pushed only after the checks pass, so a failed key leaves keys_ unchanged.
    keys_.push_back(KeyRecord{id, info.kind, static_cast<std::uint32_t>(mark.line + 1)});
    return {};
}

// A node is complete: its anchor is recorded and its parent counts it.
void Reader::finish(const std::string& anchor, std::size_t nodes, std::size_t height, NodeInfo info) {
    // The anchor is stored only when its node completes. Redefining a name replaces the entry, so
    // later aliases see the newest node.
    if (!anchor.empty()) {
        const std::size_t id = next_anchor_id_++;
        anchors_[anchor] = AnchorInfo{id, false, nodes, height, std::move(info)};
        builder_.anchor(id);
    }
    if (!stack_.empty()) {
        Frame& top = stack_.back();
        ++top.items;
        // A scalar has height 0 and a collection starts at 1. A sequence of scalars is 1, and a
        // mapping holding such a sequence is 2.
        top.height = std::max(top.height, height + 1);
    }
}

Status Reader::on_scalar(const yaml_event_t& e) {
    const auto& s = e.data.scalar;
    const std::string_view text(reinterpret_cast<const char*>(s.value), s.length);
    const bool plain = s.style == YAML_PLAIN_SCALAR_STYLE;
    const char* tag = reinterpret_cast<const char*>(s.tag);
    const TagKind kind = classify_tag(tag);
    Value::Data data;
    std::string shown_tag;
    switch (kind) {
        case TagKind::None:
            // The non-specific tag "!" makes a plain scalar a string.
            if (plain && tag == nullptr)
                data = resolve_plain(text);
            else
                data = std::string(text);
            break;
        // A !!seq or !!map tag on a scalar is ignored.
        case TagKind::Collection:
            data = plain ? resolve_plain(text) : Value::Data(std::string(text));
            break;
        case TagKind::Other:
            // The marked value is read as if it had no tag.
            data = plain ? resolve_plain(text) : Value::Data(std::string(text));
            shown_tag = display_tag(tag);
            break;
        default: {
            auto forced = resolve_core(kind, text);
            // Example: "!!int 1.5" fails parse_int and gives "invalid value '1.5' for tag !!int".
            if (!forced) {
                return error_at("invalid value '" + std::string(text) + "' for tag " + display_tag(tag), e.start_mark);
            }
            data = std::move(*forced);
            break;
        }
    }
    const Place where = place();
    const bool anchored = s.anchor != nullptr;
    NodeInfo info;
    // Shape and identity are worked out only for a key or an anchored node, since an alias to it
    // may later stand as a key and reuses this info.
    if (where.key || anchored) {
        info.shape = scalar_shape(data, !shown_tag.empty());
        info.kind = data.index();
        // A tagged scalar keeps an empty identity, so tagged keys are never found as duplicates.
        if (shown_tag.empty()) info.key_id = key_identity(data);
    }
    if (auto status = enter(where, info, e.start_mark); !status) return status;
    builder_.scalar(std::move(data), shown_tag, mark_of(e.start_mark), where);
    ++nodes_;
    // A scalar adds one node and height 0 to its parent.
    finish(anchored ? reinterpret_cast<const char*>(s.anchor) : std::string(), 1, 0, std::move(info));
    return {};
}

Status Reader::on_alias(const yaml_event_t& e) {
    const std::string name = reinterpret_cast<const char*>(e.data.alias.anchor);
    const auto it = anchors_.find(name);
    if (it == anchors_.end()) return error_at("unknown alias '" + name + "'", e.start_mark);
    const AnchorInfo& anchor = it->second;
    if (anchor.open) return error_at("alias '" + name + "' refers to a node that contains it", e.start_mark);
    // An alias charges the whole size of its anchored node, including aliases inside it, since
    // nodes_ already counted their copies.
    if (budget_.used + anchor.nodes > kMaxAliasNodes) {
        return error_at("alias expansion exceeds the limit of " + std::to_string(kMaxAliasNodes) + " nodes",
                        e.start_mark);
    }
    // The copy's height is added to the current depth. An alias cannot take nesting past kMaxDepth
    // even where the source itself stayed within it.
    if (stack_.size() + anchor.height > kMaxDepth) {
        return error_at("nesting depth exceeds the limit of " + std::to_string(kMaxDepth), e.start_mark);
    }
    const Place where = place();
    if (auto status = enter(where, anchor.info, e.start_mark); !status) return status;
    budget_.used += anchor.nodes;
    nodes_ += anchor.nodes;
    builder_.alias(anchor.id, mark_of(e.start_mark), where);
    // The nodes were counted above. An alias cannot carry an anchor, and it finishes with the
    // anchor's height so the parent's height covers the copy.
    finish({}, 0, anchor.height, {});
    return {};
}

Status Reader::on_start(const yaml_event_t& e, bool mapping) {
    // This is checked before pushing, so at most kMaxDepth frames are open.
    if (stack_.size() >= kMaxDepth) {
        return error_at("nesting depth exceeds the limit of " + std::to_string(kMaxDepth), e.start_mark);
    }
    const yaml_char_t* raw_tag = mapping ? e.data.mapping_start.tag : e.data.sequence_start.tag;
    const yaml_char_t* raw_anchor = mapping ? e.data.mapping_start.anchor : e.data.sequence_start.anchor;
    const char* tag = reinterpret_cast<const char*>(raw_tag);
    const TagKind kind = classify_tag(tag);
    std::string shown_tag;
    if (kind == TagKind::Other) {
        shown_tag = display_tag(tag);
    } else if (kind != TagKind::None && kind != TagKind::Collection) {
        // Scalar core tags such as !!int are refused on a collection.
        return error_at(
            std::string("tag ") + display_tag(tag) + " cannot apply to a " + (mapping ? "mapping" : "sequence"),
            e.start_mark);
    }
    const Place where = place();
    NodeInfo info;
    info.shape = KeyShape{KeyKind::Collection, !shown_tag.empty()};
    if (auto status = enter(where, info, e.start_mark); !status) return status;
    builder_.begin(mapping, shown_tag, mark_of(e.start_mark), where);
    Frame frame;
    frame.mapping = mapping;
    frame.first_key = keys_.size();
    frame.info = std::move(info);
    if (raw_anchor != nullptr) {
        frame.anchor = reinterpret_cast<const char*>(raw_anchor);
        // The name is registered at once with a default entry, whose open flag is true, so an
        // alias inside this collection finds it and is refused. finish replaces the entry at the
        // end.
        anchors_[frame.anchor] = AnchorInfo{};
    }
    // nodes_at_start is taken after the collection counts itself, hence the + 1 in on_end.
    ++nodes_;
    frame.nodes_at_start = nodes_;
    stack_.push_back(std::move(frame));
    return {};
}

void Reader::on_end() {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    // Dropping this collection's key records leaves keys_ holding only the keys of the enclosing
    // mappings.
    keys_.resize(frame.first_key);
    builder_.end();
    finish(frame.anchor, nodes_ - frame.nodes_at_start + 1, frame.height, std::move(frame.info));
}

// Builds the value tree of parse().
class ValueBuilder final : public NodeBuilder {
public:
    std::optional<Value> root;

    // Keys need no event here: they arrive as ordinary items, key before value.
    void key(const KeyShape&, std::size_t) override {}

    void scalar(Value::Data&& data, std::string_view tag, Mark mark, const Place&) override {
        Value v;
        v.data = std::move(data);
        v.line = mark.line;
        v.column = mark.column;
        push(wrap(std::move(v), tag));
    }

    void begin(bool mapping, std::string_view tag, Mark mark, const Place&) override {
        // first marks where this collection's items start in values_.
        open_.push_back(Open{mapping, std::string(tag), mark, values_.size()});
    }

    void end() override {
        Open open = std::move(open_.back());
        open_.pop_back();
        Value v;
        v.line = open.mark.line;
        v.column = open.mark.column;
        const auto first = values_.begin() + static_cast<std::ptrdiff_t>(open.first);
        if (open.mapping) {
            Mapping entries;
            // Items alternate key and value, so a mapping of n entries left 2n values.
            entries.reserve((values_.size() - open.first) / 2);
            for (auto it = first; it != values_.end(); it += 2) {
                entries.push_back(Entry{std::move(*it), std::move(*(it + 1))});
            }
            v.data = std::move(entries);
        } else {
            Sequence items;
            items.reserve(values_.size() - open.first);
            std::move(first, values_.end(), std::back_inserter(items));
            v.data = std::move(items);
        }
        // Erasing the consumed items leaves values_ with the parent's items only.
        values_.erase(first, values_.end());
        push(wrap(std::move(v), open.tag));
    }

    void anchor(std::size_t id) override {
        if (anchors_.size() <= id) anchors_.resize(id + 1);
        // The anchored node was just pushed: it is the root when no collection is open, and
        // otherwise the last finished item. The stored copy stays as it was, even after that item
        // is moved into its collection.
        anchors_[id] = std::make_shared<const Value>(open_.empty() ? *root : values_.back());
    }

    void alias(std::size_t id, Mark mark, const Place&) override {
        // Each alias yields a full copy carrying the alias's own line and column.
        Value copy = *anchors_[id];
        copy.line = mark.line;
        copy.column = mark.column;
        push(std::move(copy));
    }

private:
    struct Open {
        bool mapping = false;
        std::string tag;
        Mark mark;
        std::size_t first = 0;
    };

    // A tag wraps the value in Tagged, and the wrapper takes the same position.
    static Value wrap(Value v, std::string_view tag) {
        if (tag.empty()) return v;
        Value wrapped;
        wrapped.line = v.line;
        wrapped.column = v.column;
        wrapped.data = Tagged(std::string(tag), std::move(v));
        return wrapped;
    }

    void push(Value v) {
        if (open_.empty())
            root = std::move(v);
        else
            values_.push_back(std::move(v));
    }

    std::vector<Value> values_;  // finished items of the open collections
    std::vector<Open> open_;
    std::vector<std::shared_ptr<const Value>> anchors_;
};

}  // namespace

Status read(std::string_view text, NodeBuilder& builder, AliasBudget& budget) {
    Reader reader(text, builder, budget);
    return reader.run();
}

Status read(std::string_view text, NodeBuilder& builder) {
    // A fresh budget caps this text alone.
    AliasBudget budget;
    return read(text, builder, budget);
}

Result<Value> parse(std::string_view text, AliasBudget& budget) {
    ValueBuilder builder;
    if (auto status = read(text, builder, budget); !status) return std::move(status).error();
    // With no document, no root was pushed and the result is a default-constructed Value.
    return builder.root ? std::move(*builder.root) : Value{};
}

Result<Value> parse(std::string_view text) {
    AliasBudget budget;
    return parse(text, budget);
}

// True when the text, written unquoted, would still read as a string and not as null, a bool or a
// number.
bool plain_reads_as_string(std::string_view text) { return std::holds_alternative<std::string>(resolve_plain(text)); }

}  // namespace vf::yaml
