/*
 * Reads typed values out of a parsed Json tree and words the errors for values that do not fit.
 * Every error goes through Reader::fail, which appends the end position of the offending value, or
 * of the anchored value while an anchor is held, when the Reader has positions. The read_*
 * functions check one value's kind and range, write it to an out parameter and return a Status.
 * Records come from objects by field name or from arrays by position, each field through its
 * FieldDef callback; tagged variants find the variant index first and hand on the remaining
 * content.
 */
#include "support/json_read.hpp"

#include <limits>

#include "support/utf8.hpp"

namespace vf::json_read {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// `text` between quotation marks, with the quotation mark, the backslash and
// control characters escaped (\t \r \n \0, others as \u{hex}).
std::string quote(std::string_view text) {
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const auto lead = static_cast<unsigned char>(text[pos]);
        // The length comes from the lead byte alone: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4, and
        // a continuation byte such as 0x85 also gets 2; substr shortens a slice that runs past the
        // end, so utf8::is_valid decides whether the bytes form a character.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = lead;
        if (length == 1) {
            ++pos;
        } else if (utf8::is_valid(text.substr(start, length))) {
            // decode has to move pos past the sequence, since the plain copy below takes the bytes
            // from start to pos.
            cp = utf8::decode(text, pos);
        } else {
            out.push_back(text[pos++]);  // a byte outside any well-formed sequence stays as it is
            continue;
        }
        // Characters with a short escape are written and the loop moves on; all others fall to the
        // checks below.
        switch (cp) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case 0:
                out += "\\0";
                continue;
            default:
                break;
        }
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            std::string digits;
            for (char32_t v = cp; v != 0; v >>= 4) digits.insert(digits.begin(), kHexDigits[v & 0xF]);
            out += "\\u{" + digits + "}";
            continue;
        }
        out.append(text, start, pos - start);
    }
    out += '"';
    return out;
}

// Returns names.size() when text is absent, the value callers compare against; with repeated names
// the first index wins.
std::size_t find_name(std::span<const std::string_view> names, std::string_view text) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return i;
    }
    return names.size();
}

// Reads a tag that names a variant: a string, or (when `accept_index`) the
// variant's number.
Status read_variant_identifier(Reader& r, const Json& tag, std::span<const std::string_view> names, bool accept_index,
                               std::size_t& variant) {
    if (tag.is_string()) {
        const auto& text = tag.get_ref<const std::string&>();
        variant = find_name(names, text);
        if (variant == names.size()) return r.unknown_variant(tag, text, names);
        return {};
    }
    // Signed storage counts only when not negative; floats never count, so 1.0 is an invalid type
    // rather than an index.
    const bool non_negative_integer =
        tag.is_number_unsigned() || (tag.is_number_integer() && tag.get<std::int64_t>() >= 0);
    // An index is taken only when the caller allows it; with 3 names, 3 fails with "variant index
    // 0 <= i < 3".
    if (accept_index && non_negative_integer) {
        const auto index = tag.get<std::uint64_t>();
        if (index >= names.size()) {
            return r.invalid_value(tag, "variant index 0 <= i < " + std::to_string(names.size()));
        }
        variant = static_cast<std::size_t>(index);
        return {};
    }
    return r.invalid_type(tag, "variant identifier");
}

}  // namespace

// ---------------------------------------------------------------------------

std::string describe(const Json& value) {
    // Wording for the "invalid type" and "invalid value" messages: strings quoted and escaped by
    // quote, containers named only by kind, discarded values read as null.
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case Json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float:
            return "floating point `" + format_float(value.get<double>()) + "`";
        case Json::value_t::string:
            return "string " + quote(value.get_ref<const std::string&>());
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        case Json::value_t::binary:
            return "byte array";
        case Json::value_t::discarded:
            return "null";
    }
    return "null";
}

