/*
 * Writes JSON text. format_float lays out a double in the shortest digits that read back to it.
 * JsonWriter emits values one call at a time into a buffer, keeping one flag byte per open object
 * or array that decides the comma, newline and indentation before each value. key() marks the next
 * value as its own, so no separator comes between them. value() walks a whole Json tree through
 * the same calls, and the to_*_json helpers return a writer's output as a string.
 */
#include "support/json.hpp"

#include <charconv>
#include <cmath>

#include "support/json_pieces.hpp"
#include "support/quoted_string.hpp"
#include "support/utf8.hpp"

namespace vf {

// Takes the shortest scientific form, then places the point k digits in, using fixed notation for
// k from -4 to 16 and scientific otherwise. 1234.5 is "1.2345e+03", with digits 12345 and k 4,
// giving "1234.5". 100.0 has digits 1 and k 3, giving "100.0". 1e20 has k 21, giving "1e20".
std::string format_float(double value) {
    // JSON has no number for NaN or infinity, so they become null.
    if (std::isnan(value) || std::isinf(value)) return "null";
    // Zero keeps its sign: -0.0 is written "-0.0".
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    // sci looks like "-d.ddde-XX" or "de+XX".
    std::size_t pos = 0;
    const bool negative = sci[0] == '-';
    if (negative) ++pos;
    const auto e = sci.find('e');
    std::string digits;
    for (std::size_t i = pos; i < e; ++i) {
        if (sci[i] != '.') digits.push_back(sci[i]);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = 0;
    // from_chars takes no leading '+', so it is skipped. The exponent counts places after the
    // first digit, so k is the number of digits before the point.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    const int k = exponent + 1;
    const int n = static_cast<int>(digits.size());

    std::string out;
    if (negative) out.push_back('-');
    if (k > -5 && k <= 16) {
        // 0.00012 has k -3, giving "0." then three zeros then "12".
        if (k <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-k), '0');
            out += digits;
        } else if (k >= n) {
            out += digits;
            out.append(static_cast<std::size_t>(k - n), '0');
            out += ".0";
        } else {
            out.append(digits, 0, static_cast<std::size_t>(k));
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(k));
        }
    } else {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out += std::to_string(k - 1);
    }
    return out;
}

void append_json_string(std::string& out, std::string_view text) { append_quoted<QuotedForm::JsonString>(out, text); }

JsonWriter::JsonWriter(TextPieces& pieces, bool compact) : out_(pieces.buffer()), pieces_(&pieces), compact_(compact) {}

// After a key, the value follows its ": " at once, and at top level nothing comes before a value.
// Inside a container, each value after the first gets a comma. In pretty form each value also
// starts a new line, indented two spaces per open level.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (open_.empty()) return;
    unsigned char& top = open_.back();
    // Only record containers offer pieces_ a flush, and only here, before a member begins. pieces_
    // may be null, so it is checked first.
    if ((top & kRecords) != 0 && pieces_ != nullptr) pieces_->flush_if_full();
    if (compact_) {
        if ((top & kHasMembers) != 0) out_.push_back(',');
        top |= kHasMembers;
        return;
    }
    out_ += (top & kHasMembers) != 0 ? ",\n" : "\n";
    top |= kHasMembers;
    out_.append(open_.size() * 2, ' ');
}

void JsonWriter::open(char bracket, unsigned char records) {
    // The bracket counts as a member of the enclosing container, so it takes that container's
    // separator first.
    before_value();
    out_.push_back(bracket);
    open_.push_back(records);
}

void JsonWriter::close(char bracket) {
    // An empty container closes right after its bracket, as "{}". A filled one closes on its own
    // line, indented for the level it returns to.
    const bool had = (open_.back() & kHasMembers) != 0;
    open_.pop_back();
    if (had && !compact_) {
        out_.push_back('\n');
        out_.append(open_.size() * 2, ' ');
    }
    out_.push_back(bracket);
}

JsonWriter& JsonWriter::begin_object() {
    open('{', 0);
    return *this;
}
JsonWriter& JsonWriter::begin_record_object() {
    open('{', kRecords);
    return *this;
}
JsonWriter& JsonWriter::end_object() {
    close('}');
    return *this;
}
JsonWriter& JsonWriter::begin_array() {
    open('[', 0);
    return *this;
}
JsonWriter& JsonWriter::begin_record_array() {
    open('[', kRecords);
    return *this;
}
JsonWriter& JsonWriter::end_array() {
    close(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    before_value();
    append_json_string(out_, name);
    out_ += compact_ ? ":" : ": ";
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::null() {
    before_value();
    out_ += "null";
    return *this;
}
JsonWriter& JsonWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
    return *this;
}
JsonWriter& JsonWriter::integer(std::int64_t value) {
    before_value();
    // 24 bytes hold the longest 64-bit value, "-9223372036854775808", which is 20 characters.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, res.ptr);
    return *this;
}
JsonWriter& JsonWriter::unsigned_integer(std::uint64_t value) {
    before_value();
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, res.ptr);
    return *this;
}
JsonWriter& JsonWriter::floating(double value) {
    before_value();
    out_ += format_float(value);
    return *this;
}
JsonWriter& JsonWriter::string(std::string_view value) {
    before_value();
    append_json_string(out_, value);
    return *this;
}

JsonWriter& JsonWriter::value(const Json& root) {
    struct Frame {
        const Json* node;
        Json::const_iterator it;
    };
    // An explicit stack of iterators replaces recursion, so nesting depth is bounded by the heap
    // rather than the call stack.
    std::vector<Frame> stack;
    auto emit = [&](const Json& v) {
        switch (v.type()) {
            case Json::value_t::null:
                null();
                break;
            case Json::value_t::boolean:
                boolean(v.get<bool>());
                break;
            case Json::value_t::number_integer:
                integer(v.get<std::int64_t>());
                break;
            case Json::value_t::number_unsigned:
                unsigned_integer(v.get<std::uint64_t>());
                break;
            case Json::value_t::number_float:
                floating(v.get<double>());
                break;
            case Json::value_t::string:
                string(v.get_ref<const std::string&>());
                break;
            // Binary and discarded values have no JSON text and are written as null.
            case Json::value_t::binary:
                null();
                break;
            case Json::value_t::discarded:
                null();
                break;
            case Json::value_t::object:
                begin_object();
                stack.push_back({&v, v.cbegin()});
                break;
            case Json::value_t::array:
                begin_array();
                stack.push_back({&v, v.cbegin()});
                break;
        }
    };
    emit(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.it == top.node->cend()) {
            // Read before pop_back, which destroys the frame that top refers to.
            const bool is_object = top.node->is_object();
            stack.pop_back();
            if (is_object)
                end_object();
            else
                end_array();
            continue;
        }
        // The iterator is advanced and the key written before emit, since emit may push a frame
        // and reallocate the stack, leaving top dangling.
        const auto it = top.it++;
        if (top.node->is_object()) key(it.key());
        emit(*it);
    }
    return *this;
}

std::string to_pretty_json(const Json& value) {
    std::string out;
    JsonWriter(out).value(value);
    return out;
}

// False for a null pointer or a value that is not a string.
bool is_non_blank_string(const Json* value) {
    return value && value->is_string() && !utf8::is_blank(value->get_ref<const std::string&>());
}

std::string to_compact_json(const Json& value) {
    std::string out;
    JsonWriter(out, true).value(value);
    return out;
}

}  // namespace vf
