// The pretty JSON of type references, type definitions, typed values and constants.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model_json/model_json.hpp"
#include "model_test_support.hpp"

namespace vf::model {
namespace {

using testing::write;

// The named target is written as kind "named" with its element index.
TEST(TypeJson, ReferenceWithNamedTarget) {
    ResolvedTypeReference reference{ElementRef{4}, "order", "fields[2].type", "OrderId",
                                    ResolvedTypeTarget{ResolvedTypeTarget::Named{ElementRef{7}}}};
    EXPECT_EQ(write(reference), R"({
  "owner": 4,
  "owner_id": "order",
  "path": "fields[2].type",
  "textual": "OrderId",
  "target": {
    "kind": "named",
    "element": 7
  }
})");
    // Only the target is swapped and written, showing the primitive's lower-case name "u32".
    reference.target.value = ResolvedTypeTarget::Primitive{PrimitiveType::U32};
    EXPECT_EQ(write(reference.target), "{\n  \"kind\": \"primitive\",\n  \"primitive\": \"u32\"\n}");
}

TEST(TypeJson, DefinitionBodies) {
    using Body = CanonicalTypeDefinitionBody;
    // An opaque body writes only its kind. The other kinds below write their empty member arrays
    // rather than omitting them.
    CanonicalTypeDefinition definition{ElementRef{2}, "Blob", Body{Body::Opaque{}}};
    EXPECT_EQ(write(definition), R"({
  "element": 2,
  "type_id": "Blob",
  "body": {
    "kind": "opaque"
  }
})");
    EXPECT_EQ(write(Body{Body::Record{}}), "{\n  \"kind\": \"record\",\n  \"fields\": []\n}");
    EXPECT_EQ(write(Body{Body::Variant{}}), "{\n  \"kind\": \"variant\",\n  \"alternatives\": []\n}");
    EXPECT_EQ(write(Body{Body::Enum{}}), "{\n  \"kind\": \"enum\",\n  \"variants\": []\n}");
    // The largest 64-bit length is written in full, not rounded as a double would be.
    EXPECT_EQ(write(Body{Body::Array{3, 18446744073709551615ULL}}),
              "{\n  \"kind\": \"array\",\n  \"element_type\": 3,\n  \"length\": 18446744073709551615\n}");
}

TEST(TypeJson, MembersOfBodies) {
    // The default keeps its keys in the given order, b before a. Typed record values, by contrast,
    // come out sorted in NestedValuesAndConstant.
    CanonicalRecordField field{"note", 5, true, Json::parse(R"({"b": 1, "a": [null]})")};
    EXPECT_EQ(write(field), R"({
  "name": "note",
  "type_reference": 5,
  "optional": true,
  "default": {
    "b": 1,
    "a": [
      null
    ]
  }
})");
    // Three states are distinct: a JSON null default is written as null, while a reset optional
    // omits the member.
    field.default_ = Json();
    EXPECT_EQ(write(field),
              "{\n  \"name\": \"note\",\n  \"type_reference\": 5,\n  \"optional\": true,\n  \"default\": null\n}");
    field.default_.reset();
    EXPECT_EQ(write(field), "{\n  \"name\": \"note\",\n  \"type_reference\": 5,\n  \"optional\": true\n}");

    // The lowest int64 is written exactly. A variant without a value omits "value" entirely.
    EXPECT_EQ(write(CanonicalEnumVariant{"low", std::numeric_limits<std::int64_t>::min()}),
              "{\n  \"name\": \"low\",\n  \"value\": -9223372036854775808\n}");
    EXPECT_EQ(write(CanonicalEnumVariant{"plain", std::nullopt}), "{\n  \"name\": \"plain\"\n}");
    EXPECT_EQ(write(CanonicalTypeAlternative{"dot", 0}), "{\n  \"name\": \"dot\",\n  \"type_reference\": 0\n}");
}