// No names give "there are no variants", two give "`a` or `b`", three give "one of `a`, `b`, `c`".
std::string expected_variants(std::span<const std::string_view> names) {
    auto quoted = [](std::string_view name) { return "`" + std::string(name) + "`"; };
    switch (names.size()) {
        case 0:
            return "there are no variants";
        case 1:
            return quoted(names[0]);
        case 2:
            return quoted(names[0]) + " or " + quoted(names[1]);
        default:
            break;
    }
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += quoted(names[i]);
    }
    return out;
}

// For example ("a tuple", 1) gives "a tuple with 1 element".
std::string length_text(std::string_view expecting, std::size_t field_count) {
    return std::string(expecting) + " with " + std::to_string(field_count) +
           (field_count == 1 ? " element" : " elements");
}

std::string elements_in_sequence(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

// ---------------------------------------------------------------------------

Error Reader::fail(const Json& at, std::string message) const {
    // A held anchor takes precedence over the value at fault, so an error deep inside an anchored
    // item is placed at that item's end. When end_of finds no position, as for a value outside the
    // parsed tree, the message goes out without one.
    if (positions_ != nullptr) {
        const Json& place = anchor_ != nullptr ? *anchor_ : at;
        if (const auto end = positions_->end_of(place)) message = with_position(std::move(message), *end);
    }
    return Error(std::move(message));
}

Error Reader::invalid_type(const Json& found, std::string_view expected) const {
    return fail(found, "invalid type: " + describe(found) + ", expected " + std::string(expected));
}

Error Reader::invalid_value(const Json& found, std::string_view expected) const {
    return fail(found, "invalid value: " + describe(found) + ", expected " + std::string(expected));
}

Error Reader::invalid_length(const Json& at, std::size_t length, std::string_view expected) const {
    return fail(at, "invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Error Reader::missing_field(const Json& at, std::string_view name) const {
    return fail(at, "missing field `" + std::string(name) + "`");
}

Error Reader::duplicate_field(const Json& at, std::string_view name) const {
    return fail(at, "duplicate field `" + std::string(name) + "`");
}

Error Reader::unknown_variant(const Json& at, std::string_view text, std::span<const std::string_view> names) const {
    std::string message = "unknown variant `" + std::string(text) + "`, ";
    // With no names the message reads "unknown variant `x`, there are no variants", without
    // "expected".
    if (!names.empty()) message += "expected ";
    message += expected_variants(names);
    return fail(at, std::move(message));
}

Reader::Anchor Reader::anchor(const Json& item) {
    // Only the outermost call sets the anchor; a nested call returns an Anchor built from nullptr
    // and leaves the earlier anchor in place.
    if (anchor_ != nullptr) return Anchor(nullptr);
    anchor_ = &item;
    return Anchor(this);
}

// ---------------------------------------------------------------------------

Status read_string(Reader& r, const Json& value, std::string& out) {
    if (!value.is_string()) return r.invalid_type(value, "a string");
    out = value.get_ref<const std::string&>();
    return {};
}

Status read_bool(Reader& r, const Json& value, bool& out) {
    if (!value.is_boolean()) return r.invalid_type(value, "a boolean");
    out = value.get<bool>();
    return {};
}

// Either integer storage kind is accepted; a float, string or other kind is an invalid type, and a
// negative or too large integer an invalid value named by type_name, e.g. 256 read as u8 gives
// "invalid value: integer `256`, expected u8".
Status read_unsigned(Reader& r, const Json& value, std::uint64_t max, std::string_view type_name, std::uint64_t& out) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > max) return r.invalid_value(value, type_name);
        out = v;
        return {};
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < 0 || static_cast<std::uint64_t>(v) > max) return r.invalid_value(value, type_name);
        out = static_cast<std::uint64_t>(v);
        return {};
    }
    return r.invalid_type(value, type_name);
}

