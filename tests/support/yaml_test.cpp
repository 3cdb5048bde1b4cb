/*
 * Tests the YAML value parser: how plain scalars resolve, explicit tags, error messages with
 * 1-based line and column, key order, duplicate keys and clashing member names, alias copying and
 * its shared budget, and the limits on nesting depth, line length and alias expansion. parse_ok
 * and parse_error record a failure when the outcome is the other one, then return an empty value
 * so a table row carries on. show flattens a Value into a short, type-marked string, so a whole
 * tree is checked with one string comparison. Three parameterized tables feed inputs and expected
 * results, and the remaining tests each probe one edge.
 */
#include "support/yaml.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/case_name.hpp"

namespace vf::yaml {
namespace {

// On failure the expectation prints the text and the parser's message. A default-constructed Value
// is then returned in place of the moved-out result, so the caller's own check fails as well.
Value parse_ok(const std::string& text) {
    auto result = parse(text);
    EXPECT_TRUE(result.ok()) << text << "\n-> " << (result.ok() ? "" : result.error().message());
    return result.ok() ? std::move(result).value() : Value{};
}

// Returns an empty string when parsing unexpectedly succeeds. Every expected message is non-empty,
// so the row still fails.
std::string parse_error(const std::string& text) {
    auto result = parse(text);
    EXPECT_FALSE(result.ok()) << text;
    return result.ok() ? std::string() : result.error().message();
}

// A compact rendering of a value for table comparisons:
// ~ null, b:true, u:1, i:-1, f:1.5, s:"x", [a, b], {k: v}, !tag(v).
std::string show(const Value& v) {
    // Each variant alternative gets a prefix, so the same digits stay apart by kind: u:1, i:-1,
    // f:1 and s:"1" are all different. Sequences and mappings recurse through show.
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Null>)
                return "~";
            else if constexpr (std::is_same_v<T, bool>)
                return x ? "b:true" : "b:false";
            else if constexpr (std::is_same_v<T, std::uint64_t>)
                return "u:" + std::to_string(x);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return "i:" + std::to_string(x);
            else if constexpr (std::is_same_v<T, double>) {
                // NaN and the infinities get fixed words because printf may spell them either
                // "inf" or "infinity" and in varying case. This also keeps the sign of -inf
                // visible.
                if (std::isnan(x)) return "f:nan";
                if (std::isinf(x)) return x > 0 ? "f:inf" : "f:-inf";
                char buf[64];
                // %.17g prints enough significant digits to tell any two doubles apart. For
                // example, 2^64 comes out as 1.8446744073709552e+19.
                std::snprintf(buf, sizeof buf, "f:%.17g", x);
                return buf;
            } else if constexpr (std::is_same_v<T, std::string>)
                return "s:\"" + x + "\"";
            else if constexpr (std::is_same_v<T, Sequence>) {
                std::string out = "[";
                for (std::size_t i = 0; i < x.size(); ++i) out += (i ? ", " : "") + show(x[i]);
                return out + "]";
            } else if constexpr (std::is_same_v<T, Mapping>) {
                std::string out = "{";
                for (std::size_t i = 0; i < x.size(); ++i) {
                    // Keys go through show as well, since a mapping key may be a number, null, a
                    // sequence or a mapping and not only a string.
                    out += (i ? ", " : "") + show(x[i].key) + ": " + show(x[i].value);
                }
                return out + "}";
            } else {
                // The only alternative left after the others is a tagged node. It is shown as its
                // tag followed by the wrapped value in parentheses, for example !foo(u:12).
                return x.tag + "(" + show(x.value()) + ")";
            }
        },
        v.data);
}

// text is a whole YAML document. expected is what show must print for the parsed value.
struct ResolveCase {
    const char* text;
    const char* expected;
};

class PlainScalars : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(PlainScalars, ResolveByTheCoreSchema) {
    EXPECT_EQ(show(parse_ok(GetParam().text)), GetParam().expected) << GetParam().text;
}

