/*
 * Drives the json_read readers against parsed trees and fixed error texts. A reader is a function
 * taking a Reader, a Json value and an output reference and returning Status; readers are composed
 * as template arguments (read_list, read_map, read_optional, read_enum) and run through
 * read_value, which returns the output or the error. Records are described by a constexpr
 * RecordSpec of field rules and accept an object keyed by field name or an array by position;
 * tagged unions go through read_internally_tagged or read_adjacently_tagged, which find the
 * variant index and hand the content back to per-variant code here. A Reader built over
 * JsonPositions appends to each message the end position of the failing value or of an anchored
 * ancestor.
 */
#include "support/json_read.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/json_parse.hpp"
#include "support/source_span.hpp"

namespace vf {
namespace {

namespace jr = json_read;

// A parse failure is a non-fatal expectation and gives null, which the reader under test then
// rejects with its own message.
Json json(std::string_view text) {
    auto result = parse_json(text);
    EXPECT_TRUE(result.ok()) << text;
    return result.ok() ? std::move(result).value() : Json();
}

// An object holding `name` twice, as only a tree built by other means can.
Json object_with_repeated_key(std::string_view name) {
    Json value = Json::object();
    // The cast reaches the object's underlying member container, so emplace_back appends a second
    // member with the same name, values "a" then "b".
    auto& members = static_cast<Json::object_t::Container&>(value.get_ref<Json::object_t&>());
    members.emplace_back(std::string(name), Json("a"));
    members.emplace_back(std::string(name), Json("b"));
    return value;
}

// Runs `Read` over the JSON text and returns its error message ("" on success).
template <auto Read>
std::string read_error(std::string_view text) {
    // The text goes through json(), so a malformed test input shows up as a failed parse
    // expectation and then as whatever error the reader gives for null.
    auto result = jr::read_value<Read>(json(text));
    return result.ok() ? std::string() : result.error().message();
}

// --- A small record with one field of each rule ------------------------------

struct Sample {
    std::string name;
    std::optional<std::uint64_t> count;
    std::vector<std::string> tags;
};

// One field per rule: required reports "missing field" when the member is absent; optional leaves
// nullopt when absent or null; defaults_empty leaves the list empty when absent but still rejects
// null. The array form follows this declaration order, and missing members are reported in it.
constexpr std::array kSampleFields{
    jr::required<&Sample::name, jr::read_string>("name"),
    jr::optional<&Sample::count, jr::read_u64>("count"),
    jr::defaults_empty<&Sample::tags, jr::read_list<jr::read_string>>("tags"),
};
// The name goes verbatim into messages, as in "expected struct Sample with 3 elements".
constexpr jr::RecordSpec<Sample> kSample{"struct Sample", kSampleFields};

// Wrapping read_record in a plain function with the reader signature lets it be passed to
// read_value as a template argument.
Status read_sample(jr::Reader& r, const Json& value, Sample& out) { return jr::read_record(r, value, kSample, out); }

struct Pair {
    std::string first;
    std::string second;
};
// Two required fields, so the tests can show which missing one is reported first.
constexpr std::array kPairFields{
    jr::required<&Pair::first, jr::read_string>("first"),
    jr::required<&Pair::second, jr::read_string>("second"),
};
constexpr jr::RecordSpec<Pair> kPair{"struct Pair", kPairFields};
Status read_pair(jr::Reader& r, const Json& value, Pair& out) { return jr::read_record(r, value, kPair, out); }

TEST(JsonRead, RecordObjectFormAppliesTheMissingMemberRules) {
    // The unknown "extra" member is skipped whatever it holds, and "name" may follow it.
    auto sample = jr::read_value<read_sample>(json(R"({"tags": ["x", "y"], "extra": [1, {"a": null}], "name": "n"})"));
    ASSERT_TRUE(sample.ok()) << sample.error().message();
    EXPECT_EQ(sample->name, "n");
    EXPECT_FALSE(sample->count.has_value());
    EXPECT_EQ(sample->tags, (std::vector<std::string>{"x", "y"}));

    sample = jr::read_value<read_sample>(json(R"({"name": "n", "count": 7})"));
    ASSERT_TRUE(sample.ok());
    EXPECT_EQ(sample->count, 7u);
    EXPECT_TRUE(sample->tags.empty());

    // A null optional member reads as absent, not as an error.
    sample = jr::read_value<read_sample>(json(R"({"name": "n", "count": null})"));
    ASSERT_TRUE(sample.ok());
    EXPECT_FALSE(sample->count.has_value());
}

TEST(JsonRead, RecordArrayFormReadsFieldsByPosition) {
    // Elements follow the order of kSampleFields: name, count, tags.
    auto sample = jr::read_value<read_sample>(json(R"(["n", 7, ["t"]])"));
    ASSERT_TRUE(sample.ok());
    EXPECT_EQ(sample->name, "n");
    EXPECT_EQ(sample->count, 7u);
    EXPECT_EQ(sample->tags, std::vector<std::string>{"t"});

    // A trailing list that defaults to empty may be left out; an optional value may be null.
    sample = jr::read_value<read_sample>(json(R"(["n", null])"));
    // Only the trailing defaults_empty list may be dropped from the array; leaving out count too,
    // as in ["n"], is a length error.
    ASSERT_TRUE(sample.ok());
    EXPECT_FALSE(sample->count.has_value());
    EXPECT_TRUE(sample->tags.empty());
}

TEST(JsonRead, RecordErrors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Integer readers reject any float, even 3.0, as a type error, while a right-typed value out
    // of range is an "invalid value". A short array is reported against the full field count even
    // where one fewer would do, and too many elements get the same wording whatever the excess; in
    // [1, 1, [], 4] the bad first element is reported before the excess, so elements are read
    // before the length is judged.
    const Case cases[] = {
        {R"({"count": 1})", "missing field `name`"},
        {R"({})", "missing field `name`"},
        {R"({"name": 1})", "invalid type: integer `1`, expected a string"},
        {R"({"name": "n", "count": -3})", "invalid value: integer `-3`, expected u64"},
        {R"({"name": "n", "count": 3.0})", "invalid type: floating point `3.0`, expected u64"},
        {R"({"name": "n", "tags": null})", "invalid type: null, expected a sequence"},
        {R"({"name": "n", "tags": "t"})", "invalid type: string \"t\", expected a sequence"},
        {R"({"name": "n", "tags": ["a", 2]})", "invalid type: integer `2`, expected a string"},
        // The array form: every field but a trailing defaults-to-empty one must be present.
        {R"([])", "invalid length 0, expected struct Sample with 3 elements"},
        {R"(["n"])", "invalid length 1, expected struct Sample with 3 elements"},
        {R"(["n", 1, [], 4])", "invalid length 4, expected fewer elements in array"},
        {R"(["n", 1, [], 4, 5])", "invalid length 5, expected fewer elements in array"},
        {R"([1, 1, [], 4])", "invalid type: integer `1`, expected a string"},
        {R"("n")", "invalid type: string \"n\", expected struct Sample"},
        {R"(null)", "invalid type: null, expected struct Sample"},
        {R"(true)", "invalid type: boolean `true`, expected struct Sample"},
        {R"(2.5)", "invalid type: floating point `2.5`, expected struct Sample"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<read_sample>(c.text), c.message) << c.text;

    // Missing members are reported in field order, whatever the member order.
    EXPECT_EQ(read_error<read_pair>(R"({})"), "missing field `first`");
    EXPECT_EQ(read_error<read_pair>(R"({"second": "b"})"), "missing field `first`");
    EXPECT_EQ(read_error<read_pair>(R"({"first": "a"})"), "missing field `second`");
    EXPECT_EQ(read_error<read_pair>(R"(["a"])"), "invalid length 1, expected struct Pair with 2 elements");

    // A second "second" is a duplicate error, but a repeated name that is not a field is skipped
    // like any unknown member, leaving "first" missing.
    auto repeated = jr::read_value<read_pair>(object_with_repeated_key("second"));
    ASSERT_FALSE(repeated.ok());
    EXPECT_EQ(repeated.error().message(), "duplicate field `second`");
    EXPECT_EQ(jr::read_value<read_pair>(object_with_repeated_key("other")).error().message(), "missing field `first`");
}

// Singular "element" goes only with a count of 1; 0 takes the plural.
TEST(JsonRead, LengthTexts) {
    EXPECT_EQ(jr::length_text("struct Traceability", 1), "struct Traceability with 1 element");
    EXPECT_EQ(jr::length_text("struct SourceSpan", 2), "struct SourceSpan with 2 elements");
    EXPECT_EQ(jr::elements_in_sequence(0), "0 elements in sequence");
    EXPECT_EQ(jr::elements_in_sequence(1), "1 element in sequence");
    EXPECT_EQ(jr::elements_in_sequence(2), "2 elements in sequence");
}

TEST(JsonRead, FoundDescriptions) {
    struct Case {
        Json value;
        const char* text;
    };
    const Case cases[] = {
        {Json(nullptr), "null"},
        {Json(true), "boolean `true`"},
        {Json(false), "boolean `false`"},
        {Json(std::uint64_t{3}), "integer `3`"},
        {Json(std::int64_t{-3}), "integer `-3`"},
        {Json(std::int64_t{3}), "integer `3`"},
        {Json(3.0), "floating point `3.0`"},
        {Json(-0.5), "floating point `-0.5`"},
        {Json(1e300), "floating point `1e300`"},
        {Json("x"), "string \"x\""},
        {Json(""), "string \"\""},
        {Json("a\"b\\c\nd\te\r"), "string \"a\\\"b\\\\c\\nd\\te\\r\""},
        {Json(std::string("\0\x01\x1f\x7f", 4)), "string \"\\0\\u{1}\\u{1f}\\u{7f}\""},
        {Json("caf\xC3\xA9 '"), "string \"caf\xC3\xA9 '\""},
        {Json::array({1}), "sequence"},
        {Json::object(), "map"},
    };
    for (const auto& c : cases) EXPECT_EQ(jr::describe(c.value), c.text) << c.text;
}

// read_usize and read_u64 both fill a std::uint64_t here. The text 18446744073709551616 is one
// past the u64 range, so the parser has already made it a float and the reader reports a type
// error rather than an out-of-range value; read_i64 rejects unsigned values above its maximum as
// invalid values, and read_f64 takes the integer 2.
TEST(JsonRead, NumberReaders) {
    EXPECT_EQ(read_error<jr::read_usize>("3"), "");
    EXPECT_EQ(jr::read_value<jr::read_usize>(json("3")).value(), 3u);
    EXPECT_EQ(read_error<jr::read_usize>("3.0"), "invalid type: floating point `3.0`, expected usize");
    EXPECT_EQ(read_error<jr::read_usize>("-3"), "invalid value: integer `-3`, expected usize");
    EXPECT_EQ(read_error<jr::read_usize>(R"("3")"), "invalid type: string \"3\", expected usize");
    EXPECT_EQ(read_error<jr::read_usize>("null"), "invalid type: null, expected usize");
    EXPECT_EQ(read_error<jr::read_u64>("18446744073709551615"), "");
    EXPECT_EQ(read_error<jr::read_u64>("18446744073709551616"),
              "invalid type: floating point `1.8446744073709552e19`, expected u64");
    EXPECT_EQ(read_error<jr::read_u8>("255"), "");
    EXPECT_EQ(read_error<jr::read_u8>("256"), "invalid value: integer `256`, expected u8");
    EXPECT_EQ(read_error<jr::read_u8>("-1"), "invalid value: integer `-1`, expected u8");
    EXPECT_EQ(jr::read_value<jr::read_i64>(json("-1")).value(), -1);
    EXPECT_EQ(read_error<jr::read_i64>("9223372036854775807"), "");
    EXPECT_EQ(read_error<jr::read_i64>("9223372036854775808"),
              "invalid value: integer `9223372036854775808`, expected i64");
    EXPECT_EQ(read_error<jr::read_i64>("18446744073709551615"),
              "invalid value: integer `18446744073709551615`, expected i64");
    EXPECT_EQ(read_error<jr::read_i64>("1.5"), "invalid type: floating point `1.5`, expected i64");
    EXPECT_EQ(jr::read_value<jr::read_f64>(json("2")).value(), 2.0);
    EXPECT_EQ(read_error<jr::read_f64>("null"), "invalid type: null, expected f64");
    EXPECT_EQ(read_error<jr::read_bool>("1"), "invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(read_error<jr::read_string>("[]"), "invalid type: sequence, expected a string");

    // Trees built by other means may hold non-negative signed integers.
    jr::Reader r;
    std::uint64_t out = 0;
    EXPECT_TRUE(jr::read_usize(r, Json(std::int64_t{4}), out).ok());
    EXPECT_EQ(out, 4u);
}

TEST(JsonRead, ListsMapsOptionalsAndFreeValues) {
    using Index = std::map<std::string, std::uint64_t>;
    // The second argument of read_map picks the container: std::map sorts "a" before "b", while a
    // vector of pairs keeps document order, so "b" comes first.
    auto index = jr::read_value<jr::read_map<jr::read_usize, Index>>(json(R"({"b": 1, "a": 0})"));
    ASSERT_TRUE(index.ok());
    EXPECT_EQ(*index, (Index{{"a", 0}, {"b", 1}}));
    EXPECT_EQ((read_error<jr::read_map<jr::read_usize, Index>>("[]")), "invalid type: sequence, expected a map");
    EXPECT_EQ((read_error<jr::read_map<jr::read_usize, Index>>(R"({"a": 1.0})")),
              "invalid type: floating point `1.0`, expected usize");

    using Ordered = std::vector<std::pair<std::string, std::uint64_t>>;
    auto ordered = jr::read_value<jr::read_map<jr::read_usize, Ordered>>(json(R"({"b": 1, "a": 0})"));
    ASSERT_TRUE(ordered.ok());
    EXPECT_EQ(ordered->front().first, "b");

    // read_optional inside read_list turns null elements into nullopt and reads the rest with
    // read_u64.
    auto list = jr::read_value<jr::read_list<jr::read_optional<jr::read_u64>>>(json("[1, null]"));
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(*list, (std::vector<std::optional<std::uint64_t>>{1, std::nullopt}));
    EXPECT_EQ(read_error<jr::read_list<jr::read_u64>>(R"({})"), "invalid type: map, expected a sequence");

    // read_json copies any value, null included; comparing dumps checks member order as well as
    // content.
    const Json free = json(R"({"z": [1, {"y": null}], "a": 2.0})");
    auto copy = jr::read_value<jr::read_json>(free);
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(copy->dump(), free.dump());
    EXPECT_TRUE(jr::read_value<jr::read_json>(json("null"))->is_null());
}

// --- Unit enumerations --------------------------------------------------------

enum class One { only };
enum class Two { left, right };
enum class Three { alpha, beta, gamma };
// The names are listed in enumerator order; the tests match "beta" to Three::beta and "gamma" to
// Three::gamma.
inline constexpr std::array<std::string_view, 1> kOneNames{"only"};
inline constexpr std::array<std::string_view, 2> kTwoNames{"left", "right"};
inline constexpr std::array<std::string_view, 3> kThreeNames{"alpha", "beta", "gamma"};

TEST(JsonRead, UnitEnumerations) {
    // read_enum accepts a name string or an object whose single member is named after the variant
    // and holds null. Names match exactly, so a change of case or a trailing space makes an
    // unknown variant.
    constexpr auto read_three = jr::read_enum<Three, kThreeNames>;
    EXPECT_EQ(jr::read_value<read_three>(json(R"("beta")")).value(), Three::beta);
    EXPECT_EQ(jr::read_value<read_three>(json(R"({"gamma": null})")).value(), Three::gamma);

    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"("delta")", "unknown variant `delta`, expected one of `alpha`, `beta`, `gamma`"},
        {R"("Beta")", "unknown variant `Beta`, expected one of `alpha`, `beta`, `gamma`"},
        {R"("beta ")", "unknown variant `beta `, expected one of `alpha`, `beta`, `gamma`"},
        {R"({"delta": null})", "unknown variant `delta`, expected one of `alpha`, `beta`, `gamma`"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"alpha": null, "beta": null})", "invalid value: map, expected map with a single key"},
        {R"({"alpha": 1})", "invalid type: integer `1`, expected unit"},
        {R"({"alpha": {}})", "invalid type: map, expected unit"},
        {R"(1)", "invalid type: integer `1`, expected string or map"},
        {R"(["alpha"])", "invalid type: sequence, expected string or map"},
        {R"(null)", "invalid type: null, expected string or map"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<read_three>(c.text), c.message) << c.text;

    EXPECT_EQ((read_error<jr::read_enum<Two, kTwoNames>>(R"("up")")),
              "unknown variant `up`, expected `left` or `right`");
    EXPECT_EQ((read_error<jr::read_enum<One, kOneNames>>(R"("up")")), "unknown variant `up`, expected `only`");

    // Where the empty object also stands for "no value".
    constexpr auto lenient = jr::read_enum<Three, kThreeNames, true>;
    // With the third argument true, {} counts as the unit value, but an object with members is
    // still a type error.
    EXPECT_EQ(jr::read_value<lenient>(json(R"({"alpha": {}})")).value(), Three::alpha);
    EXPECT_EQ(read_error<lenient>(R"({"alpha": {"x": 1}})"), "invalid type: map, expected unit");
    EXPECT_EQ(read_error<lenient>(R"({"alpha": 1})"), "invalid type: integer `1`, expected unit");
}

// One name stands alone, two are joined by "or", and three or more are listed after "one of".
TEST(JsonRead, ExpectedVariantTexts) {
    EXPECT_EQ(jr::expected_variants(kOneNames), "`only`");
    EXPECT_EQ(jr::expected_variants(kTwoNames), "`left` or `right`");
    EXPECT_EQ(jr::expected_variants(kThreeNames), "one of `alpha`, `beta`, `gamma`");
}

// --- An internally tagged union -----------------------------------------------

struct Primitive {
    Three primitive = Three::alpha;
};
struct Named {
    std::uint64_t element = 0;
};
struct Fixed {
    std::uint64_t element_type = 0;
    std::uint64_t length = 0;
};
struct Opaque {};
using Target = std::variant<Primitive, Named, Fixed, Opaque>;

// The primitive field uses the lenient enum reader, which is why {"gamma": {}} reads as
// Three::gamma below.
constexpr std::array kPrimitiveFields{
    jr::required<&Primitive::primitive, jr::read_enum<Three, kThreeNames, true>>("primitive")};
constexpr jr::RecordSpec<Primitive> kPrimitive{"struct variant Target::Primitive", kPrimitiveFields};
constexpr std::array kNamedFields{jr::required<&Named::element, jr::read_usize>("element")};
constexpr jr::RecordSpec<Named> kNamed{"struct variant Target::Named", kNamedFields};
constexpr std::array kFixedFields{
    jr::required<&Fixed::element_type, jr::read_usize>("element_type"),
    jr::required<&Fixed::length, jr::read_u64>("length"),
};
constexpr jr::RecordSpec<Fixed> kFixed{"struct variant Target::Fixed", kFixedFields};
// Names are in variant index order; read_target switches on the index read_internally_tagged
// returns, so their positions must line up with its cases and with the variant's alternatives.
inline constexpr std::array<std::string_view, 4> kTargetNames{"primitive", "named", "fixed", "opaque"};
// kTarget holds only the message name and the variant names; in the tests the tag comes from a
// member "kind" or, in the array form, from the first element.
constexpr jr::InternallyTaggedSpec kTarget{"internally tagged enum Target", kTargetNames};

template <class T>
Status read_into(jr::Reader& r, const jr::VariantContent& content, const jr::RecordSpec<T>& spec, Target& out) {
    // Reading into a local means out changes only once the whole record has read; a failure
    // returns with out as it was.
    T variant;
    if (Status s = jr::read_variant_record(r, content, spec, variant); !s.ok()) return s;
    out = variant;
    return {};
}

// read_internally_tagged sets the variant index and keeps the rest as content; each case then
// reads that content with its own record spec. The default case takes index 3, "opaque": it sets
// Opaque before checking the content, so out holds Opaque even if that check fails.
Status read_target(jr::Reader& r, const Json& value, Target& out) {
    std::size_t variant = 0;
    jr::VariantContent content;
    if (Status s = jr::read_internally_tagged(r, value, kTarget, variant, content); !s.ok()) return s;
    switch (variant) {
        case 0:
            return read_into(r, content, kPrimitive, out);
        case 1:
            return read_into(r, content, kNamed, out);
        case 2:
            return read_into(r, content, kFixed, out);
        default:
            out = Opaque{};
            // In the array form any element after the tag is an error, reported as "expected 0
            // elements in sequence"; in the object form other members such as "fields" are
            // ignored.
            return jr::read_unit_variant_content(r, content);
    }
}

TEST(JsonRead, InternallyTaggedUnionFindsKindAnywhere) {
    // In the object form "kind" may come anywhere, and the remaining members feed the variant's
    // record with unknown ones skipped.
    auto target = jr::read_value<read_target>(json(R"({"primitive": "beta", "kind": "primitive"})"));
    ASSERT_TRUE(target.ok()) << target.error().message();
    EXPECT_EQ(std::get<Primitive>(*target).primitive, Three::beta);

    target = jr::read_value<read_target>(json(R"({"element": 7, "other": [1], "kind": "named", "x": null})"));
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(std::get<Named>(*target).element, 7u);

    // In the array form the first element is the tag and the rest fill the variant's fields by
    // position.
    target = jr::read_value<read_target>(json(R"(["named", 4])"));
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(std::get<Named>(*target).element, 4u);

    target = jr::read_value<read_target>(json(R"({"length": 3, "kind": "fixed", "element_type": 2})"));
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(std::get<Fixed>(*target).element_type, 2u);
    EXPECT_EQ(std::get<Fixed>(*target).length, 3u);

    target = jr::read_value<read_target>(json(R"({"kind": "primitive", "primitive": {"gamma": {}}})"));
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(std::get<Primitive>(*target).primitive, Three::gamma);

    for (const char* text : {R"({"kind": "opaque"})", R"({"fields": [], "kind": "opaque"})", R"(["opaque"])"}) {
        target = jr::read_value<read_target>(json(text));
        ASSERT_TRUE(target.ok()) << text;
        EXPECT_TRUE(std::holds_alternative<Opaque>(*target));
    }
}

TEST(JsonRead, InternallyTaggedUnionErrors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Both array-form length messages count only the elements after the tag: ["named", 4, 5] has 2
    // against Named's one field and ["named"] has 0. The tag must be a string; an object tag like
    // {"named": null} is refused here though read_enum accepts that shape.
    const Case cases[] = {
        {R"({})", "missing field `kind`"},
        {R"({"element": 1})", "missing field `kind`"},
        {R"([])", "missing field `kind`"},
        {R"({"kind": "union"})", "unknown variant `union`, expected one of `primitive`, `named`, `fixed`, `opaque`"},
        {R"(["Named", 1])", "unknown variant `Named`, expected one of `primitive`, `named`, `fixed`, `opaque`"},
        {R"({"kind": 1})", "invalid type: integer `1`, expected variant identifier"},
        {R"({"kind": {"named": null}, "element": 1})", "invalid type: map, expected variant identifier"},
        {R"([1, 1])", "invalid type: integer `1`, expected variant identifier"},
        {R"("named")", "invalid type: string \"named\", expected internally tagged enum Target"},
        {R"(4)", "invalid type: integer `4`, expected internally tagged enum Target"},
        {R"({"kind": "named"})", "missing field `element`"},
        {R"({"kind": "fixed", "length": 2})", "missing field `element_type`"},
        {R"({"kind": "named", "element": -1})", "invalid value: integer `-1`, expected usize"},
        {R"({"kind": "named", "element": 3.0})", "invalid type: floating point `3.0`, expected usize"},
        {R"(["named"])", "invalid length 0, expected struct variant Target::Named with 1 element"},
        {R"(["fixed", 1])", "invalid length 1, expected struct variant Target::Fixed with 2 elements"},
        {R"(["named", 4, 5])", "invalid length 2, expected 1 element in sequence"},
        {R"(["fixed", 1, 2, 3, 4])", "invalid length 4, expected 2 elements in sequence"},
        {R"(["opaque", 1])", "invalid length 1, expected 0 elements in sequence"},
        {R"({"kind": "primitive", "primitive": "BETA"})",
         "unknown variant `BETA`, expected one of `alpha`, `beta`, `gamma`"},
        {R"({"kind": "primitive", "primitive": {"beta": 1}})", "invalid type: integer `1`, expected unit"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<read_target>(c.text), c.message) << c.text;

    auto repeated = jr::read_value<read_target>(object_with_repeated_key("kind"));
    ASSERT_FALSE(repeated.ok());
    // The first tag ("a") is read before the repeat is seen.
    EXPECT_EQ(repeated.error().message(),
              "unknown variant `a`, expected one of `primitive`, `named`, `fixed`, `opaque`");
    // With two valid tags the repeat is found and reported as a duplicate.
    Json two_kinds = Json::object();
    auto& members = static_cast<Json::object_t::Container&>(two_kinds.get_ref<Json::object_t&>());
    members.emplace_back("kind", "opaque");
    members.emplace_back("kind", "opaque");
    repeated = jr::read_value<read_target>(two_kinds);
    ASSERT_FALSE(repeated.ok());
    EXPECT_EQ(repeated.error().message(), "duplicate field `kind`");
}

// --- An adjacently tagged union ------------------------------------------------

struct Value;
using ValueData = std::variant<std::monostate, std::int64_t, std::vector<Value>>;
// Value is recursive: its sequence alternative holds further Values.
struct Value {
    ValueData data;
};

// Names follow the ValueData alternatives in order: monostate, int64_t, vector of Value.
inline constexpr std::array<std::string_view, 3> kValueNames{"null", "integer", "sequence"};
// The tests use "kind" for the tag member and "value" for the content; the null variant may leave
// "value" out while the integer variant may not.
constexpr jr::AdjacentlyTaggedSpec kValue{"adjacently tagged enum Value", kValueNames, 0b001};

// The callback gets the variant index, the content or nullptr when none was given, and inner,
// which the tests show is set when the content was met before the tag; passing inner down as
// held_back lets nested items use the widened tag rules.
Status read_value_in(jr::Reader& r, const Json& json_value, bool held_back, Value& out) {
    return jr::read_adjacently_tagged(
        r, json_value, kValue, held_back, [&](std::size_t variant, const Json* content, bool inner) -> Status {
            switch (variant) {
                case 0:
                    // A missing content and a null content both mean the unit value.
                    if (content != nullptr && !content->is_null()) {
                        return r.invalid_type(*content, "unit variant Value::Null");
                    }
                    out.data = std::monostate{};
                    return {};
                case 1: {
                    std::int64_t number = 0;
                    // read_i64 rejects values above the int64_t maximum, as the
                    // 9223372036854775808 case shows.
                    if (Status s = jr::read_i64(r, *content, number); !s.ok()) return s;
                    out.data = number;
                    return {};
                }
                default: {
                    if (!content->is_array()) return r.invalid_type(*content, "a sequence");
                    std::vector<Value> items;
                    for (const Json& item : *content) {
                        // Each item is read into a fresh Value appended to items; the first
                        // failure returns at once, leaving out untouched.
                        if (Status s = read_value_in(r, item, inner, items.emplace_back()); !s.ok()) return s;
                    }
                    out.data = std::move(items);
                    return {};
                }
            }
        });
}

Status read_typed_value(jr::Reader& r, const Json& json_value, Value& out) {
    // The top-level value is never held back.
    return read_value_in(r, json_value, false, out);
}

TEST(JsonRead, AdjacentlyTaggedUnionReadsKindAndValueInEitherOrder) {
    // The tag may be a string or a single-member object whose value is null, and the array form is
    // tag then content.
    for (const char* text : {R"({"kind": "null"})", R"({"kind": "null", "value": null})",
                             R"({"value": null, "kind": "null"})", R"(["null", null])"}) {
        auto value = jr::read_value<read_typed_value>(json(text));
        ASSERT_TRUE(value.ok()) << text;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(value->data)) << text;
    }
    for (const char* text : {R"({"kind": "integer", "value": 5})", R"({"value": 5, "x": [], "kind": "integer"})",
                             R"(["integer", 5])", R"({"kind": {"integer": null}, "value": 5})"}) {
        auto value = jr::read_value<read_typed_value>(json(text));
        ASSERT_TRUE(value.ok()) << text;
        EXPECT_EQ(std::get<std::int64_t>(value->data), 5) << text;
    }

    // Inside held-back content a nested value's tag may be the variant's number,
    // and a single-member tag object may hold {}.
    for (const char* text : {R"({"value": [[1, 7]], "kind": "sequence"})",
                             R"({"value": [{"kind": {"integer": {}}, "value": 7}], "kind": "sequence"})",
                             R"({"value": [{"value": [[1, 7]], "kind": "sequence"}], "kind": "sequence"})"}) {
        // [[1, 7]] is a nested value in array form whose tag is the index 1, integer; these pass
        // only because "value" comes before "kind".
        auto value = jr::read_value<read_typed_value>(json(text));
        ASSERT_TRUE(value.ok()) << text << ": " << value.error().message();
        const auto& items = std::get<std::vector<Value>>(value->data);
        ASSERT_EQ(items.size(), 1u);
    }
}

TEST(JsonRead, AdjacentlyTaggedUnionErrors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Within held-back content an index past the last variant is an invalid value naming the
    // range, a negative one a type error, and extra elements are counted against tag plus content,
    // while outside them the excess gets "expected fewer elements in array". In ["integer", "x",
    // 6] the content's type is checked before the excess.
    const Case cases[] = {
        {R"({"kind": "null", "value": 0})", "invalid type: integer `0`, expected unit variant Value::Null"},
        {R"({"kind": "integer"})", "missing field `value`"},
        {R"({"value": 5})", "missing field `kind`"},
        {R"({})", "missing field `kind`"},
        {R"({"other": 1})", "missing field `kind`"},
        {R"({"kind": "float", "value": 5})", "unknown variant `float`, expected one of `null`, `integer`, `sequence`"},
        {R"({"value": 5, "kind": "float"})", "unknown variant `float`, expected one of `null`, `integer`, `sequence`"},
        {R"({"kind": ["integer"], "value": 1})", "invalid type: sequence, expected string or map"},
        {R"({"kind": 1, "value": 1})", "invalid type: integer `1`, expected string or map"},
        {R"({"kind": {}, "value": 1})", "invalid value: map, expected map with a single key"},
        {R"({"kind": {"integer": 1}, "value": 1})", "invalid type: integer `1`, expected unit"},
        {R"({"kind": {"integer": {}}, "value": 1})", "invalid type: map, expected unit"},
        {R"({"kind": "integer", "value": 9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"([])", "invalid length 0, expected adjacently tagged enum Value"},
        {R"(["null"])", "invalid length 1, expected adjacently tagged enum Value"},
        {R"(["integer", 5, 6])", "invalid length 3, expected fewer elements in array"},
        {R"(["integer", "x", 6])", "invalid type: string \"x\", expected i64"},
        {R"(["bogus"])", "unknown variant `bogus`, expected one of `null`, `integer`, `sequence`"},
        {R"([1, 5])", "invalid type: integer `1`, expected variant identifier"},
        {R"([{"integer": null}, 5])", "invalid type: map, expected variant identifier"},
        {R"(7)", "invalid type: integer `7`, expected adjacently tagged enum Value"},
        {R"("integer")", "invalid type: string \"integer\", expected adjacently tagged enum Value"},
        // The widened rules hold only inside held-back content.
        {R"({"kind": "sequence", "value": [[1, 7]]})", "invalid type: integer `1`, expected variant identifier"},
        {R"({"value": [[3, 7]], "kind": "sequence"})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"({"value": [[-1, 7]], "kind": "sequence"})", "invalid type: integer `-1`, expected variant identifier"},
        {R"({"value": [["integer", 1, 2]], "kind": "sequence"})", "invalid length 3, expected 2 elements in sequence"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<read_typed_value>(c.text), c.message) << c.text;

    // Trees built by other means may repeat the tag or the content.
    auto with_members = [](std::initializer_list<std::pair<const char*, Json>> list) {
        Json value = Json::object();
        // Appending through the underlying container lets keys repeat, as object_with_repeated_key
        // does.
        auto& members = static_cast<Json::object_t::Container&>(value.get_ref<Json::object_t&>());
        for (const auto& [key, member] : list) members.emplace_back(key, member);
        return value;
    };
    struct TreeCase {
        Json value;
        const char* message;
    };
    // Repeats of either member are caught whether "kind" or "value" comes first.
    const TreeCase tree_cases[] = {
        {with_members({{"kind", "integer"}, {"kind", "integer"}}), "duplicate field `kind`"},
        {with_members({{"kind", "integer"}, {"value", 1}, {"value", 1}}), "duplicate field `value`"},
        {with_members({{"value", 1}, {"value", 1}}), "duplicate field `value`"},
        {with_members({{"value", 1}, {"kind", "integer"}, {"kind", "integer"}}), "duplicate field `kind`"},
    };
    for (const auto& c : tree_cases) {
        auto result = jr::read_value<read_typed_value>(c.value);
        ASSERT_FALSE(result.ok()) << c.value.dump();
        EXPECT_EQ(result.error().message(), c.message) << c.value.dump();
    }
}

// --- SourceSpan -------------------------------------------------------------------

TEST(JsonRead, SourceSpanReadsFromObjectOrArray) {
    // A span reads from an object with start_line and end_line in any order, unknown members
    // skipped, or from a two-element array.
    const SourceSpan expected{4, 9};
    for (const char* text :
         {R"({"start_line": 4, "end_line": 9, "note": 1})", R"({"end_line": 9, "start_line": 4})", R"([4, 9])"}) {
        auto span = jr::read_value<read_source_span>(json(text));
        ASSERT_TRUE(span.ok()) << text;
        EXPECT_EQ(*span, expected) << text;
    }

    // What the writer produces reads back.
    std::string text;
    // JsonWriter appends into text; what write_json emits parses and reads back to the same span.
    JsonWriter writer(text);
    write_json(writer, SourceSpan{12, 30});
    auto span = jr::read_value<read_source_span>(json(text));
    ASSERT_TRUE(span.ok());
    EXPECT_EQ(*span, (SourceSpan{12, 30}));
}

TEST(JsonRead, SourceSpanErrors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Both fields are read as usize, so null, floats and negatives fail as they do for read_usize.
    const Case cases[] = {
        {R"([4])", "invalid length 1, expected struct SourceSpan with 2 elements"},
        {R"([])", "invalid length 0, expected struct SourceSpan with 2 elements"},
        {R"([4, 9, 12])", "invalid length 3, expected fewer elements in array"},
        {R"({"start_line": 4})", "missing field `end_line`"},
        {R"({"end_line": 9})", "missing field `start_line`"},
        {R"({"start_line": 4, "end_line": null})", "invalid type: null, expected usize"},
        {R"({"start_line": 4.0, "end_line": 9})", "invalid type: floating point `4.0`, expected usize"},
        {R"({"start_line": -4, "end_line": 9})", "invalid value: integer `-4`, expected usize"},
        {R"("4-9")", "invalid type: string \"4-9\", expected struct SourceSpan"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<read_source_span>(c.text), c.message) << c.text;
}

// --- Positions ----------------------------------------------------------------------

TEST(JsonRead, ErrorsArePlacedAtTheEndOfTheOffendingValue) {
    const std::string text =
        "[\n"
        "  {\"start_line\": 4,\n"
        "   \"end_line\": -9},\n"
        "  {\"start_line\": 4}\n"
        "]";
    Json value;
    JsonPositions positions;
    ASSERT_TRUE(parse_json(text, value, &positions).ok());
    // The Reader is given the address of positions and uses it on later reads, so positions must
    // outlive it.
    jr::Reader r(&positions);
    SourceSpan span;
    Status s = read_source_span(r, value[0], span);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "invalid value: integer `-9`, expected usize at line 3 column 17");
    s = read_source_span(r, value[1], span);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "missing field `end_line` at line 4 column 19");

    // An anchored item takes every error inside it.
    {
        auto anchor = r.anchor(value);
        s = read_source_span(r, value[1], span);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().message(), "missing field `end_line` at line 5 column 1");
        auto inner = r.anchor(value[0]);
        s = read_source_span(r, value[0], span);
        EXPECT_EQ(s.error().message(), "invalid value: integer `-9`, expected usize at line 5 column 1");
    }
    s = read_source_span(r, value[1], span);
    EXPECT_EQ(s.error().message(), "missing field `end_line` at line 4 column 19");

    // Without positions, messages carry no place.
    jr::Reader plain;
    s = read_source_span(plain, value[1], span);
    EXPECT_EQ(s.error().message(), "missing field `end_line`");
}

}  // namespace
}  // namespace vf