Status read_signed(Reader& r, const Json& value, std::int64_t min, std::int64_t max, std::string_view type_name,
                   std::int64_t& out) {
    // Unsigned storage is checked against max only; the max < 0 test keeps a negative max from
    // being cast to a huge unsigned bound, so every unsigned value is out of range then.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (max < 0 || v > static_cast<std::uint64_t>(max)) return r.invalid_value(value, type_name);
        out = static_cast<std::int64_t>(v);
        return {};
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < min || v > max) return r.invalid_value(value, type_name);
        out = v;
        return {};
    }
    return r.invalid_type(value, type_name);
}

Status read_u8(Reader& r, const Json& value, std::uint8_t& out) {
    std::uint64_t v = 0;
    if (Status s = read_unsigned(r, value, 0xFF, "u8", v); !s.ok()) return s;
    out = static_cast<std::uint8_t>(v);
    return {};
}

Status read_u64(Reader& r, const Json& value, std::uint64_t& out) {
    return read_unsigned(r, value, std::numeric_limits<std::uint64_t>::max(), "u64", out);
}

Status read_usize(Reader& r, const Json& value, std::uint64_t& out) {
    return read_unsigned(r, value, std::numeric_limits<std::uint64_t>::max(), "usize", out);
}

Status read_i64(Reader& r, const Json& value, std::int64_t& out) {
    return read_signed(r, value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                       "i64", out);
}

Status read_f64(Reader& r, const Json& value, double& out) {
    if (!value.is_number()) return r.invalid_type(value, "f64");
    out = value.get<double>();
    return {};
}

Status read_json(Reader&, const Json& value, Json& out) {
    out = value;
    return {};
}

// Accepts a name string, or a map with exactly one key naming the variant whose value is null (or
// an empty object when empty_object_is_unit). {"A": 1} fails as "invalid type: integer `1`,
// expected unit" placed at the 1; an unknown key is placed at the whole map.
Status read_unit_variant(Reader& r, const Json& value, std::span<const std::string_view> names, std::size_t& index,
                         bool empty_object_is_unit) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        index = find_name(names, text);
        if (index == names.size()) return r.unknown_variant(value, text, names);
        return {};
    }
    if (!value.is_object()) return r.invalid_type(value, "string or map");
    if (value.size() != 1) return r.invalid_value(value, "map with a single key");
    const auto member = value.begin();
    index = find_name(names, member.key());
    if (index == names.size()) return r.unknown_variant(value, member.key(), names);
    const Json& unit = member.value();
    if (unit.is_null() || (empty_object_is_unit && unit.is_object() && unit.empty())) return {};
    return r.invalid_type(unit, "unit");
}

// ---------------------------------------------------------------------------

namespace detail {

Status read_record_object(Reader& r, const Json& object, std::string_view skip_key, std::span<const FieldDef> fields,
                          void* out) {
    // One bit per field index, so this mask covers fields 0 to 63.
    std::uint64_t seen = 0;
    std::size_t hint = 0;  // members usually come in field order
    for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) {
        // skip_key names a member that is not a field, such as the tag of an internally tagged
        // object; empty means none.
        if (!skip_key.empty() && key == skip_key) continue;
        std::size_t index = fields.size();
        // The search starts after the last matched field and wraps around, so with fields a, b, c
        // and members in that order each key matches on the first comparison.
        for (std::size_t n = 0; n < fields.size(); ++n) {
            const std::size_t i = (hint + n) % fields.size();
            if (fields[i].name == key) {
                index = i;
                break;
            }
        }
        if (index == fields.size()) continue;  // not a field: skipped unread
        hint = index + 1;
        const std::uint64_t bit = std::uint64_t{1} << index;
        // A key seen twice, as kept by keep_repeated_keys parsing, is reported at the object
        // before its second value is read.
        if ((seen & bit) != 0) return r.duplicate_field(object, key);
        seen |= bit;
        const FieldDef& field = fields[index];
        // An optional field set to null counts as present but is not read, so its target in out
        // keeps what it held.
        if (field.rule == FieldRule::optional && value.is_null()) continue;
        if (Status s = field.read(r, value, out); !s.ok()) return s;
    }
    // Only required fields must appear; fields of other rules may be absent.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if ((seen & (std::uint64_t{1} << i)) == 0 && fields[i].rule == FieldRule::required) {
            return r.missing_field(object, fields[i].name);
        }
    }
    return {};
}

