#pragma once

// Typed reading of records from a parsed JSON tree.
//
// A record reader is a declaration: a table of fields (key, missing-member rule,
// reader of the value) handed to read_record, which accepts the record's object
// form (members by key, in any order, unknown keys skipped) and its array form
// (the field values in field order). Value readers share one signature,
//     Status read_x(Reader&, const Json&, V& out),
// so they compose: read_list<read_x>, read_optional<read_x>, a field of a record.
// Errors carry the fixed reading messages ("missing field `f`", "invalid type:
// string \"x\", expected u64", ...). Reading never recurses deeper than the
// nesting of the records being read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_parse.hpp"

namespace vf::json_read {

// ---------------------------------------------------------------------------
// Texts of reading errors.

// The found description of a value: "null", "boolean `true`", "integer `3`",
// "floating point `3.0`", "string \"x\"", "sequence" or "map".
std::string describe(const Json& value);

// The expectation of an unknown-variant error: "`a`", "`a` or `b`",
// "one of `a`, `b`, `c`" ("there are no variants" for an empty list).
std::string expected_variants(std::span<const std::string_view> names);

// "struct X with N elements" ("... with 1 element") from "struct X".
std::string length_text(std::string_view expecting, std::size_t field_count);

// "N elements in sequence" ("1 element in sequence").
std::string elements_in_sequence(std::size_t count);

// ---------------------------------------------------------------------------
// The reading context: builds errors, and with the end positions of the parsed
// text places each one at the end of the value concerned (" at line N column M").
// Finding a position walks the tree and the text, so it is done only for the
// error that ends a read.

class Reader {
public:
    Reader() = default;
    explicit Reader(const JsonPositions* positions) : positions_(positions) {}

    // An error about `at`, positioned at its end (or at the end of the anchor).
    Error fail(const Json& at, std::string message) const;

    Error invalid_type(const Json& found, std::string_view expected) const;
    Error invalid_value(const Json& found, std::string_view expected) const;
    Error invalid_length(const Json& at, std::size_t length, std::string_view expected) const;
    Error missing_field(const Json& at, std::string_view name) const;
    Error duplicate_field(const Json& at, std::string_view name) const;
    Error unknown_variant(const Json& at, std::string_view text, std::span<const std::string_view> names) const;

    // While the returned guard lives, every error is positioned at the end of
    // `item` (an item whose members are read only after the whole item was taken
    // in). An outer anchor wins over an inner one.
    class Anchor {
    public:
        Anchor(const Anchor&) = delete;
        Anchor& operator=(const Anchor&) = delete;
        ~Anchor() {
            if (reader_ != nullptr) reader_->anchor_ = nullptr;
        }

