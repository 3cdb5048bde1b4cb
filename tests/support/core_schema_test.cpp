/*
 * Checks that the two resolvers of plain scalars agree with hand-written values and with each
 * other: `core_schema::resolve` (called the oracle in messages) and `resolve_plain` (called the
 * reader). A table of edge words covers null, bool, integers at the 64-bit limits, octal and hex,
 * rounding of wide integers to double, floats, overflow and special values. The table is checked
 * against both resolvers. Then every short word over a small alphabet is compared between them.
 * Equality is decided by `core_schema::same`, and `shown` renders values for failure messages.
 */
#include "core_schema.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/yaml.hpp"

namespace vf::yaml {
namespace {

// One table row: the plain text and the value both resolvers must give for it. The value may be
// null, bool, signed or unsigned integer, double or string.
struct WordCase {
    const char* text;
    Value::Data value;
};

// Renders a value with a type tag so failure messages tell apart results that print alike, such as
// i:0 and u:0, or s:1 and u:1.
std::string shown(const Value::Data& data) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Null>) {
                return "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                return x ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t>) {
                return (std::is_same_v<T, std::int64_t> ? "i:" : "u:") + std::to_string(x);
            } else if constexpr (std::is_same_v<T, double>) {
                char text[40];
                // Seventeen significant digits tell any two doubles apart, so 9007199254740992 and
                // 9007199254740994 print differently. Forty bytes hold the prefix, sign, digits,
                // point and a three-digit exponent.
                std::snprintf(text, sizeof text, "f:%.17g", x);
                return text;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return "s:" + x;
            } else {
                // Collections are never expected from a plain word, so they are shown only by
                // kind.
                return "collection";
            }
        },
        data);
}

// These are used for the rows that overflow or name .inf and .nan.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Words at the edges of the core schema's rows and of the number ranges, with
// their values written out by hand.
const WordCase kWords[] = {
    {"", Null{}},
    {"~", Null{}},
    {"NULL", Null{}},
    {"nUll", std::string("nUll")},
    {"FALSE", false},
    {"True", true},
    {"yes", std::string("yes")},
    {"-0", std::uint64_t{0}},
    {"+0", std::uint64_t{0}},
    {"+12", std::uint64_t{12}},
    {"0012", std::uint64_t{12}},
    {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
    {"18446744073709551616", 18446744073709551616.0},
    {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    {"-9223372036854775809", -9223372036854775808.0},
    {"-18446744073709551616", -18446744073709551616.0},
    {"9007199254740993", std::uint64_t{9007199254740993}},
    {"0o17", std::uint64_t{15}},
    {"0o1777777777777777777777", std::numeric_limits<std::uint64_t>::max()},
    {"0o2000000000000000000000", 18446744073709551616.0},
    {"0x1F", std::uint64_t{31}},
    {"0xFFFFFFFFFFFFFFFF", std::numeric_limits<std::uint64_t>::max()},
    {"0x10000000000000000", 18446744073709551616.0},
    {"0x1FFFFFFFFFFFFE80000", 0x1.ffffffffffffep+72},  // a tie rounds to even
    {"0x1FFFFFFFFFFFFE80001", 0x1.fffffffffffffp+72},
    {"0x1FFFFFFFFFFFFF80000", 0x1p+73},
    {"0o37777777777777777640000", 0x1.ffffffffffffep+67},
    {"0o37777777777777777640001", 0x1.fffffffffffffp+67},
    {"0x0o1", std::string("0x0o1")},
    {"0O17", std::string("0O17")},
    {"0X1F", std::string("0X1F")},
    {"-0x1", std::string("-0x1")},
    {"1_000", std::string("1_000")},
    {"1e3", 1000.0},
    {"1.e3", 1000.0},
    {".5", 0.5},
    {"+.5", 0.5},
    {"-0.0", -0.0},
    {"-0e0", -0.0},
    {"9007199254740993.0", 9007199254740992.0},
    {"1.7976931348623157e308", 1.7976931348623157e308},
    {"1.7976931348623159e308", kInf},
    {"-1e400", -kInf},
    {"4.9406564584124654e-324", 4.9406564584124654e-324},
    {"2e-324", 0.0},
    {"-1e-400", -0.0},
    {"1000e-400", 0.0},
    {"0.0000001e316", kInf},
    {"1e99999999999999999999", kInf},
    {"1e-99999999999999999999", 0.0},
    {"1e", std::string("1e")},
    {".e3", std::string(".e3")},
    {"1e+", std::string("1e+")},
    {".", std::string(".")},
    {"+", std::string("+")},
    {"-.inf", -kInf},
    {"+.INF", kInf},
    {".Inf", kInf},
    {".iNf", std::string(".iNf")},
    {".NaN", kNaN},
    {"-.nan", std::string("-.nan")},
    {"nan", std::string("nan")},
};

TEST(CoreSchemaWords, OracleAndReaderGiveTheWrittenValues) {
    for (const WordCase& c : kWords) {
        EXPECT_TRUE(core_schema::same(core_schema::resolve(c.text), c.value))
            << c.text << ": oracle " << shown(core_schema::resolve(c.text)) << ", expected " << shown(c.value);
        EXPECT_TRUE(core_schema::same(resolve_plain(c.text), c.value))
            << c.text << ": reader " << shown(resolve_plain(c.text)) << ", expected " << shown(c.value);
    }
}

// Every word of up to five characters over an alphabet of number pieces
// resolves alike both ways.
TEST(CoreSchemaWords, ShortWordsResolveAlike) {
    // There are 19 characters, so lengths 0 to 5 give 1+19+361+6859+130321+2476099 = 2613660
    // words.
    constexpr std::string_view kAlphabet = "0179+-.eEoxaFfinN_~";
    std::string word;
    std::size_t checked = 0;
    for (std::size_t length = 0; length <= 5; ++length) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < length; ++i) combinations *= kAlphabet.size();
        // Every position is overwritten below, so only the length matters here.
        word.assign(length, ' ');
        for (std::size_t n = 0; n < combinations; ++n) {
            // Spells n in base 19 with the lowest digit first. For example, n = 20 gives 20 % 19 =
            // 1 and then 1 % 19 = 1, so with length 2 the word is "11".
            for (std::size_t i = 0, rest = n; i < length; ++i, rest /= kAlphabet.size()) {
                word[i] = kAlphabet[rest % kAlphabet.size()];
            }
            // ASSERT stops at the first mismatch, so a broken rule gives one failure rather than
            // millions.
            ASSERT_TRUE(core_schema::same(resolve_plain(word), core_schema::resolve(word)))
                << word << ": reader " << shown(resolve_plain(word)) << ", oracle "
                << shown(core_schema::resolve(word));
            ++checked;
        }
    }
    // Guards that the loops really ran; the expected count is 2613660.
    EXPECT_GT(checked, 2'000'000u);
}

}  // namespace
}  // namespace vf::yaml