Status read_record_array(Reader& r, const Json& array, std::size_t first, Excess excess, std::string_view expecting,
                         std::span<const FieldDef> fields, void* out) {
    const auto& elements = array.get_ref<const Json::array_t&>();
    // Elements before first are not fields: first is 1 when element 0 is a variant tag.
    const std::size_t count = elements.size() > first ? elements.size() - first : 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& field = fields[i];
        // Past the end of the array only defaults_empty fields may be left out; otherwise the
        // error counts i elements, e.g. 3 fields over 2 elements give "invalid length 2, expected
        // <expecting> with 3 elements".
        if (i >= count) {
            if (field.rule == FieldRule::defaults_empty) continue;
            return r.invalid_length(array, i, length_text(expecting, fields.size()));
        }
        const Json& value = elements[first + i];
        if (field.rule == FieldRule::optional && value.is_null()) continue;
        if (Status s = field.read(r, value, out); !s.ok()) return s;
    }
    // With 2 fields and 3 elements after first, fewer_elements_in_array gives "invalid length N,
    // expected fewer elements in array" with N the whole array size, the other wording "invalid
    // length 3, expected 2 elements in sequence".
    if (count > fields.size()) {
        if (excess == Excess::fewer_elements_in_array) {
            return r.invalid_length(array, elements.size(), "fewer elements in array");
        }
        return r.invalid_length(array, count, elements_in_sequence(fields.size()));
    }
    return {};
}

Status read_record(Reader& r, const Json& value, std::string_view expecting, std::span<const FieldDef> fields,
                   void* out) {
    if (value.is_object()) return read_record_object(r, value, {}, fields, out);
    if (value.is_array()) {
        return read_record_array(r, value, 0, Excess::fewer_elements_in_array, expecting, fields, out);
    }
    return r.invalid_type(value, expecting);
}

}  // namespace detail

Status read_unit_variant_content(Reader& r, const VariantContent& content) {
    // Object content is accepted whatever other members it holds; array content after the tag must
    // be empty, so ["Unit", 5] gives "invalid length 1, expected 0 elements in sequence".
    if (content.is_object()) return {};
    const std::size_t size = content.value().size();
    const std::size_t count = size > content.first() ? size - content.first() : 0;
    if (count > 0) return r.invalid_length(content.value(), count, elements_in_sequence(0));
    return {};
}

// ---------------------------------------------------------------------------

Status read_internally_tagged(Reader& r, const Json& value, const InternallyTaggedSpec& spec, std::size_t& variant,
                              VariantContent& content) {
    // The tag member may stand anywhere and is read as a name, never an index, at each occurrence,
    // so a bad first tag is reported before a later duplicate. The content is the object itself
    // with the tag skipped.
    if (value.is_object()) {
        bool found = false;
        for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
            if (key != spec.tag) continue;
            if (found) return r.duplicate_field(value, spec.tag);
            found = true;
            if (Status s = read_variant_identifier(r, member, spec.variants, false, variant); !s.ok()) return s;
        }
        if (!found) return r.missing_field(value, spec.tag);
        content = VariantContent::object(value, spec.tag);
        return {};
    }
    if (value.is_array()) {
        // Element 0 is the tag and the content starts at element 1; an empty array lacks the tag.
        if (value.empty()) return r.missing_field(value, spec.tag);
        if (Status s = read_variant_identifier(r, value.front(), spec.variants, false, variant); !s.ok()) return s;
        content = VariantContent::array(value, 1);
        return {};
    }
    return r.invalid_type(value, spec.expecting);
}