    private:
        friend class Reader;
        explicit Anchor(Reader* reader) : reader_(reader) {}
        Reader* reader_;
    };
    [[nodiscard]] Anchor anchor(const Json& item);

private:
    const JsonPositions* positions_ = nullptr;
    const Json* anchor_ = nullptr;
};

// ---------------------------------------------------------------------------
// Value readers.

Status read_string(Reader& r, const Json& value, std::string& out);  // "a string"
Status read_bool(Reader& r, const Json& value, bool& out);           // "a boolean"
Status read_u8(Reader& r, const Json& value, std::uint8_t& out);     // "u8"
Status read_u64(Reader& r, const Json& value, std::uint64_t& out);   // "u64"
// Machine-word unsigned integers (element references, indices, line numbers).
Status read_usize(Reader& r, const Json& value, std::uint64_t& out);  // "usize"
Status read_i64(Reader& r, const Json& value, std::int64_t& out);     // "i64"
Status read_f64(Reader& r, const Json& value, double& out);           // "f64": any number
// A free JSON value, kept as it stands (null included).
Status read_json(Reader& r, const Json& value, Json& out);

// An integer from 0 to `max`: a negative or larger integer is a value error, any
// other value (a float too, even 3.0) a type error, both expecting `type_name`.
Status read_unsigned(Reader& r, const Json& value, std::uint64_t max, std::string_view type_name, std::uint64_t& out);
// An integer from `min` to `max`, errors as read_unsigned.
Status read_signed(Reader& r, const Json& value, std::int64_t min, std::int64_t max, std::string_view type_name,
                   std::int64_t& out);

template <class F>
struct reader_traits;
template <class V>
struct reader_traits<Status (*)(Reader&, const Json&, V&)> {
    using value_type = V;
};
// The type a value reader produces.
template <auto Read>
using read_value_t = typename reader_traits<decltype(Read)>::value_type;

// A JSON array, each element read by Read; anything else expects "a sequence".
template <auto Read>
Status read_list(Reader& r, const Json& value, std::vector<read_value_t<Read>>& out) {
    if (!value.is_array()) return r.invalid_type(value, "a sequence");
    out.clear();
    out.reserve(value.size());
    for (const Json& element : value) {
        if (Status s = Read(r, element, out.emplace_back()); !s.ok()) return s;
    }
    return {};
}

// A JSON object, each member's value read by Read, into a map keyed by member
// name (std::map, or a vector of pairs keeping member order); anything else
// expects "a map".
template <auto Read, class Map>
Status read_map(Reader& r, const Json& value, Map& out) {
    if (!value.is_object()) return r.invalid_type(value, "a map");
    out.clear();
    for (auto it = value.begin(); it != value.end(); ++it) {
        read_value_t<Read> item{};
        if (Status s = Read(r, it.value(), item); !s.ok()) return s;
        if constexpr (requires { out.emplace_back(it.key(), std::move(item)); }) {
            out.emplace_back(it.key(), std::move(item));
        } else {
            out.insert_or_assign(it.key(), std::move(item));
        }
    }
    return {};
}

// null as absent, anything else read by Read.
template <auto Read>
Status read_optional(Reader& r, const Json& value, std::optional<read_value_t<Read>>& out) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    return Read(r, value, out.emplace());
}

// ---------------------------------------------------------------------------
// Unit enumerations: the variant's name as a string, or an object with exactly
// one member whose key is the name and whose value is null (or, when
// `empty_object_is_unit`, the empty object). Sets `index` to the name's position.
Status read_unit_variant(Reader& r, const Json& value, std::span<const std::string_view> names, std::size_t& index,
                         bool empty_object_is_unit = false);

// The same for an enumeration type whose values are 0, 1, ... in name order.
// Names is a constexpr array of std::string_view with static storage.
template <class E, const auto& Names, bool EmptyObjectIsUnit = false>
Status read_enum(Reader& r, const Json& value, E& out) {
    std::size_t index = 0;
    if (Status s = read_unit_variant(r, value, Names, index, EmptyObjectIsUnit); !s.ok()) return s;
    out = static_cast<E>(index);
    return {};
}

// ---------------------------------------------------------------------------
// Records.

enum class FieldRule {
    required,        // a missing member is "missing field `f`"; in the array form the element must be present
    optional,        // a missing member or null reads as absent; in the array form the element must be present
    defaults_empty,  // a missing member or missing trailing element reads as empty; null is a type error
};

namespace detail {
template <class T>
inline constexpr char kRecordTag = 0;

template <class M>
struct member_traits;
template <class C, class V>
struct member_traits<V C::*> {
    using record = C;
    using value = V;
};
template <auto Member>
using member_record_t = typename member_traits<decltype(Member)>::record;
}  // namespace detail

// One field of a record: its key, its missing-member rule and the reader of its
// value. Made by required / optional / defaults_empty / list below.
struct FieldDef {
    std::string_view name;
    FieldRule rule;
    Status (*read)(Reader&, const Json&, void* record);
    const void* record_tag;  // the record type the field belongs to
    // For a list field made by `list`: empties the list, and appends one item
    // read from an element; lets a reader take a long list element by element.
    void (*clear_items)(void* record) = nullptr;
    Status (*append_item)(Reader&, const Json& element, void* record) = nullptr;
};

namespace detail {
template <auto Member, auto Read>
constexpr FieldDef field(std::string_view name, FieldRule rule) {
    using R = member_record_t<Member>;
    return {name,
            rule,
            [](Reader& r, const Json& v, void* out) -> Status { return Read(r, v, static_cast<R*>(out)->*Member); },
            &kRecordTag<R>,
            nullptr,
            nullptr};
}
}  // namespace detail

