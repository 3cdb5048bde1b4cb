/*
 * Checks the JSON form of the Rust projection model: the exact text the writer produces, a round
 * trip that is both value-equal and byte-identical, the input the reader tolerates, and the exact
 * message and position the reader reports for each bad document. item_json and
 * projection_model_json drive the writer. read_projection_model_json is the reader; its result
 * holds either a model or an error whose message() ends with "at line L column C". The failing
 * cases wrap one item in a one-line document with doc() and compute the expected column with
 * end_of(), so each message is checked to the character.
 */
#include "rust_projection/projection_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/case_name.hpp"

namespace vf::rust {
namespace {

using S = RustType::Scalar;

// Writes one item on its own with a fresh JsonWriter, so the text starts at indent zero. This lets
// member names, their order and their nesting be checked without the document wrapper.
std::string item_json(const RustItem& item) {
    std::string out;
    JsonWriter w(out);
    write_rust_item(w, item);
    return out;
}

// Reads text that must parse. On failure it records a non-fatal failure with the message and the
// text, then returns an empty model, so the calling test carries on and also fails its own
// comparison.
RustProjectionModel read_ok(const std::string& text) {
    auto model = read_projection_model_json(text);
    if (!model) {
        ADD_FAILURE() << "read failed: " << model.error().message() << "\n" << text;
        return {};
    }
    return std::move(model).value();
}

// A model with every item kind, every type kind and every return form.
RustProjectionModel full_model() {
    RustProjectionModel model;
    // A private scalar field and a public optional field of a named type, so both visibilities and
    // the option and named type kinds are written.
    model.items.push_back(RustStruct{"s",
                                     "S",
                                     RustVisibility::Public,
                                     {{"a", RustVisibility::Private, S::Bool},
                                      {"b", RustVisibility::Public, RustType::option(RustType::named("N"))}}});
    // The variants cover all four combinations of discriminant and payload: neither, a negative
    // discriminant only, a string payload only, and both with a vec payload.
    model.items.push_back(RustEnum{"e",
                                   "E",
                                   RustVisibility::Public,
                                   {{"A", std::nullopt, std::nullopt},
                                    {"B", -1, std::nullopt},
                                    {"C", std::nullopt, RustType(S::String)},
                                    {"D", 9, RustType::vec(S::U8)}}});
    // A private alias to a fixed-length array covers the array kind and its length member.
    model.items.push_back(RustTypeAlias{"t", "T", RustVisibility::Private, RustType::array(S::F32, 3)});
    model.items.push_back(RustOpaque{"o", "O", RustVisibility::Public});
    std::vector<RustFunction> methods;
    // Twelve methods. i % 3 cycles through three receiver and three invocation values,
    // static_cast<S>(i) gives each parameter a different scalar value from 0 to 11, and optional
    // is true on even i. Each method starts with a default return, which the next lines replace
    // for methods 1 to 3.
    for (int i = 0; i < 12; ++i) {
        methods.push_back(RustFunction{"f" + std::to_string(i),
                                       "m" + std::to_string(i),
                                       RustVisibility::Public,
                                       static_cast<RustReceiver>(i % 3),
                                       static_cast<RustInvocation>(i % 3),
                                       {{"p", static_cast<S>(i), i % 2 == 0}},
                                       RustFunctionReturn{}});
    }
    // Method 1 returns a plain named value.
    methods[1].returns.value = RustFunctionReturn::Value{RustType::named("R")};
    // Method 2 returns a result with neither an ok type nor errors, the smallest result form.
    methods[2].returns.value = RustFunctionReturn::Result{std::nullopt, {}};
    // Method 3 returns a result with an ok type and two errors, each pairing a source id with a
    // name.
    methods[3].returns.value = RustFunctionReturn::Result{RustType(S::U64), {{"x.E", "E"}, {"y.F", "F"}}};
    model.items.push_back(RustTrait{"api", "Api", RustVisibility::Public, std::move(methods)});
    // A trait with no methods checks that an empty methods list survives the round trip.
    model.items.push_back(RustTrait{"none", "None_", RustVisibility::Public, {}});
    return model;
}

TEST(ProjectionJson, EmptyModel) {
    // An empty model writes a fixed two-member document with an empty items array.
    const std::string text = projection_model_json(RustProjectionModel{});
    EXPECT_EQ(text, "{\n  \"type\": \"vfg_rust_projection_model\",\n  \"items\": []\n}");
    // Reading it back must equal a default-constructed model, so the default type value must be
    // the same string the writer printed.
    EXPECT_EQ(read_ok(text), RustProjectionModel{});
}

// Pins the writer's exact layout: two-space indentation, members in a fixed order, and optional
// members left out rather than written as null.
TEST(ProjectionJson, MembersAndTheirOrder) {
    EXPECT_EQ(
        item_json(RustOpaque{"id", "H", RustVisibility::Public}),
        "{\n  \"kind\": \"opaque\",\n  \"source_id\": \"id\",\n  \"name\": \"H\",\n  \"visibility\": \"public\"\n}");
    // Variant A has neither discriminant nor payload, so it is written with its name only. B shows
    // the discriminant before the payload, and the array's element before its length.
    EXPECT_EQ(item_json(RustEnum{"e",
                                 "E",
                                 RustVisibility::Private,
                                 {{"A", std::nullopt, std::nullopt}, {"B", -1, RustType::array(S::U8, 2)}}}),
              R"({
  "kind": "enum",
  "source_id": "e",
  "name": "E",
  "visibility": "private",
  "variants": [
    {
      "name": "A"
    },
    {
      "name": "B",
      "discriminant": -1,
      "payload": {
        "kind": "array",
        "element": {
          "kind": "u8"
        },
        "length": 2
      }
    }
  ]
})");
    // A trait whose single method has no parameters and returns a result with no ok type.
    RustTrait trait{"t", "T", RustVisibility::Public, {}};
    trait.methods.push_back(RustFunction{"f",
                                         "f",
                                         RustVisibility::Public,
                                         RustReceiver::Shared,
                                         RustInvocation::Oneway,
                                         {},
                                         {RustFunctionReturn::Result{std::nullopt, {}}}});
    // parameters and errors are still written as empty arrays, while ok is left out entirely.
    EXPECT_EQ(item_json(trait), R"({
  "kind": "trait",
  "source_id": "t",
  "name": "T",
  "visibility": "public",
  "methods": [
    {
      "source_id": "f",
      "name": "f",
      "visibility": "public",
      "receiver": "shared",
      "invocation": "oneway",
      "parameters": [],
      "returns": {
        "kind": "result",
        "errors": []
      }
    }
  ]
})");
}