namespace detail {

Status read_adjacently_tagged(Reader& r, const Json& value, const AdjacentlyTaggedSpec& spec, bool held_back,
                              ContentCallback callback, void* context) {
    // A set bit in unit_variants marks a unit variant; variants numbered 64 or more are always
    // taken to have content.
    auto has_content = [&](std::size_t variant) { return variant >= 64 || ((spec.unit_variants >> variant) & 1) == 0; };

    // Array form is [tag, content]; the tag may be an index only when held_back. The content
    // reaches the callback before the length is checked, so a content error wins over a too long
    // array.
    if (value.is_array()) {
        const auto& elements = value.get_ref<const Json::array_t&>();
        if (elements.empty()) return r.invalid_length(value, 0, spec.expecting);
        std::size_t variant = 0;
        if (Status s = read_variant_identifier(r, elements[0], spec.variants, held_back, variant); !s.ok()) return s;
        if (elements.size() == 1) return r.invalid_length(value, 1, spec.expecting);
        if (Status s = callback(context, variant, &elements[1], held_back); !s.ok()) return s;
        if (elements.size() > 2) {
            return r.invalid_length(value, elements.size(),
                                    held_back ? elements_in_sequence(2) : std::string("fewer elements in array"));
        }
        return {};
    }
    if (!value.is_object()) return r.invalid_type(value, spec.expecting);

    // Walk the tag and content members in their order; others are skipped.
    enum class Key { tag, content, none };
    const auto& members = value.get_ref<const Json::object_t&>();
    auto it = members.begin();
    // Shares the iterator it, so each call resumes after the member the previous call returned.
    auto next_key = [&](const Json*& member) {
        for (; it != members.end(); ++it) {
            const Key key = it->first == spec.tag ? Key::tag : it->first == spec.content ? Key::content : Key::none;
            if (key == Key::none) continue;
            member = &it->second;
            ++it;
            return key;
        }
        return Key::none;
    };
    // After the tag and the content, a further one is a duplicate.
    auto finish = [&]() -> Status {
        const Json* extra = nullptr;
        switch (next_key(extra)) {
            case Key::tag:
                return r.duplicate_field(value, spec.tag);
            case Key::content:
                return r.duplicate_field(value, spec.content);
            case Key::none:
                break;
        }
        return {};
    };

    const Json* first = nullptr;
    switch (next_key(first)) {
        case Key::none:
            return r.missing_field(value, spec.tag);
        case Key::tag: {
            std::size_t variant = 0;
            // The tag is read as a unit variant: a name, or a single-key map with a null value (or
            // an empty object when held_back).
            if (Status s = read_unit_variant(r, *first, spec.variants, variant, held_back); !s.ok()) return s;
            const Json* content = nullptr;
            switch (next_key(content)) {
                case Key::tag:
                    return r.duplicate_field(value, spec.tag);
                case Key::content:
                    if (Status s = callback(context, variant, content, held_back); !s.ok()) return s;
                    return finish();
                case Key::none:
                    // Without a content member only a unit variant is complete; the callback then
                    // gets nullptr as its content.
                    if (has_content(variant)) return r.missing_field(value, spec.content);
                    return callback(context, variant, nullptr, held_back);
            }
            break;
        }
        case Key::content: {
            // The content comes first: it is held back until the tag is known.
            const Json* tag = nullptr;
            switch (next_key(tag)) {
                case Key::none:
                    return r.missing_field(value, spec.tag);
                case Key::content:
                    return r.duplicate_field(value, spec.content);
                case Key::tag: {
                    std::size_t variant = 0;
                    if (Status s = read_unit_variant(r, *tag, spec.variants, variant, held_back); !s.ok()) return s;
                    // Content found before the tag is always passed as held back, whatever the
                    // caller's held_back.
                    if (Status s = callback(context, variant, first, true); !s.ok()) return s;
                    return finish();
                }
            }
            break;
        }
    }
    return {};
}

}  // namespace detail

}  // namespace vf::json_read
