#pragma once
// A second reading of plain scalars by the YAML 1.2 core schema, written from
// the schema's table and sharing no code with the reader's own resolution: the
// rows are matched by a cursor over the text, decimal numbers are converted by
// std::from_chars (not strtod), and octal and hexadecimal numbers beyond 64 bits
// by a digit-by-digit conversion to decimal. Tests and the fuzz targets check
// the reader against it.
//
// The core schema's rows, first match wins:
//   null    ""  ~  null  Null  NULL
//   bool    true  True  TRUE  false  False  FALSE
//   int     [-+]?[0-9]+   0o[0-7]+   0x[0-9a-fA-F]+
//   float   [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
//           [-+]?\.(inf|Inf|INF)   \.(nan|NaN|NAN)
//   str     anything else
//
// Where the project deliberately gives a row's value its own form, the choice
// is marked "Project form" below.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include "support/yaml.hpp"

namespace vf::yaml::core_schema {

enum class Row { Null, Bool, Decimal, Octal, Hexadecimal, Float, Infinity, NotANumber, String };

namespace detail {

inline bool one_of(std::string_view s, std::initializer_list<std::string_view> words) {
    for (const std::string_view w : words) {
        if (s == w) return true;
    }
    return false;
}

// A cursor over the text that consumes what a pattern's pieces match.
struct Cursor {
    std::string_view s;
    std::size_t at = 0;

    bool done() const { return at == s.size(); }
    bool take(char c) {
        if (at < s.size() && s[at] == c) return ++at, true;
        return false;
    }
    bool take_sign() { return take('-') || take('+'); }
    // Consumes the longest run of characters in `set`; gives its length.
    std::size_t take_run(std::string_view set) {
        const std::size_t from = at;
        while (at < s.size() && set.find(s[at]) != std::string_view::npos) ++at;
        return at - from;
    }
};

constexpr std::string_view kDecimalDigits = "0123456789";
constexpr std::string_view kOctalDigits = "01234567";
constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";

// [-+]?[0-9]+
inline bool decimal(std::string_view s) {
    Cursor c{s};
    c.take_sign();
    return c.take_run(kDecimalDigits) > 0 && c.done();
}

// `prefix` then one or more of `digits`
inline bool prefixed(std::string_view s, std::string_view prefix, std::string_view digits) {
    if (!s.starts_with(prefix)) return false;
    Cursor c{s, prefix.size()};
    return c.take_run(digits) > 0 && c.done();
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
inline bool finite_float(std::string_view s) {
    Cursor c{s};
    c.take_sign();
    if (c.take('.')) {
        if (c.take_run(kDecimalDigits) == 0) return false;
    } else {
        if (c.take_run(kDecimalDigits) == 0) return false;
        if (c.take('.')) c.take_run(kDecimalDigits);
    }
    if (c.take('e') || c.take('E')) {
        c.take_sign();
        if (c.take_run(kDecimalDigits) == 0) return false;
    }
    return c.done();
}

// [-+]?\.(inf|Inf|INF)
inline bool infinity(std::string_view s) {
    Cursor c{s};
    c.take_sign();
    return one_of(s.substr(c.at), {".inf", ".Inf", ".INF"});
}

// A decimal integer written by its digits (no sign), as a double: rounded to
// nearest, infinity beyond the range.
inline double decimal_digits_to_double(std::string_view digits) {
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    return value;
}

// The decimal digits of a non-negative integer written in `base` (8 or 16),
// by repeated multiply-and-add on base-10^9 limbs.
inline std::string to_decimal(std::string_view digits, unsigned base) {
    constexpr std::uint64_t kLimb = 1'000'000'000;
    std::vector<std::uint64_t> limbs{0};  // least significant first
    for (const char ch : digits) {
        std::uint64_t carry =
            ch <= '9' ? static_cast<std::uint64_t>(ch - '0') : static_cast<std::uint64_t>((ch | 0x20) - 'a' + 10);
        for (std::uint64_t& limb : limbs) {
            const std::uint64_t v = limb * base + carry;
            limb = v % kLimb;
            carry = v / kLimb;
        }
        if (carry != 0) limbs.push_back(carry);
    }
    std::string out = std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(limbs[i]);
        out.append(9 - part.size(), '0').append(part);
    }
    return out;
}

// Significant bits of a number written in `base` (8 or 16) without its
// leading zeros.
inline std::size_t bit_length(std::string_view digits, unsigned base) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    const char lead = digits[first];
    const unsigned top =
        lead <= '9' ? static_cast<unsigned>(lead - '0') : static_cast<unsigned>((lead | 0x20) - 'a' + 10);
    std::size_t top_bits = 0;
    for (unsigned v = top; v != 0; v >>= 1) ++top_bits;
    return (digits.size() - first - 1) * (base == 8 ? 3 : 4) + top_bits;
}

// Project form: an integer that fits becomes an unsigned 64-bit value when it
// is not negative ("-0" included) and a signed one when negative; one beyond
// those ranges becomes the nearest double, not an error and not a big integer.
inline Value::Data decimal_value(std::string_view s) {
    const bool negative = s[0] == '-';
    const std::string_view digits = (s[0] == '-' || s[0] == '+') ? s.substr(1) : s;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error == std::errc{}) {
        if (!negative || magnitude == 0) return magnitude;
        constexpr std::uint64_t kLowest = std::uint64_t{1} << 63;  // magnitude of INT64_MIN
        if (magnitude < kLowest) return -static_cast<std::int64_t>(magnitude);
        if (magnitude == kLowest) return std::numeric_limits<std::int64_t>::min();
    }
    const double d = decimal_digits_to_double(digits);
    return negative ? -d : d;
}