// Round trip of full_model, covering every item kind, type kind and return form in one document.
TEST(ProjectionJson, RoundTripIsExact) {
    const RustProjectionModel model = full_model();
    const std::string text = projection_model_json(model);
    const RustProjectionModel back = read_ok(text);
    // Reading the written text gives back an equal model.
    EXPECT_EQ(back, model);
    // Writing the read-back model gives the same text again, byte for byte.
    EXPECT_EQ(projection_model_json(back), text);
}

// The reader accepts forms the writer never produces, and writing the result again normalises
// them.
TEST(ProjectionJson, ReaderIsLenientWhereTheFormAllows) {
    // "kind" last, unknown members at every level, null optionals, another
    // document type, a line end after the document.
    const std::string text = R"({
  "extra": {"deep": [1, 2, {"x": null}]},
  "items": [
    {"source_id": "e", "name": "E", "visibility": "public", "unknown": 1,
     "variants": [{"name": "A", "discriminant": null, "payload": null, "note": "x"}], "kind": "enum"},
    {"kind": "trait", "source_id": "t", "name": "T", "visibility": "private", "methods": [
      {"source_id": "f", "name": "f", "visibility": "public", "receiver": "none", "invocation": "synchronous",
       "parameters": [{"name": "p", "ty": {"kind": "bool", "ignored": true}, "optional": false}],
       "returns": {"errors": [], "ok": null, "kind": "result"}}]}
  ],
  "type": "something_else"
}
)";
    // read_ok fails the test if any of these lenient forms is refused.
    const RustProjectionModel model = read_ok(text);
    // The document type is stored as read; it is not checked against the value the writer uses.
    EXPECT_EQ(model.type, "something_else");
    ASSERT_EQ(model.items.size(), 2u);
    // A null discriminant and a null payload read as absent, and the unknown note member is
    // dropped.
    EXPECT_EQ(std::get<RustEnum>(model.items[0]).variants[0], (RustEnumVariant{"A", std::nullopt, std::nullopt}));
    const auto& returns = std::get<RustTrait>(model.items[1]).methods[0].returns;
    // A kind given last in returns still selects the result form, and a null ok reads as no ok
    // type.
    EXPECT_EQ(returns, (RustFunctionReturn{RustFunctionReturn::Result{std::nullopt, {}}}));
    const std::string again = projection_model_json(model);
    // Writing the model back emits no null anywhere, since absent optionals are omitted.
    EXPECT_EQ(again.find("null"), std::string::npos);
    // The foreign type value is written back unchanged.
    EXPECT_NE(again.find("\"type\": \"something_else\""), std::string::npos);
}