// A required field: Read fills the member.
template <auto Member, auto Read>
constexpr FieldDef required(std::string_view name) {
    return detail::field<Member, Read>(name, FieldRule::required);
}

// An optional field held in a std::optional member; Read reads a present value
// (into the member's emplaced value, or into the std::optional itself when
// that is what Read produces, for a value type without a default).
template <auto Member, auto Read>
constexpr FieldDef optional(std::string_view name) {
    using R = detail::member_record_t<Member>;
    using M = typename detail::member_traits<decltype(Member)>::value;
    if constexpr (std::is_same_v<read_value_t<Read>, M>) {
        return detail::field<Member, Read>(name, FieldRule::optional);
    } else {
        return {name,
                FieldRule::optional,
                [](Reader& r, const Json& v, void* out) -> Status {
                    return Read(r, v, (static_cast<R*>(out)->*Member).emplace());
                },
                &detail::kRecordTag<R>,
                nullptr,
                nullptr};
    }
}

// A list or index field that reads as empty when missing.
template <auto Member, auto Read>
constexpr FieldDef defaults_empty(std::string_view name) {
    return detail::field<Member, Read>(name, FieldRule::defaults_empty);
}

// A list field (a std::vector member) whose items ReadItem reads: a JSON array
// read as read_list<ReadItem>, which can also be read item by item.
template <auto Member, auto ReadItem>
constexpr FieldDef list(std::string_view name, FieldRule rule) {
    using R = detail::member_record_t<Member>;
    FieldDef def = detail::field<Member, read_list<ReadItem>>(name, rule);
    def.clear_items = [](void* out) { (static_cast<R*>(out)->*Member).clear(); };
    def.append_item = [](Reader& r, const Json& v, void* out) -> Status {
        return ReadItem(r, v, (static_cast<R*>(out)->*Member).emplace_back());
    };
    return def;
}

// A record's reading declaration: its expecting text ("struct SourceSpan", or
// "struct variant Union::Variant" for a tagged union's variant) and its fields in
// declaration order. The length text of the array form follows from both.
template <class T>
class RecordSpec {
public:
    consteval RecordSpec(std::string_view expecting, std::span<const FieldDef> fields)
        : expecting_(expecting), fields_(fields) {
        if (fields.size() > 64) throw "a record reads at most 64 fields";
        for (const FieldDef& field : fields) {
            if (field.record_tag != &detail::kRecordTag<T>) throw "field of another record type";
        }
    }
    std::string_view expecting() const { return expecting_; }
    std::span<const FieldDef> fields() const { return fields_; }

private:
    std::string_view expecting_;
    std::span<const FieldDef> fields_;
};

// The content of a tagged union's variant: the union's object without its tag
// member, or the union's array after its tag element.
class VariantContent {
public:
    VariantContent() = default;
    static VariantContent object(const Json& object, std::string_view tag) { return {&object, tag, 0}; }
    static VariantContent array(const Json& array, std::size_t first) { return {&array, {}, first}; }

    const Json& value() const { return *value_; }
    bool is_object() const { return value_->is_object(); }
    std::string_view tag() const { return tag_; }
    std::size_t first() const { return first_; }

private:
    VariantContent(const Json* value, std::string_view tag, std::size_t first)
        : value_(value), tag_(tag), first_(first) {}
    const Json* value_ = nullptr;
    std::string_view tag_;
    std::size_t first_ = 0;
};

namespace detail {
enum class Excess { fewer_elements_in_array, elements_in_sequence };
Status read_record(Reader& r, const Json& value, std::string_view expecting, std::span<const FieldDef> fields,
                   void* out);
Status read_record_object(Reader& r, const Json& object, std::string_view skip_key, std::span<const FieldDef> fields,
                          void* out);
Status read_record_array(Reader& r, const Json& array, std::size_t first, Excess excess, std::string_view expecting,
                         std::span<const FieldDef> fields, void* out);
}  // namespace detail

// Reads a record in its object or array form; any other value is
// "invalid type: ..., expected <expecting text>".
template <class T>
Status read_record(Reader& r, const Json& value, const RecordSpec<T>& spec, T& out) {
    return detail::read_record(r, value, spec.expecting(), spec.fields(), &out);
}