// Non-negative integers resolve to u and negative ones to i, so "-0" gives u:0. A value past the
// 64-bit range becomes a float: 18446744073709551616 is 2^64, one above the u64 maximum, so it
// gives f:1.8446744073709552e+19. The YAML 1.1 forms shown here, such as yes, 1_000, 0b101 and a
// signed hex number, stay strings.
const ResolveCase kResolveCases[] = {
    // null
    {"", "~"},
    {"~", "~"},
    {"null", "~"},
    {"Null", "~"},
    {"NULL", "~"},
    {"nULL", "s:\"nULL\""},
    {"a:", "{s:\"a\": ~}"},
    // booleans; the YAML 1.1 words stay strings
    {"true", "b:true"},
    {"True", "b:true"},
    {"TRUE", "b:true"},
    {"false", "b:false"},
    {"False", "b:false"},
    {"FALSE", "b:false"},
    {"tRUE", "s:\"tRUE\""},
    {"yes", "s:\"yes\""},
    {"no", "s:\"no\""},
    {"on", "s:\"on\""},
    {"off", "s:\"off\""},
    // integers
    {"0", "u:0"},
    {"-0", "u:0"},
    {"+12", "u:12"},
    {"-12", "i:-12"},
    {"007", "u:7"},
    {"18446744073709551615", "u:18446744073709551615"},
    {"18446744073709551616", "f:1.8446744073709552e+19"},
    {"-9223372036854775808", "i:-9223372036854775808"},
    {"-9223372036854775809", "f:-9.2233720368547758e+18"},
    {"0o17", "u:15"},
    {"0x1F", "u:31"},
    {"0xff", "u:255"},
    {"0x", "s:\"0x\""},
    {"0o8", "s:\"0o8\""},
    {"0x10000000000000000", "f:1.8446744073709552e+19"},
    {"0o2000000000000000000000", "f:1.8446744073709552e+19"},
    {"-0x1", "s:\"-0x1\""},
    {"1_000", "s:\"1_000\""},
    {"0b101", "s:\"0b101\""},
    // floats
    {"1.5", "f:1.5"},
    {"1.", "f:1"},
    {".5", "f:0.5"},
    {"-.5", "f:-0.5"},
    {"1e3", "f:1000"},
    {"1E3", "f:1000"},
    {"-1.5e-3", "f:-0.0015"},
    {"+2.5E+2", "f:250"},
    {"1e400", "f:inf"},
    {"1e-400", "f:0"},
    {".inf", "f:inf"},
    {"+.Inf", "f:inf"},
    {"-.INF", "f:-inf"},
    {".nan", "f:nan"},
    {".NaN", "f:nan"},
    {".NAN", "f:nan"},
    {"-.nan", "s:\"-.nan\""},
    {".", "s:\".\""},
    {"1e", "s:\"1e\""},
    {"e3", "s:\"e3\""},
    {".e3", "s:\".e3\""},
    {"1.2.3", "s:\"1.2.3\""},
    {"inf", "s:\"inf\""},
    // strings
    {"core", "s:\"core\""},
    {"'123'", "s:\"123\""},
    {"\"true\"", "s:\"true\""},
    {"''", "s:\"\""},
    {"|\n  x\n", "s:\"x\n\""},
    {">\n  a\n  b\n", "s:\"a b\n\""},
    {"! 12", "s:\"12\""},
    {"<<: {a: 1}", "{s:\"<<\": {s:\"a\": u:1}}"},
};

INSTANTIATE_TEST_SUITE_P(Table, PlainScalars, ::testing::ValuesIn(kResolveCases),
                         vf::testing::CaseName<&ResolveCase::text>{});

class CoreTags : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(CoreTags, ForceTheTypeOrTagTheValue) {
    EXPECT_EQ(show(parse_ok(GetParam().text)), GetParam().expected) << GetParam().text;
}