// One failing document: the suffix for the test name, the text to read, and the full expected
// message including its position.
struct ReadCase {
    const char* name;
    std::string text;
    std::string message;
};

class ProjectionJsonRead : public ::testing::TestWithParam<ReadCase> {};

// Each case must fail to read and produce exactly the expected message. The text is streamed on
// failure to show which document was read.
TEST_P(ProjectionJsonRead, FailsWithMessageAndPosition) {
    const ReadCase& c = GetParam();
    auto model = read_projection_model_json(c.text);
    ASSERT_FALSE(model.ok()) << c.text;
    EXPECT_EQ(model.error().message(), c.message) << c.text;
}

// Documents with one item on one line: doc(I) puts item I at column 22.
std::string doc(const std::string& item) { return R"({"type":"t","items":[)" + item + "]}"; }
// The column of the item's closing brace in doc(item).
std::string end_of(const std::string& item) { return "at line 1 column " + std::to_string(21 + item.size()); }

// Item texts for the cases below. Each has one problem unless its case says otherwise; kOpaque is
// the valid form the others vary.
const std::string kOpaque = R"({"kind":"opaque","source_id":"a","name":"A","visibility":"public"})";
const std::string kOpaqueNoVisibility = R"({"kind":"opaque","source_id":"a","name":"A"})";
const std::string kVisibilityNumber = R"({"kind":"opaque","source_id":"a","name":"A","visibility":1})";
const std::string kVisibilityUnknown = R"({"kind":"opaque","source_id":"a","name":"A","visibility":"protected"})";
// An unknown kind is reported by itself, even though name and visibility are also absent.
const std::string kKindUnknown = R"({"kind":"class","source_id":"a"})";
// kind follows source_id and is a number; it is still reported as a bad variant identifier.
const std::string kKindNumber = R"({"source_id":"a","kind":3})";
const std::string kKindMissing = R"({"source_id":"a"})";
// A repeated kind is a duplicate even though both values agree.
const std::string kKindTwice = R"({"kind":"opaque","kind":"opaque"})";
// name repeats after other members; the duplicate is still reported at the item's end.
const std::string kNameTwice = R"({"kind":"opaque","name":"A","source_id":"a","name":"B","visibility":"public"})";
const std::string kTypeUnknown =
    R"({"kind":"type_alias","source_id":"a","name":"A","visibility":"public","target":{"kind":"str"}})";
// The target type is given as a bare string instead of an object.
const std::string kTypeString =
    R"({"kind":"type_alias","source_id":"a","name":"A","visibility":"public","target":"u8"})";
// A negative array length is reported as an invalid value for u64, not as a wrong type.
const std::string kLengthNegative =
    R"({"kind":"type_alias","source_id":"a","name":"A","visibility":"public","target":{"kind":"array","element":{"kind":"u8"},"length":-1}})";
// A fractional discriminant is a type error, while the too-large integer below is a value error.
const std::string kDiscriminantFloat =
    R"({"kind":"enum","source_id":"a","name":"A","visibility":"public","variants":[{"name":"X","discriminant":1.5}]})";
// One more than the largest i64, so the number parses as an integer but does not fit a
// discriminant.
const std::string kDiscriminantTooLarge =
    R"({"kind":"enum","source_id":"a","name":"A","visibility":"public","variants":[{"name":"X","discriminant":9223372036854775808}]})";
// fields is given as an object where an array is required.
const std::string kFieldsMap = R"({"kind":"struct","source_id":"a","name":"A","visibility":"public","fields":{}})";
const std::string kFieldString = R"({"kind":"struct","source_id":"a","name":"A","visibility":"public","fields":["x"]})";
// A bare number where an item object belongs; its closing position is the number itself, column
// 22.
const std::string kItemNumber = "5";
// Opens a trait with one method and stops after source_id, so each constant below supplies the
// rest of that method.
const std::string kMethodHead =
    R"({"kind":"trait","source_id":"t","name":"T","visibility":"public","methods":[{"source_id":"f",)";
const std::string kMethodNoReturns =
    kMethodHead + R"("name":"f","visibility":"public","receiver":"none","invocation":"oneway","parameters":[]}]})";