TEST(TypeJson, ScalarValues) {
    using V = CanonicalValue;
    // A default-constructed value is of kind null.
    EXPECT_EQ(write(V{}), "{\n  \"kind\": \"null\"\n}");
    EXPECT_EQ(write(V{V::Float{3.0}}), "{\n  \"kind\": \"float\",\n  \"value\": 3.0\n}");
    // JSON has no NaN or infinity, so both are written as null. 3.0 keeps its ".0", and 1.5e-7
    // stays in exponent form.
    EXPECT_EQ(write(V{V::Float{std::nan("")}}), "{\n  \"kind\": \"float\",\n  \"value\": null\n}");
    EXPECT_EQ(write(V{V::Float{-std::numeric_limits<double>::infinity()}}),
              "{\n  \"kind\": \"float\",\n  \"value\": null\n}");
    EXPECT_EQ(write(V{V::Float{1.5e-7}}), "{\n  \"kind\": \"float\",\n  \"value\": 1.5e-7\n}");
    EXPECT_EQ(write(V{V::Bytes{}}), "{\n  \"kind\": \"bytes\",\n  \"value\": []\n}");
    EXPECT_EQ(write(V{V::Record{}}), "{\n  \"kind\": \"record\",\n  \"value\": {}\n}");
    EXPECT_EQ(write(V{V::Sequence{}}), "{\n  \"kind\": \"sequence\",\n  \"value\": []\n}");
    // The quote and the newline inside the string are escaped.
    EXPECT_EQ(write(V{V::String{"a\"\n"}}), "{\n  \"kind\": \"string\",\n  \"value\": \"a\\\"\\n\"\n}");
}

TEST(TypeJson, NestedValuesAndConstant) {
    using V = CanonicalValue;
    V::Record record;
    // Fields are inserted as b, a, B and written as B, a, b, which is byte order, since 'B' is
    // 0x42 and 'a' is 0x61.
    record.fields.emplace("b", V{V::Unsigned{8}});
    record.fields.emplace("a", V{V::Bool{true}});
    record.fields.emplace("B", V{V::Sequence{{V{}, V{V::EnumVariant{"red"}}}}});
    // A variant value nests the alternative name and its value under an inner "value" object.
    const CanonicalConstant constant{ElementRef{9}, "K", 2, V{V::Variant{"alt", V{std::move(record)}}}};
    EXPECT_EQ(write(constant), R"({
  "element": 9,
  "constant_id": "K",
  "type_reference": 2,
  "value": {
    "kind": "variant",
    "value": {
      "alternative": "alt",
      "value": {
        "kind": "record",
        "value": {
          "B": {
            "kind": "sequence",
            "value": [
              {
                "kind": "null"
              },
              {
                "kind": "enum_variant",
                "value": "red"
              }
            ]
          },
          "a": {
            "kind": "bool",
            "value": true
          },
          "b": {
            "kind": "unsigned",
            "value": 8
          }
        }
      }
    }
  }
})");
}

TEST(TypeJson, DeepValuesAreWrittenWithoutRecursion) {
    using V = CanonicalValue;
    constexpr int kDepth = 2000;
    V value{V::Integer{-1}};
    // Each pass wraps the previous value in a one-item sequence, giving 2000 levels above the
    // integer -1.
    for (int i = 0; i < kDepth; ++i) value = V{V::Sequence{{std::move(value)}}};
    const std::string text = write(value);
    EXPECT_NE(text.find("\"value\": -1"), std::string::npos);
    EXPECT_EQ(text.back(), '}');
    // Let go of the tree one level at a time.
    while (auto* sequence = std::get_if<V::Sequence>(&value.value)) {
        // The inner value is moved into a local first, so the sequence that owns it is not
        // destroyed while it is still the source of the assignment.
        V inner = std::move(sequence->items.front());
        value = std::move(inner);
    }
}

}  // namespace
}  // namespace vf::model