// !!int, !!float, !!bool and !!null force the kind even on quoted text, so '42' gives u:42. !!str,
// !!seq and !!map give the plain kind with no wrapper. Any other tag wraps the value. Verbatim
// !<...> tags and %TAG handles are shown in expanded form, while the core !<tag:yaml.org,2002:int>
// acts like !!int.
const ResolveCase kTagCases[] = {
    {"!!str 123", "s:\"123\""},
    {"!!str", "s:\"\""},
    {"!!int '42'", "u:42"},
    {"!!int -7", "i:-7"},
    {"!!float 1", "f:1"},
    {"!!float '0x10'", "f:16"},
    {"!!float .inf", "f:inf"},
    {"!!bool 'true'", "b:true"},
    {"!!null ''", "~"},
    {"!!null", "~"},
    {"!!seq [1]", "[u:1]"},
    {"!!map {a: 1}", "{s:\"a\": u:1}"},
    {"!<tag:yaml.org,2002:int> '5'", "u:5"},
    {"!foo bar", "!foo(s:\"bar\")"},
    {"!foo 12", "!foo(u:12)"},
    {"!foo '12'", "!foo(s:\"12\")"},
    {"!!set {a: }", "!!set({s:\"a\": ~})"},
    {"!<tag:example.com,2000:x> 1", "!tag:example.com,2000:x(u:1)"},
    {"!<!bar> 1", "!bar(u:1)"},
    {"%TAG !e! tag:example.com,2000:\n--- !e!pt [1]", "!tag:example.com,2000:pt([u:1])"},
    {"- !outer {k: !inner [x]}", "[!outer({s:\"k\": !inner([s:\"x\"])})]"},
};

INSTANTIATE_TEST_SUITE_P(Table, CoreTags, ::testing::ValuesIn(kTagCases), vf::testing::CaseName<&ResolveCase::text>{});

// name is used for the case name because many texts hold newlines or a NUL byte. text is a
// std::string so that the NulByte row can keep its embedded NUL through the explicit length of 6.
struct ErrorCase {
    const char* name;
    std::string text;
    std::string message;
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, ReadAtLineAndColumn) { EXPECT_EQ(parse_error(GetParam().text), GetParam().message); }

// Every message ends in " at line L column C", both counted from 1. Duplicate-key messages report
// the later key's place and also name the first key's line. "becomes the same member name" covers
// keys of different kinds with the same text, such as the string '1' and the integer 1.
// DuplicateKeyByAlias shows that an aliased key counts as a duplicate too.
const ErrorCase kErrorCases[] = {
    {"TwoTags", "!a !b", "did not find expected <document start> at line 1 column 4"},
    {"UnclosedFlow", "a: [1, 2", "while parsing a flow sequence, did not find expected ',' or ']' at line 2 column 1"},
    {"BadIndentation", "a: 1\n b: 2", "mapping values are not allowed in this context at line 2 column 3"},
    {"UnclosedQuote", "a: 'x", "while scanning a quoted scalar, found unexpected end of stream at line 1 column 6"},
    {"TwoDocuments", "x\n---\ny",
     "expected a single document in the stream, but found another document at line 2 column 1"},
    {"IntTagMismatch", "v: !!int abc", "invalid value 'abc' for tag !!int at line 1 column 4"},
    {"BoolTagMismatch", "- !!bool yes", "invalid value 'yes' for tag !!bool at line 1 column 3"},
    {"NullTagMismatch", "!!null x", "invalid value 'x' for tag !!null at line 1 column 1"},
    {"FloatTagMismatch", "!!float 1.2.3", "invalid value '1.2.3' for tag !!float at line 1 column 1"},
    {"ScalarTagOnSequence", "a:\n  !!str [1]", "tag !!str cannot apply to a sequence at line 2 column 3"},
    {"ScalarTagOnMapping", "!!int {a: 1}", "tag !!int cannot apply to a mapping at line 1 column 1"},
    {"UnknownAlias", "a: *x", "unknown alias 'x' at line 1 column 4"},
    {"RecursiveAlias", "&a [*a]", "alias 'a' refers to a node that contains it at line 1 column 5"},
    {"DuplicateKey", "a: 1\nb: 2\na: 3", "duplicate mapping key 'a' (first at line 1) at line 3 column 1"},
    {"DuplicateNestedKey", "x:\n  id: 1\n  id: 2", "duplicate mapping key 'id' (first at line 2) at line 3 column 3"},
    {"DuplicateIntKey", "1: a\n0x1: b", "duplicate mapping key 1 (first at line 1) at line 2 column 1"},
    {"DuplicateBoolKey", "true: a\nTrue: b", "duplicate mapping key true (first at line 1) at line 2 column 1"},
    {"DuplicateNullKey", "~: a\nnull: b", "duplicate mapping key null (first at line 1) at line 2 column 1"},
    {"DuplicateFlowKey", "{a: 1, a: 2}", "duplicate mapping key 'a' (first at line 1) at line 1 column 8"},
    {"IntAndStringKeySameMember", "1: a\n'1': b",
     "mapping key '1' becomes the same member name as key 1 (first at line 1) at line 2 column 1"},
    {"BoolAndStringKeySameMember", "'true': a\ntrue: b",
     "mapping key true becomes the same member name as key 'true' (first at line 1) at line 2 column 1"},
    {"FloatAndStringKeySameMember", "1.5: a\n\"1.5\": b",
     "mapping key '1.5' becomes the same member name as key 1.5 (first at line 1) at line 2 column 1"},
    {"DuplicateKeyByAlias", "- &k a\n- {a: 1, *k : 2}",
     "duplicate mapping key 'a' (first at line 2) at line 2 column 10"},
    {"NulByte", std::string("a: b\0c", 6), "control characters are not allowed at line 1 column 5"},
    {"InvalidUtf8", "a: \xff", "invalid leading UTF-8 octet at line 1 column 4"},
    {"InvalidUtf8SecondLine", "a: 1\nb: \xc3\x28", "invalid trailing UTF-8 octet at line 2 column 5"},
};