// Reads a tagged union variant's record from its content: in the object form by
// key, unknown keys skipped; in the array form by position, with elements left
// over failing as "invalid length N, expected M elements in sequence".
template <class T>
Status read_variant_record(Reader& r, const VariantContent& content, const RecordSpec<T>& spec, T& out) {
    if (content.is_object()) return detail::read_record_object(r, content.value(), content.tag(), spec.fields(), &out);
    return detail::read_record_array(r, content.value(), content.first(), detail::Excess::elements_in_sequence,
                                     spec.expecting(), spec.fields(), &out);
}

// The same into alternative I of a std::variant, which it makes the active one.
template <std::size_t I, class Union, class T>
Status read_variant_alternative(Reader& r, const VariantContent& content, const RecordSpec<T>& spec, Union& out) {
    return read_variant_record(r, content, spec, out.template emplace<I>());
}

// A variant without fields: any object content is accepted unread; array
// content must be empty.
Status read_unit_variant_content(Reader& r, const VariantContent& content);

// ---------------------------------------------------------------------------
// Tagged unions.

// A union tagged by a member of its own object ("kind"), the variant's fields
// beside it.
struct InternallyTaggedSpec {
    std::string_view expecting;  // "internally tagged enum X"
    std::span<const std::string_view> variants;
    std::string_view tag = "kind";
};

// Reads the tag of an internally tagged union: in the object form the tag
// member wherever it stands ("missing field `kind`" without one), in the array
// form the first element (an empty array misses it). The tag is a string naming
// a variant ("variant identifier" otherwise). Sets `variant` and the variant's
// `content`, to be read with read_variant_record or read_unit_variant_content.
Status read_internally_tagged(Reader& r, const Json& value, const InternallyTaggedSpec& spec, std::size_t& variant,
                              VariantContent& content);

// A union written as {"kind": tag, "value": content}.
struct AdjacentlyTaggedSpec {
    std::string_view expecting;  // "adjacently tagged enum X"
    std::span<const std::string_view> variants;
    std::uint64_t unit_variants = 0;  // bit i set: variant i has no content
    std::string_view tag = "kind";
    std::string_view content = "value";
};

namespace detail {
using ContentCallback = Status (*)(void* context, std::size_t variant, const Json* content, bool held_back);
Status read_adjacently_tagged(Reader& r, const Json& value, const AdjacentlyTaggedSpec& spec, bool held_back,
                              ContentCallback callback, void* context);
}  // namespace detail

// Reads an adjacently tagged union and calls
//     read_content(std::size_t variant, const Json* content, bool held_back) -> Status
// with the content's value (nullptr when a variant without content has no
// content member). Object form: "kind" and "value" in either order, other
// members skipped; when "value" stands before "kind" the content is held back
// and `held_back` is true. Array form: exactly [tag, content].
// `held_back` given here widens the rules for unions nested in held-back
// content: an array tag may be the variant's number, an object tag's single
// member may hold {}, and an array of more than two elements expects
// "2 elements in sequence".
template <class F>
Status read_adjacently_tagged(Reader& r, const Json& value, const AdjacentlyTaggedSpec& spec, bool held_back,
                              F&& read_content) {
    auto callback = [](void* context, std::size_t variant, const Json* content, bool inner_held_back) -> Status {
        return (*static_cast<std::remove_reference_t<F>*>(context))(variant, content, inner_held_back);
    };
    void* context = const_cast<void*>(static_cast<const void*>(std::addressof(read_content)));
    return detail::read_adjacently_tagged(r, value, spec, held_back, callback, context);
}

// ---------------------------------------------------------------------------

// Runs a value reader over a whole value, leaving nothing of a failed read.
template <auto Read>
Result<read_value_t<Read>> read_value(Reader& r, const Json& value) {
    read_value_t<Read> out{};
    if (Status s = Read(r, value, out); !s.ok()) return std::move(s).error();
    return out;
}

template <auto Read>
Result<read_value_t<Read>> read_value(const Json& value) {
    Reader r;
    return read_value<Read>(r, value);
}

}  // namespace vf::json_read