// Both name and returns are missing; the expected message names only name.
const std::string kMethodNoNameNoReturns =
    kMethodHead + R"("visibility":"public","receiver":"none","invocation":"oneway","parameters":[]}]})";
const std::string kOptionalString =
    kMethodHead +
    R"("name":"f","visibility":"public","receiver":"none","invocation":"oneway","parameters":[{"name":"p","ty":{"kind":"u8"},"optional":"yes"}],"returns":{"kind":"unit"}}]})";
const std::string kReturnUnknown =
    kMethodHead +
    R"("name":"f","visibility":"public","receiver":"none","invocation":"oneway","parameters":[],"returns":{"kind":"maybe"}}]})";
const std::string kReturnString =
    kMethodHead +
    R"("name":"f","visibility":"public","receiver":"none","invocation":"oneway","parameters":[],"returns":"unit"}]})";
// A result needs errors even though ok may be left out.
const std::string kResultNoErrors =
    kMethodHead +
    R"("name":"f","visibility":"public","receiver":"none","invocation":"oneway","parameters":[],"returns":{"kind":"result"}}]})";
const std::string kReceiverUnknown =
    kMethodHead +
    R"("name":"f","visibility":"public","receiver":"owned","invocation":"oneway","parameters":[],"returns":{"kind":"unit"}}]})";