INSTANTIATE_TEST_SUITE_P(Table, Errors, ::testing::ValuesIn(kErrorCases), vf::testing::CaseName{});

// Keys of any kind are allowed: a flow sequence, a flow mapping, an integer and null. Mappings
// keep the written order, so z comes before a.
TEST(Yaml, MappingsKeepWrittenOrderAndKeysOfAnyKind) {
    const Value v = parse_ok("z: 1\na: 2\n? [1, 2]\n: seq\n? {k: v}\n: map\n3: int\n~: null\n");
    EXPECT_EQ(show(v),
              "{s:\"z\": u:1, s:\"a\": u:2, [u:1, u:2]: s:\"seq\", {s:\"k\": s:\"v\"}: s:\"map\", "
              "u:3: s:\"int\", ~: ~}");
}

// A text with no content, whether empty, only a comment or only blank lines, reads as null.
// Explicit --- and ... markers around a scalar still give that scalar.
TEST(Yaml, EmptyAndCommentOnlyTextsAreNull) {
    EXPECT_TRUE(parse_ok("").is_null());
    EXPECT_TRUE(parse_ok("# only a comment\n").is_null());
    EXPECT_TRUE(parse_ok("\n\n\n").is_null());
    EXPECT_EQ(show(parse_ok("--- a\n...\n")), "s:\"a\"");
}

TEST(Yaml, PositionsAreOneBased) {
    const Value v = parse_ok("a:\n  - x\n  - y: 1\n");
    EXPECT_EQ(v.line, 1u);
    EXPECT_EQ(v.column, 1u);
    const Value& seq = v.as_mapping()[0].value;
    EXPECT_EQ(seq.as_sequence()[1].line, 3u);
    EXPECT_EQ(seq.as_sequence()[1].column, 5u);
}