// Project form: as decimal_value(), never negative; beyond 64 bits the nearest
// double.
inline Value::Data based_value(std::string_view digits, unsigned base) {
    std::uint64_t v = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v, static_cast<int>(base));
    if (error == std::errc{}) return v;
    // From 2^1024 on every value rounds to infinity; below, the exact decimal
    // digits are short enough to convert.
    if (bit_length(digits, base) > 1024) return std::numeric_limits<double>::infinity();
    return decimal_digits_to_double(to_decimal(digits, base));
}

// Project form: a float becomes the nearest double; beyond the range it is
// infinity, below it zero, each with the written sign (the JSON writer later
// writes non-finite values as null and formats the rest; here values are
// compared exactly).
inline double float_value(std::string_view s) {
    const bool negative = s[0] == '-';
    const std::string_view body = (s[0] == '-' || s[0] == '+') ? s.substr(1) : s;
    double value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error == std::errc::result_out_of_range) {
        // The decimal exponent of the leading nonzero digit tells overflow
        // from underflow (a zero mantissa is never out of range).
        const std::size_t mark = body.find_first_of("eE");
        const std::string_view mantissa = body.substr(0, mark);
        const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
        const std::size_t lead = mantissa.find_first_not_of("0.");
        long long exponent =
            lead < point ? static_cast<long long>(point - lead) : -static_cast<long long>(lead - point - 1);
        if (mark != std::string_view::npos) {
            Cursor c{body, mark + 1};
            const bool minus = c.take('-');
            if (!minus) c.take('+');
            long long e = 0;
            for (; !c.done(); ++c.at) e = std::min(e * 10 + (body[c.at] - '0'), 1'000'000'000LL);
            exponent += minus ? -e : e;
        }
        value = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

}  // namespace detail

// The row a plain untagged scalar falls in.
inline Row row_of(std::string_view s) {
    using namespace detail;
    if (one_of(s, {"", "~", "null", "Null", "NULL"})) return Row::Null;
    if (one_of(s, {"true", "True", "TRUE", "false", "False", "FALSE"})) return Row::Bool;
    if (decimal(s)) return Row::Decimal;
    if (prefixed(s, "0o", kOctalDigits)) return Row::Octal;
    if (prefixed(s, "0x", kHexDigits)) return Row::Hexadecimal;
    if (finite_float(s)) return Row::Float;
    if (infinity(s)) return Row::Infinity;
    if (one_of(s, {".nan", ".NaN", ".NAN"})) return Row::NotANumber;
    return Row::String;
}

// The value of a plain untagged scalar.
inline Value::Data resolve(std::string_view s) {
    using namespace detail;
    switch (row_of(s)) {
        case Row::Null:
            return Null{};
        case Row::Bool:
            return s[0] == 't' || s[0] == 'T';
        case Row::Decimal:
            return decimal_value(s);
        case Row::Octal:
            return based_value(s.substr(2), 8);
        case Row::Hexadecimal:
            return based_value(s.substr(2), 16);
        case Row::Float:
            return float_value(s);
        case Row::Infinity:
            return s[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        case Row::NotANumber:
            // Project form: one quiet NaN; YAML gives NaN no sign or payload.
            return std::numeric_limits<double>::quiet_NaN();
        case Row::String:
            break;
    }
    return std::string(s);
}

// True when two scalar values are the same: same kind and same value, doubles
// bit for bit except that any NaN equals any NaN.
inline bool same(const Value::Data& a, const Value::Data& b) {
    if (a.index() != b.index()) return false;
    return std::visit(
        [&b](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, double>) {
                const double y = std::get<double>(b);
                if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
                return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
            } else if constexpr (std::is_same_v<T, Null> || std::is_same_v<T, bool> ||
                                 std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t> ||
                                 std::is_same_v<T, std::string>) {
                return x == std::get<T>(b);
            } else {
                return false;  // collections and tagged values are not scalars
            }
        },
        a);
}

}  // namespace vf::yaml::core_schema