// For item-level problems the position is always the item's closing brace, computed by end_of,
// wherever inside the item the problem lies. Document-level cases point at the repeated key, the
// bad value, or the document's end for a missing field. When several problems exist, the first one
// reported decides. type is reported before items when both are missing. An item's own problem
// wins over a syntax error later in the text. A syntax error inside an item is reported at its own
// column.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectionJsonRead,
    ::testing::Values(
        ReadCase{"MissingField", doc(kOpaqueNoVisibility), "missing field `visibility` " + end_of(kOpaqueNoVisibility)},
        ReadCase{"VisibilityNumber", doc(kVisibilityNumber),
                 "invalid type: integer `1`, expected string or map " + end_of(kVisibilityNumber)},
        ReadCase{"VisibilityUnknown", doc(kVisibilityUnknown),
                 "unknown variant `protected`, expected `private` or `public` " + end_of(kVisibilityUnknown)},
        ReadCase{"ItemKindUnknown", doc(kKindUnknown),
                 "unknown variant `class`, expected one of `struct`, `enum`, `type_alias`, `opaque`, `trait` " +
                     end_of(kKindUnknown)},
        ReadCase{"ItemKindNumber", doc(kKindNumber),
                 "invalid type: integer `3`, expected variant identifier " + end_of(kKindNumber)},
        ReadCase{"ItemKindMissing", doc(kKindMissing), "missing field `kind` " + end_of(kKindMissing)},
        ReadCase{"ItemKindTwice", doc(kKindTwice), "duplicate field `kind` " + end_of(kKindTwice)},
        ReadCase{"FieldTwice", doc(kNameTwice), "duplicate field `name` " + end_of(kNameTwice)},
        ReadCase{"TypeKindUnknown", doc(kTypeUnknown),
                 "unknown variant `str`, expected one of `bool`, `i8`, `i16`, `i32`, `i64`, `u8`, `u16`, `u32`, "
                 "`u64`, `f32`, `f64`, `string`, `vec`, `array`, `option`, `named` " +
                     end_of(kTypeUnknown)},
        ReadCase{"TypeNotAnObject", doc(kTypeString),
                 "invalid type: string \"u8\", expected internally tagged enum RustType " + end_of(kTypeString)},
        ReadCase{"LengthNegative", doc(kLengthNegative),
                 "invalid value: integer `-1`, expected u64 " + end_of(kLengthNegative)},
        ReadCase{"DiscriminantFloat", doc(kDiscriminantFloat),
                 "invalid type: floating point `1.5`, expected i64 " + end_of(kDiscriminantFloat)},
        ReadCase{"DiscriminantTooLarge", doc(kDiscriminantTooLarge),
                 "invalid value: integer `9223372036854775808`, expected i64 " + end_of(kDiscriminantTooLarge)},
        ReadCase{"ListNotAnArray", doc(kFieldsMap), "invalid type: map, expected a sequence " + end_of(kFieldsMap)},
        ReadCase{"RecordNotAnObject", doc(kFieldString),
                 "invalid type: string \"x\", expected struct RustField " + end_of(kFieldString)},
        ReadCase{"ItemNotAnObject", doc(kItemNumber),
                 "invalid type: integer `5`, expected internally tagged enum RustItem " + end_of(kItemNumber)},
        ReadCase{"MethodWithoutReturns", doc(kMethodNoReturns), "missing field `returns` " + end_of(kMethodNoReturns)},
        ReadCase{"MethodWithoutNameAndReturns", doc(kMethodNoNameNoReturns),
                 "missing field `name` " + end_of(kMethodNoNameNoReturns)},
        ReadCase{"OptionalNotBoolean", doc(kOptionalString),
                 "invalid type: string \"yes\", expected a boolean " + end_of(kOptionalString)},
        ReadCase{"ReturnKindUnknown", doc(kReturnUnknown),
                 "unknown variant `maybe`, expected one of `unit`, `value`, `result` " + end_of(kReturnUnknown)},
        ReadCase{"ReturnNotAnObject", doc(kReturnString),
                 "invalid type: string \"unit\", expected internally tagged enum RustFunctionReturn " +
                     end_of(kReturnString)},
        ReadCase{"ResultWithoutErrors", doc(kResultNoErrors), "missing field `errors` " + end_of(kResultNoErrors)},
        ReadCase{"ReceiverUnknown", doc(kReceiverUnknown),
                 "unknown variant `owned`, expected one of `none`, `shared`, `mutable` " + end_of(kReceiverUnknown)},
        // Positions on later lines: the end of the item, wherever the problem inside it lies.
        ReadCase{"ItemOverSeveralLines",
                 "{\n  \"type\": \"t\",\n  \"items\": [\n    {\n      \"kind\": \"opaque\",\n      \"name\": 1,\n"
                 "      \"source_id\": \"a\"\n    }\n  ]\n}",
                 "invalid type: integer `1`, expected a string at line 8 column 5"},
        ReadCase{"SecondItem",
                 "{\"type\": \"t\", \"items\": [\n" + kOpaqueNoVisibility.substr(0, 43) +
                     ",\"visibility\":\"public\"},\n  " + kKindMissing + "\n]}",
                 "missing field `kind` at line 3 column 19"},
        // The document itself.
        ReadCase{"DocumentMissingType", "{\"items\": []\n}", "missing field `type` at line 2 column 1"},
        ReadCase{"DocumentMissingItems", R"({"type": "t"})", "missing field `items` at line 1 column 13"},
        ReadCase{"DocumentMissingBoth", "{}", "missing field `type` at line 1 column 2"},
        ReadCase{"DocumentTypeTwice", R"({"type": "t", "type": "u", "items": []})",
                 "duplicate field `type` at line 1 column 20"},
        ReadCase{"DocumentItemsTwice", "{\"type\": \"t\", \"items\": [],\n \"items\": []}",
                 "duplicate field `items` at line 2 column 8"},
        ReadCase{"DocumentTypeNumber", R"({"type": 1, "items": []})",
                 "invalid type: integer `1`, expected a string at line 1 column 10"},
        ReadCase{"DocumentItemsMap", R"({"type": "t", "items": {}})",
                 "invalid type: map, expected a sequence at line 1 column 25"},
        ReadCase{"DocumentNotAnObject", "[]",
                 "invalid type: sequence, expected struct RustProjectionModel at line 1 column 2"},
        // JSON syntax, and what comes first in the text decides.
        ReadCase{"TrailingCharacters", R"({"type": "t", "items": []} x)", "trailing characters at line 1 column 28"},
        ReadCase{"TrailingComma", R"({"type": "t", "items": [],})", "trailing comma at line 1 column 27"},
        ReadCase{"TrailingCommaInItems", doc(kOpaque + ","), "trailing comma " + end_of(kOpaque + ",]")},
        ReadCase{"MissingComma", R"({"type": "t" "items": []})", "expected `,` or `}` at line 1 column 14"},
        ReadCase{"EndOfText", R"({"type": "t", "items": [)", "EOF while parsing a list at line 1 column 24"},
        ReadCase{"EmptyText", "", "EOF while parsing a value at line 1 column 0"},
        ReadCase{"ItemProblemBeforeLaterSyntaxError", doc(kKindMissing) + " x",
                 "missing field `kind` " + end_of(kKindMissing)},
        ReadCase{"SyntaxErrorInsideAnItem", R"({"type": "t", "items": [{"kind": "opaque" "name"}]})",
                 "expected `,` or `}` at line 1 column 43"}),
    vf::testing::CaseName{});

}  // namespace
}  // namespace vf::rust
