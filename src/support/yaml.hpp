#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/error.hpp"

namespace vf::yaml {

// The YAML value tree (YAML 1.2 core schema): null, boolean, unsigned or
// signed integer, float, string, sequence, mapping with keys of any kind kept
// in written order, and tagged value.

struct Value;
struct Entry;

struct Null {
    friend bool operator==(Null, Null) = default;
};

using Sequence = std::vector<Value>;
using Mapping = std::vector<Entry>;

// A value marked with a tag other than the core tags. `tag` keeps one leading
// '!': "!foo" for !foo, "!!set" for tag:yaml.org,2002:set, "!uri" for !<uri>.
class Tagged {
public:
    Tagged(std::string tag, Value value);
    Tagged(const Tagged& other);
    Tagged(Tagged&&) noexcept;
    Tagged& operator=(const Tagged& other);
    Tagged& operator=(Tagged&&) noexcept;
    ~Tagged();

    std::string tag;
    Value& value() { return *value_; }
    const Value& value() const { return *value_; }

private:
    std::unique_ptr<Value> value_;
};

struct Value {
    using Data = std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Sequence, Mapping, Tagged>;

    Data data;
    // 1-based position of the node's first character in the text read.
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    bool is_null() const { return std::holds_alternative<Null>(data); }
    bool is_bool() const { return std::holds_alternative<bool>(data); }
    bool is_unsigned() const { return std::holds_alternative<std::uint64_t>(data); }
    bool is_signed() const { return std::holds_alternative<std::int64_t>(data); }
    bool is_float() const { return std::holds_alternative<double>(data); }
    bool is_string() const { return std::holds_alternative<std::string>(data); }
    bool is_sequence() const { return std::holds_alternative<Sequence>(data); }
    bool is_mapping() const { return std::holds_alternative<Mapping>(data); }
    bool is_tagged() const { return std::holds_alternative<Tagged>(data); }

    bool as_bool() const { return std::get<bool>(data); }
    std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data); }
    std::int64_t as_signed() const { return std::get<std::int64_t>(data); }
    double as_float() const { return std::get<double>(data); }
    const std::string& as_string() const { return std::get<std::string>(data); }
    std::string& as_string() { return std::get<std::string>(data); }
    const Sequence& as_sequence() const { return std::get<Sequence>(data); }
    Sequence& as_sequence() { return std::get<Sequence>(data); }
    const Mapping& as_mapping() const { return std::get<Mapping>(data); }
    Mapping& as_mapping() { return std::get<Mapping>(data); }
    const Tagged& as_tagged() const { return std::get<Tagged>(data); }
    Tagged& as_tagged() { return std::get<Tagged>(data); }

    // The first entry whose key is the string `key`, or null.
    const Value* find(std::string_view key) const;
};

struct Entry {
    Value key;
    Value value;
};

// Limits of one read. The limit of nodes produced by alias copies,
// 1,000,000, is kMaxAliasNodes in yaml.cpp.
inline constexpr std::size_t kMaxDepth = 128;
// The longest line, in bytes without its line break.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// Reads `text` as one YAML document (none gives null; more than one is an
// error). Errors read "<problem> at line L column C", 1-based and relative to
// `text`: libyaml's problems (after their context), unknown aliases, the
// nesting, alias and line length limits, core tags whose text does not fit, and repeated
// mapping keys, including different keys that become the same JSON member
// name (1 and '1').
Result<Value> parse(std::string_view text);

// The allowance of alias copies shared by several reads: the copies made by
// every read given the same budget count together against the alias limit, so
// many small texts (the regions of one source) cannot each expand to the limit.
struct AliasBudget {
    std::size_t used = 0;  // nodes produced by alias copies so far
};

Result<Value> parse(std::string_view text, AliasBudget& budget);

// ---------------------------------------------------------------------------
// The reading engine behind parse(), for readers that build a tree of their
// own (for example straight into JSON values) with the same resolution,
// limits, duplicate-key checks and error texts.

// 1-based position in the text read.
struct Mark {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

// Where a node stands: `depth` is the number of collections around it (0 for
// the document's root node), `key` whether it is a mapping key.
struct Place {
    std::size_t depth = 0;
    bool key = false;
};

// What a mapping key is, told before any of the key's own nodes are read.
enum class KeyKind { Null, Bool, Integer, Float, NonFiniteFloat, String, Collection };
struct KeyShape {
    KeyKind kind = KeyKind::Null;
    bool tagged = false;  // marked with a tag other than the core tags
};

// The shape of a scalar key with the resolved value `data`.
KeyShape scalar_shape(const Value::Data& data, bool tagged);

// Receives the nodes of one document in document order. Scalars arrive
// resolved; `tag` is the shown form of a tag other than the core tags (empty
// when there is none). Every collection is opened by begin() and closed by
// end(), so a builder keeps its own explicit stack.
class NodeBuilder {
public:
    virtual ~NodeBuilder() = default;
    virtual void key(const KeyShape& shape, std::size_t depth) = 0;
    virtual void scalar(Value::Data&& data, std::string_view tag, Mark mark, const Place& place) = 0;
    virtual void begin(bool mapping, std::string_view tag, Mark mark, const Place& place) = 0;
    virtual void end() = 0;
    // The node that has just been finished is anchor number `id`; numbers
    // are given in increasing order and never reused.
    virtual void anchor(std::size_t id) = 0;
    // The next node is a copy of anchor `id`.
    virtual void alias(std::size_t id, Mark mark, const Place& place) = 0;
};

// Reads `text` as one YAML document into `builder`. An empty document
// delivers no node. Errors are those of parse().
Status read(std::string_view text, NodeBuilder& builder);
Status read(std::string_view text, NodeBuilder& builder, AliasBudget& budget);

// The JSON member name of a key: a string as it is, an integer, a boolean or a
// finite float as its text; empty for any other key.
bool member_name(const Value& key, std::string& out);

// The value of `text` written as an untagged plain scalar (core schema).
Value::Data resolve_plain(std::string_view text);

// Reads `text` without libyaml when it is written in the plain block form:
// block mappings and sequences of one-line plain scalars in printable ASCII
// (no comments, quotes, flow collections, tags, anchors or empty values),
// under a top-level mapping. Delivers to `builder` the nodes read() would
// deliver, with the same marks. False when the text is not in that form (or
// holds a repeated key): `builder` may then have received some nodes and is
// to be discarded, and the text read by read().
bool read_plain(std::string_view text, NodeBuilder& builder);

// True when `text`, written as an untagged plain scalar, reads back as a
// string (and not as null, a boolean or a number) under the rules of parse().
bool plain_reads_as_string(std::string_view text);

}  // namespace vf::yaml