// Clearing the sequence inside b leaves the one inside a at 2 elements. This shows that each alias
// gets its own copy and shares nothing with the anchored node.
TEST(Yaml, AliasesAreDeepCopies) {
    Value v = parse_ok("a: &x {k: [1, 2]}\nb: *x\nc: &s scalar\nd: *s\n");
    EXPECT_EQ(show(v),
              "{s:\"a\": {s:\"k\": [u:1, u:2]}, s:\"b\": {s:\"k\": [u:1, u:2]}, s:\"c\": s:\"scalar\", "
              "s:\"d\": s:\"scalar\"}");
    // Changing the copy leaves the original alone.
    v.as_mapping()[1].value.as_mapping()[0].value.as_sequence().clear();
    EXPECT_EQ(v.as_mapping()[0].value.as_mapping()[0].value.as_sequence().size(), 2u);
    // A later anchor of the same name replaces the earlier one.
    EXPECT_EQ(show(parse_ok("- &a 1\n- &a 2\n- *a")), "[u:1, u:2, u:2]");
}

// kMaxDepth is 128, so column 129 holds the first bracket past the limit. Inputs of a million '['
// or 200,000 '{' fail at that same column, which means reading stops there. In the anchored case,
// 1 for the outer sequence plus 40 brackets plus 100 copied levels makes 141. The error points at
// the alias *a in column 43, just after "- " and the 40 brackets.
TEST(Yaml, NestingDepthLimit) {
    const std::string ok = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
    EXPECT_TRUE(parse(ok).ok());
    const std::string deep = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
    EXPECT_EQ(parse_error(deep), "nesting depth exceeds the limit of 128 at line 1 column 129");
    // Very deep input stops at the limit instead of exhausting the stack.
    EXPECT_EQ(parse_error(std::string(1'000'000, '[')), "nesting depth exceeds the limit of 128 at line 1 column 129");
    EXPECT_EQ(parse_error(std::string(200'000, '{')), "nesting depth exceeds the limit of 128 at line 1 column 129");
    // A copy that would nest too deeply counts too.
    const std::string anchored = "- &a " + std::string(100, '[') + std::string(100, ']') + "\n- " +
                                 std::string(40, '[') + "*a" + std::string(40, ']');
    EXPECT_EQ(parse_error(anchored), "nesting depth exceeds the limit of 128 at line 2 column 43");
}

// a holds 10 scalars, and each later letter holds 10 aliases of the one before it, so i would
// stand for 10^9 copied scalars. Only the start of the message is checked, because the line where
// the 1,000,000-node limit is crossed depends on how the copies are counted.
TEST(Yaml, AliasExpansionLimit) {
    // Nine levels of ten-fold aliases would expand to a billion nodes.
    std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    for (char c = 'b'; c <= 'i'; ++c) {
        const char p = static_cast<char>(c - 1);
        bomb += std::string(1, c) + ": &" + c + " [";
        for (int i = 0; i < 10; ++i) bomb += std::string(i ? ", *" : "*") + p;
        bomb += "]\n";
    }
    const std::string message = parse_error(bomb);
    EXPECT_TRUE(message.starts_with("alias expansion exceeds the limit of 1000000 nodes at line ")) << message;
    // Within the budget, copies are fine.
    EXPECT_TRUE(parse("a: &a [1, 2, 3]\nb: [*a, *a, *a]\n").ok());
}

TEST(Yaml, AliasBudgetSharedByReads) {
    // 110 + 1110 + 100 * 1111 = 112320 alias-copied nodes per text.
    std::string text =
        "a: &a [x, x, x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
        "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: [*c";
    for (int i = 1; i < 100; ++i) text += ", *c";
    text += "]\n";
    AliasBudget budget;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(parse(text, budget).ok()) << i;
    EXPECT_EQ(budget.used, 8u * 112320u);
    const auto ninth = parse(text, budget);
    ASSERT_FALSE(ninth.ok());
    EXPECT_TRUE(ninth.error().message().starts_with("alias expansion exceeds the limit of 1000000 nodes at line 4 "))
        << ninth.error().message();
    // Each read on its own budget stays within the limit.
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(parse(text).ok());
}

// Each line is 2 spaces plus kMaxLineBytes - 2 x's, exactly the limit. The literal block keeps one
// newline per line, so the string has 10 × (line.size() + 1) bytes.
TEST(Yaml, LargeInputs) {
    // A 10 MiB scalar over ten lines, each as long as a line may be.
    const std::string line(kMaxLineBytes - 2, 'x');
    std::string big = "k: |\n";
    for (int i = 0; i < 10; ++i) big += "  " + line + "\n";
    const Value v = parse_ok(big);
    EXPECT_EQ(v.as_mapping()[0].value.as_string().size(), 10 * (line.size() + 1));

    std::string many;
    for (int i = 0; i < 5000; ++i) many += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    EXPECT_EQ(parse_ok(many).as_mapping().size(), 5000u);
    EXPECT_EQ(parse_error(many + "k17: again\n"),
              "duplicate mapping key 'k17' (first at line 18) at line 5001 column 1");
    std::string numbered;
    for (int i = 0; i < 5000; ++i) numbered += std::to_string(i) + ": x\n";
    EXPECT_EQ(parse_error(numbered + "'4321': y\n"),
              "mapping key '4321' becomes the same member name as key 4321 (first at line 4322) at line 5001 column 1");
}

TEST(Yaml, LineLengthLimit) {
    const std::string longest = "k: " + std::string(kMaxLineBytes - 3, 'x');
    EXPECT_TRUE(parse(longest).ok());
    EXPECT_TRUE(parse("a: 1\r\n" + longest + "\r\nb: 2\r\n").ok());
    EXPECT_EQ(parse_error(longest + "x"), "line is longer than the limit of 1048576 bytes at line 1 column 1048577");
    EXPECT_EQ(parse_error("a: 1\rb: 2\n" + longest + "xyz\n"),
              "line is longer than the limit of 1048576 bytes at line 3 column 1048577");
    // Columns count characters: the limit falls inside the 524287th two-byte one.
    std::string wide = "k: ";
    // The text is 3 + 2 × 524288 = 1048579 bytes. Byte 1048576, the last one within the limit, is
    // the first byte of the 524287th é. The error is reported at column 524291, one past that
    // character's column of 3 + 524287.
    for (std::size_t i = 0; i < kMaxLineBytes / 2; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(parse_error(wide), "line is longer than the limit of 1048576 bytes at line 1 column 524291");
    // The limit is checked before anything is read.
    EXPECT_EQ(parse_error("[\n" + longest + "x"),
              "line is longer than the limit of 1048576 bytes at line 2 column 1048577");
}

// CRLF and bare CR both end lines. A leading UTF-8 byte-order mark is skipped and does not become
// part of the first key.
TEST(Yaml, LineBreakKinds) {
    EXPECT_EQ(show(parse_ok("a: 1\r\nb: 2\r\n")), "{s:\"a\": u:1, s:\"b\": u:2}");
    EXPECT_EQ(show(parse_ok("a: 1\rb: 2")), "{s:\"a\": u:1, s:\"b\": u:2}");
    EXPECT_EQ(show(parse_ok("\xEF\xBB\xBF"
                            "a: 1")),
              "{s:\"a\": u:1}");
}

// member_name succeeds for integers, booleans and finite floats, and each name here equals the
// text as written, such as "3.0" and "1e20". It returns false for NaN, null, a sequence and a
// tagged value.
TEST(Yaml, MemberName) {
    std::string name;
    EXPECT_TRUE(member_name(parse_ok("12"), name));
    EXPECT_EQ(name, "12");
    EXPECT_TRUE(member_name(parse_ok("-3"), name));
    EXPECT_EQ(name, "-3");
    EXPECT_TRUE(member_name(parse_ok("false"), name));
    EXPECT_EQ(name, "false");
    EXPECT_TRUE(member_name(parse_ok("3.0"), name));
    EXPECT_EQ(name, "3.0");
    EXPECT_TRUE(member_name(parse_ok("1e20"), name));
    EXPECT_EQ(name, "1e20");
    EXPECT_FALSE(member_name(parse_ok(".nan"), name));
    EXPECT_FALSE(member_name(parse_ok("~"), name));
    EXPECT_FALSE(member_name(parse_ok("[1]"), name));
    EXPECT_FALSE(member_name(parse_ok("!x a"), name));
}

}  // namespace
}  // namespace vf::yaml
