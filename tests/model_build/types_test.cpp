// Type references, type definitions, typed values and constants: every
// diagnostic of the three steps with its message, element and span, and the
// records they make.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_build/type_support.hpp"
#include "model_test_support.hpp"

namespace vf::model {

using model_build::ModelBuildFailure;
using model_json::diagnostics_to_json;
namespace {

using testing::Decl;
using testing::expect_diagnostics;
using testing::Expected;
using testing::one_line;

// `decls` under a root system "sys" that contains every declared element, so
// that only the diagnostics of the declarations themselves remain.
std::vector<Decl> contained(std::vector<Decl> decls) {
    // The system "sys" is element 0 and the caller's declarations follow from 1 in order, as the
    // element indices expected below show (Point at 1, the TypedValues constant at 11). The "vfg"
    // entry takes no element position.
    std::vector<Decl> all = {{"vfg", 1, 1, R"({"root": "sys"})"}, {"system", 2, 2, R"({"id": "sys"})"}};
    // Generated relationships get lines from 900 upward, well past the caller's lines (10 to 30).
    // Any diagnostic on a caller line therefore belongs to the caller's own declarations.
    std::uint64_t line = 900;
    std::vector<Decl> relationships;
    for (const auto& decl : decls) {
        all.push_back(decl);
        const Json body = Json::parse(decl.body);
        // Relationships, bodies that are not objects, and bodies without a string "id" are still
        // appended but get no contains edge. The relationship case in TypeReferences builds its
        // document by hand for this reason.
        if (decl.kind == "relationship" || !body.is_object() || !body.contains("id") || !body["id"].is_string()) {
            continue;
        }
        // The generated relationship has no id of its own. Its object is the declaration's id
        // value as given.
        Json relationship = {{"predicate", "contains"}, {"subject", "sys"}, {"object", body["id"]}};
        relationships.push_back({"relationship", line, line, relationship.dump()});
        ++line;
    }
    // Relationships go after every caller declaration, so the caller's element positions stay 1,
    // 2, 3 … in the order of `decls`.
    all.insert(all.end(), relationships.begin(), relationships.end());
    return all;
}

// Builds `decls` under the root system. On failure it records a non-fatal gtest failure with the
// diagnostics as JSON and returns an empty build. The caller's later checks then fail on the empty
// model instead of crashing.
CanonicalBuild build_ok(const std::vector<Decl>& decls) {
    auto result = testing::build(contained(decls));
    if (auto* build = std::get_if<CanonicalBuild>(&result)) return std::move(*build);
    ADD_FAILURE() << diagnostics_to_json(std::get<ModelBuildFailure>(result).diagnostics);
    return {};
}

// "path=textual->target" for each reference of the model.
std::vector<std::string> references_of(const CanonicalSystemModel& model) {
    // Entries keep the order of model.type_references, so a comparison against a list also checks
    // the order in which references were registered.
    std::vector<std::string> out;
    for (const auto& reference : model.type_references) {
        out.push_back(reference.owner_id + ":" + reference.path + "=" + reference.textual + "->" +
                      one_line(reference.target));
    }
    return out;
}

// Every Expected made here carries an element and a span. An end_line of 0 means a one-line span:
// at(…, 10) gives (10, 10), and at(…, 11, 12) gives (11, 12).
Expected at(const char* code, std::string message, std::string element, std::uint64_t line,
            std::uint64_t end_line = 0) {
    return {code, std::move(message), std::move(element), {{line, end_line ? end_line : line}}};
}

// ---------------------------------------------------------------------------
// Type references

TEST(TypeReferences, Diagnostics) {
    // Expected lists follow emission order, which runs by step and not by declaration. Shape
    // errors found while collecting references (M019) come first, then resolution failures (M020,
    // M021, M022), then type-definition checks (M033, M036), then constant checks (M040). In the
    // shapes case the M019 for fields[1] and fields[2] come before the M020 for fields[0]. A
    // constant whose type fails to resolve also gets M040, so one bad expression yields two
    // diagnostics. 'U32' is a non-canonical primitive (M022), while ' u32' is not trimmed and does
    // not resolve (M020).
    expect_diagnostics({
        {"primitive in another letter case, then no type for the constant",
         contained({{"constant", 10, 10, R"({"id": "c", "type": "U32", "value": 1})"}}),
         {at("VFG-M022", "primitive type reference 'c.type' is not canonical: 'U32'", "c", 10),
          at("VFG-M040", "constant 'c' shall declare exactly one type", "c", 10)}},
        {"a primitive with a leading space resolves to nothing",
         contained({{"constant", 10, 10, R"({"id": "c", "type": " u32", "value": 1})"}}),
         {at("VFG-M020", "type reference 'c.type' does not resolve: ' u32'", "c", 10),
          at("VFG-M040", "constant 'c' shall declare exactly one type", "c", 10)}},
        {"an expression naming a function",
         contained(
             {{"function", 10, 10, R"({"id": "f"})"}, {"constant", 11, 12, R"({"id": "c", "type": "f", "value": 1})"}}),
         {at("VFG-M021", "type reference 'c.type' resolves to 'f' of kind 'function', not to a type", "c", 11, 12),
          at("VFG-M040", "constant 'c' shall declare exactly one type", "c", 11, 12)}},
        {"empty, blank and non-string expressions",
         contained({{"type", 10, 10,
                     R"({"id": "R", "kind": "record", "fields": [{"name": "a", "type": ""},
                         {"name": "b", "type": " \t"}, {"name": "c", "type": 5}, {"name": "d", "type": null}]})"}}),
         {at("VFG-M019", "type reference 'R.fields[0].type' shall be a non-empty string", "R", 10),
          at("VFG-M019", "type reference 'R.fields[1].type' shall be a non-empty string", "R", 10),
          at("VFG-M019", "type reference 'R.fields[2].type' shall be a non-empty string", "R", 10),
          at("VFG-M019", "type reference 'R.fields[3].type' shall be a non-empty string", "R", 10),
          at("VFG-M036", "type definition 'R.fields[0].type' has no resolved type reference", "R", 10),
          at("VFG-M036", "type definition 'R.fields[1].type' has no resolved type reference", "R", 10),
          at("VFG-M036", "type definition 'R.fields[2].type' has no resolved type reference", "R", 10),
          at("VFG-M036", "type definition 'R.fields[3].type' has no resolved type reference", "R", 10)}},
        {"shapes are reported while collecting, before resolution",
         contained({{"type", 10, 11, R"({"id": "R", "kind": "record", "fields": [{"name": "a", "type": "Missing"}, 5,
                                          {"name": "b"}]})"}}),
         {at("VFG-M019", "type-bearing property 'R.fields[1]' has an invalid shape", "R", 10, 11),
          at("VFG-M019", "type-bearing property 'R.fields[2].type' has an invalid shape", "R", 10, 11),
          at("VFG-M020", "type reference 'R.fields[0].type' does not resolve: 'Missing'", "R", 10, 11),
          at("VFG-M036", "type definition 'R.fields[0].type' has no resolved type reference", "R", 10, 11),
          at("VFG-M033", "record field 'R.fields[1]' shall be a mapping", "R", 10, 11),
          at("VFG-M036", "type definition 'R.fields[2].type' has no resolved type reference", "R", 10, 11)}},
        {"a member list given as an object: strings, objects with and without type, other values",
         contained({{"type", 10, 10, R"({"id": "V", "kind": "variant",
                                         "alternatives": {"a": "u8", "b": {"type": "Nope"}, "c": {"x": 1}, "d": 7}})"}}),
         {at("VFG-M019", "type-bearing property 'V.alternatives.c.type' has an invalid shape", "V", 10),
          at("VFG-M019", "type-bearing property 'V.alternatives.d' has an invalid shape", "V", 10),
          at("VFG-M020", "type reference 'V.alternatives.b.type' does not resolve: 'Nope'", "V", 10),
          at("VFG-M033", "variant type 'V.alternatives' shall be a sequence", "V", 10)}},
        {"a member list that is neither a sequence nor a mapping",
         contained({{"type", 10, 10, R"({"id": "R", "kind": "record", "fields": 5})"}}),
         {at("VFG-M019", "type-bearing property 'R.fields' has an invalid shape", "R", 10),
          at("VFG-M033", "record type 'R.fields' shall be a sequence", "R", 10)}},
        {"single values of a wrong shape: true, an array, an object without type, null",
         contained({{"function", 10, 10, R"({"id": "f", "returns": true})"},
                    {"function", 11, 11, R"({"id": "g", "returns": []})"},
                    {"constant", 12, 12, R"({"id": "c", "type": {"name": "u8"}, "value": 1})"},
                    {"type", 13, 13, R"({"id": "A", "kind": "alias", "target": null, "aliased_type": "u8"})"}}),
         {at("VFG-M019", "type-bearing property 'f.returns' has an invalid shape", "f", 10),
          at("VFG-M019", "type-bearing property 'g.returns' has an invalid shape", "g", 11),
          at("VFG-M019", "type-bearing property 'c.type' has an invalid shape", "c", 12),
          at("VFG-M019", "type-bearing property 'A.target' has an invalid shape", "A", 13),
          at("VFG-M036", "type definition 'A.target' has no resolved type reference", "A", 13),
          at("VFG-M040", "constant 'c' shall declare exactly one type", "c", 12)}},
        {"a nested type that is not a string",
         contained({{"constant", 10, 10, R"({"id": "c", "type": {"type": 5}, "value": 1})"}}),
         {at("VFG-M019", "type reference 'c.type.type' shall be a non-empty string", "c", 10),
          at("VFG-M040", "constant 'c' shall declare exactly one type", "c", 10)}},
        {"an expression naming a relationship element",
         {{"vfg", 1, 1, R"({"root": "sys"})"},
          {"system", 2, 2, R"({"id": "sys"})"},
          {"constant", 3, 3, R"({"id": "c", "type": "r", "value": 1})"},
          {"relationship", 4, 4, R"({"id": "r", "predicate": "contains", "subject": "sys", "object": "c"})"}},
         {at("VFG-M021", "type reference 'c.type' resolves to 'r' of kind 'relationship', not to a type", "c", 3),
          at("VFG-M040", "constant 'c' shall declare exactly one type", "c", 3)}},
    });
}

TEST(TypeReferences, PathsAndTargets) {
    const auto build = build_ok({
        {"type", 10, 10, R"({"id": "Point", "kind": "record", "fields": []})"},
        {"type", 11, 11, R"({"id": "u32", "kind": "opaque"})"},
        {"function", 12, 12,
         R"({"id": "f", "return_type": {"type": "bool"}, "parameters": {"count": "u32", "name": {"type": "string"}}})"},
        {"function", 21, 21, R"({"id": "g", "parameters": [{"name": "p", "type": "Point"}], "returns": "Point"})"},
        {"constant", 13, 13, R"({"id": "c", "type": "u32", "value": 1})"},
        {"configuration", 14, 14, R"({"id": "cfg", "properties": {"timeout": {"type": "u64"}}})"},
        {"type", 15, 15, R"({"id": "A", "kind": "alias", "aliased_type": "Point"})"},
        {"type", 16, 16, R"({"id": "B", "kind": "alias", "target": "u8", "aliased_type": "Point"})"},
        {"type", 17, 17, R"({"id": "C", "kind": "alias", "target_type": "i8"})"},
        {"type", 18, 18, R"({"id": "L", "kind": "sequence", "element": "Point"})"},
        {"type", 19, 19, R"({"id": "U", "kind": "union", "alternatives": [{"name": "p", "type": "Point"}]})"},
        {"type", 20, 20, R"({"id": "E", "kind": "enum", "variants": [], "target": "u8", "fields": 5})"},
    });
    // Each entry is owner:path=textual->target. Named targets carry the element position (Point is
    // 1), and primitive targets carry the primitive's name.
    EXPECT_EQ(references_of(build.model),
              (std::vector<std::string>{
                  R"(f:parameters.count=u32->{"kind": "primitive","primitive": "u32"})",
                  R"(f:parameters.name.type=string->{"kind": "primitive","primitive": "string"})",
                  R"(f:return_type.type=bool->{"kind": "primitive","primitive": "bool"})",
                  R"(g:parameters[0].type=Point->{"kind": "named","element": 1})",
                  R"(g:returns=Point->{"kind": "named","element": 1})",
                  R"(c:type=u32->{"kind": "primitive","primitive": "u32"})",
                  R"(cfg:properties.timeout.type=u64->{"kind": "primitive","primitive": "u64"})",
                  R"(A:target=Point->{"kind": "named","element": 1})",
                  R"(B:target=u8->{"kind": "primitive","primitive": "u8"})",
                  R"(C:target=i8->{"kind": "primitive","primitive": "i8"})",
                  R"(L:element_type=Point->{"kind": "named","element": 1})",
                  R"(U:alternatives[0].type=Point->{"kind": "named","element": 1})",
              }));
    // Owner positions trace through the layout: sys 0, Point 1, u32 2, f 3. Continuing on, g 4, c
    // 5, cfg 6, A 7, B 8, C 9, L 10, U 11, so the last reference belongs to U, and E at 12 adds
    // none.
    EXPECT_EQ(build.model.type_references[0].owner.index, 3u);
    EXPECT_EQ(build.model.type_references.back().owner.index, 11u);
}

// Steps builds without the root system, so V is element 0. The object key "a.type" and the key "a"
// with a nested "type" both yield the path "alternatives.a.type", and both are registered.
TEST(TypeReferences, LookupKeepsTheFirstReferenceOfAPath) {
    // "a.type" as a key and "a" with a nested type give the same path text.
    const testing::Steps steps(
        {{"type", 10, 10,
          R"({"id": "V", "kind": "variant", "alternatives": {"a.type": "u8", "a": {"type": "u16"}}})"}});
    const auto& references = steps.model().type_references;
    ASSERT_EQ(references.size(), 2u);
    // The lookup is built over the model's reference list and matches on owner and exact path
    // text.
    const model_build::detail::TypeReferenceLookup lookup(references);
    // For the duplicated path it returns index 0, the reference registered first. "alternatives.a"
    // matches nothing because no reference has that exact path, and owner 1 has no references at
    // all.
    EXPECT_EQ(lookup.find(ElementRef{0}, "alternatives.a.type"), 0u);
    EXPECT_EQ(lookup.find(ElementRef{0}, "alternatives.a"), std::nullopt);
    EXPECT_EQ(lookup.find(ElementRef{1}, "alternatives.a.type"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Type definitions

TEST(TypeDefinitions, Diagnostics) {
    // Kinds match exactly: 'Record' is unknown (M034), while 'union' counts as a variant. An enum
    // reads 'values' when 'variants' is absent or null, though the messages still name
    // '.variants'. 'underlying' wins over 'underlying_type' (case D). A rejected underlying type
    // (M037) leaves the enum without one, so explicit values also get M038, once per valued
    // variant. A duplicate name keeps the first entry, even one whose type did not resolve (the
    // 'b' fields). An empty enum variant name passes, but a blank record field name does not. Only
    // aliases on a cycle report M023, in ascending position. Aliases that merely lead into a cycle
    // do not.
    expect_diagnostics({
        {"missing, non-string and empty kinds; a kind in capitals",
         contained({{"type", 10, 10, R"({"id": "A"})"},
                    {"type", 11, 11, R"({"id": "B", "kind": 5})"},
                    {"type", 12, 12, R"({"id": "C", "kind": " "})"},
                    {"type", 13, 13, R"({"id": "D", "kind": "Record", "fields": []})"}}),
         {at("VFG-M033", "type 'A' shall declare a non-empty 'kind'", "A", 10),
          at("VFG-M033", "type 'B' shall declare a non-empty 'kind'", "B", 11),
          at("VFG-M033", "type 'C' shall declare a non-empty 'kind'", "C", 12),
          at("VFG-M034", "type 'D' declares unknown kind 'Record'", "D", 13)}},
        {"record without fields or with fields of a wrong shape",
         contained({{"type", 10, 10, R"({"id": "A", "kind": "record"})"},
                    {"type", 11, 11, R"({"id": "B", "kind": "record", "fields": {}})"}}),
         {at("VFG-M033", "record type 'A' shall declare 'fields'", "A", 10),
          at("VFG-M033", "record type 'B.fields' shall be a sequence", "B", 11)}},
        {"record fields: not a mapping, no name, blank name, duplicate; a duplicate stays taken",
         contained({{"type", 10, 12, R"({"id": "R", "kind": "record", "fields": [
                                          "a", {"type": "u8"}, {"name": "", "type": "u8"}, {"name": 3, "type": "u8"},
                                          {"name": "a", "type": "i32"}, {"name": "a", "type": "u8"},
                                          {"name": "b", "type": "Nope"}, {"name": "b", "type": "u8"}]})"}}),
         {at("VFG-M019", "type-bearing property 'R.fields[0]' has an invalid shape", "R", 10, 12),
          at("VFG-M020", "type reference 'R.fields[6].type' does not resolve: 'Nope'", "R", 10, 12),
          at("VFG-M033", "record field 'R.fields[0]' shall be a mapping", "R", 10, 12),
          at("VFG-M033", "record field 'R.fields[1]' shall declare a name", "R", 10, 12),
          at("VFG-M033", "record field 'R.fields[2]' shall declare a name", "R", 10, 12),
          at("VFG-M033", "record field 'R.fields[3]' shall declare a name", "R", 10, 12),
          at("VFG-M035", "record type 'R' declares duplicate field 'a'", "R", 10, 12),
          at("VFG-M036", "type definition 'R.fields[6].type' has no resolved type reference", "R", 10, 12),
          at("VFG-M035", "record type 'R' declares duplicate field 'b'", "R", 10, 12)}},
        {"enum without variants, variants of a wrong shape (also under values)",
         contained({{"type", 10, 10, R"({"id": "A", "kind": "enum"})"},
                    {"type", 11, 11, R"({"id": "B", "kind": "enum", "variants": "red"})"},
                    {"type", 12, 12, R"({"id": "C", "kind": "enum", "values": {"red": 1}})"},
                    {"type", 13, 13, R"({"id": "D", "kind": "enum", "variants": null, "values": ["red"]})"}}),
         {at("VFG-M033", "enum type 'A' shall declare variants", "A", 10),
          at("VFG-M033", "enum type 'B.variants' shall be a sequence", "B", 11),
          at("VFG-M033", "enum type 'C.variants' shall be a sequence", "C", 12),
          at("VFG-M033", "enum type 'D.variants' shall be a sequence", "D", 13)}},
        {"enum entries: invalid shape, missing name, value not an integer, duplicate",
         contained({{"type", 10, 10, R"({"id": "E", "kind": "enum", "underlying": "u8", "variants": [
                                          5, {"value": 1}, {"name": 7}, {"name": "x", "value": 2.5},
                                          {"name": "y", "value": 9223372036854775808}, {"name": "z", "value": null},
                                          {"name": "neg", "value": -3}, "neg", {"name": ""}]})"}}),
         {at("VFG-M033", "enum variant 'E.variants[0]' has an invalid shape", "E", 10),
          at("VFG-M033", "enum variant 'E.variants[1]' shall declare a name", "E", 10),
          at("VFG-M033", "enum variant 'E.variants[2]' shall declare a name", "E", 10),
          at("VFG-M038", "enum variant 'E.variants[3].value' shall be an integer", "E", 10),
          at("VFG-M038", "enum variant 'E.variants[4].value' shall be an integer", "E", 10),
          at("VFG-M038", "enum variant 'E.variants[5].value' shall be an integer", "E", 10),
          at("VFG-M035", "enum type 'E' declares duplicate variant 'neg'", "E", 10)}},
        {"explicit values need an underlying integer type, reported once per such variant",
         contained({{"type", 10, 10, R"({"id": "E", "kind": "enum", "variants": [
                                          "red", {"name": "green", "value": 2}, {"name": "blue", "value": 3}]})"}}),
         {at("VFG-M038", "enum type 'E' requires an underlying integer type for explicit values", "E", 10),
          at("VFG-M038", "enum type 'E' requires an underlying integer type for explicit values", "E", 10)}},
        {"underlying types other than u8 to u64 are dropped",
         contained(
             {{"type", 10, 10,
               R"({"id": "A", "kind": "enum", "underlying": "i32", "variants": [{"name": "x", "value": 1}]})"},
              {"type", 11, 11, R"({"id": "B", "kind": "enum", "underlying_type": "U8", "variants": []})"},
              {"type", 12, 12, R"({"id": "C", "kind": "enum", "underlying": 8, "variants": []})"},
              {"type", 13, 13,
               R"({"id": "D", "kind": "enum", "underlying": "string", "underlying_type": "u8", "variants": []})"}}),
         {at("VFG-M037", "enum type 'A' underlying type shall be u8, u16, u32, or u64", "A", 10),
          at("VFG-M038", "enum type 'A' requires an underlying integer type for explicit values", "A", 10),
          at("VFG-M037", "enum type 'B' underlying type shall be u8, u16, u32, or u64", "B", 11),
          at("VFG-M037", "enum type 'C' underlying type shall be u8, u16, u32, or u64", "C", 12),
          at("VFG-M037", "enum type 'D' underlying type shall be u8, u16, u32, or u64", "D", 13)}},
        {"variant types: no alternatives, wrong shapes, missing names, duplicates, unresolved",
         contained({{"type", 10, 10, R"({"id": "A", "kind": "variant"})"},
                    {"type", 11, 11, R"({"id": "B", "kind": "union", "alternatives": 5})"},
                    {"type", 12, 12, R"({"id": "C", "kind": "variant", "alternatives": [
                                          7, {"type": "u8"}, {"name": " ", "type": "u8"}, {"name": "a", "type": "u8"},
                                          {"name": "a", "type": "u16"}, {"name": "b", "type": "Nope"}]})"}}),
         {at("VFG-M019", "type-bearing property 'B.alternatives' has an invalid shape", "B", 11),
          at("VFG-M019", "type-bearing property 'C.alternatives[0]' has an invalid shape", "C", 12),
          at("VFG-M020", "type reference 'C.alternatives[5].type' does not resolve: 'Nope'", "C", 12),
          at("VFG-M033", "variant type 'A' shall declare alternatives", "A", 10),
          at("VFG-M033", "variant type 'B.alternatives' shall be a sequence", "B", 11),
          at("VFG-M033", "variant alternative 'C.alternatives[0]' shall be a mapping", "C", 12),
          at("VFG-M033", "variant alternative 'C.alternatives[1]' shall declare a name", "C", 12),
          at("VFG-M033", "variant alternative 'C.alternatives[2]' shall declare a name", "C", 12),
          at("VFG-M035", "variant type 'C' declares duplicate alternative 'a'", "C", 12),
          at("VFG-M036", "type definition 'C.alternatives[5].type' has no resolved type reference", "C", 12)}},
        {"sequence, option, array and alias without their reference; an object form is no reference",
         contained({{"type", 10, 10, R"({"id": "S", "kind": "sequence"})"},
                    {"type", 11, 11, R"({"id": "O", "kind": "option", "element_type": {"type": "u8"}})"},
                    {"type", 12, 12, R"({"id": "A", "kind": "array", "element_type": "Nope", "length": 0})"},
                    {"type", 13, 13, R"({"id": "T", "kind": "alias", "target": {"type": "u8"}})"}}),
         {at("VFG-M020", "type reference 'A.element_type' does not resolve: 'Nope'", "A", 12),
          at("VFG-M036", "type definition 'S.element_type' has no resolved type reference", "S", 10),
          at("VFG-M036", "type definition 'O.element_type' has no resolved type reference", "O", 11),
          at("VFG-M036", "type definition 'A.element_type' has no resolved type reference", "A", 12),
          at("VFG-M036", "type definition 'T.target' has no resolved type reference", "T", 13)}},
        {"array lengths that are not positive integers",
         contained({{"type", 10, 10, R"({"id": "A", "kind": "array", "element_type": "u8", "length": 0})"},
                    {"type", 11, 11, R"({"id": "B", "kind": "array", "element_type": "u8", "length": -1})"},
                    {"type", 12, 12, R"({"id": "C", "kind": "array", "element_type": "u8", "length": 4.0})"},
                    {"type", 13, 13, R"({"id": "D", "kind": "array", "element_type": "u8", "length": "4"})"},
                    {"type", 14, 14, R"({"id": "E", "kind": "array", "element_type": "u8"})"}}),
         {at("VFG-M039", "array type 'A.length' shall be a positive integer", "A", 10),
          at("VFG-M039", "array type 'B.length' shall be a positive integer", "B", 11),
          at("VFG-M039", "array type 'C.length' shall be a positive integer", "C", 12),
          at("VFG-M039", "array type 'D.length' shall be a positive integer", "D", 13),
          at("VFG-M039", "array type 'E.length' shall be a positive integer", "E", 14)}},
        {"aliases on a cycle report in ascending position; one leading into it does not",
         contained({{"type", 10, 10, R"({"id": "C", "kind": "alias", "target": "A"})"},
                    {"type", 11, 11, R"({"id": "B", "kind": "alias", "target": "A"})"},
                    {"type", 12, 12, R"({"id": "A", "kind": "alias", "target": "B"})"},
                    {"type", 13, 13, R"({"id": "S", "kind": "alias", "target": "S"})"},
                    {"type", 14, 14, R"({"id": "D", "kind": "alias", "target": "S"})"}}),
         {at("VFG-M023", "direct alias type cycle detected at 'B'", "B", 11),
          at("VFG-M023", "direct alias type cycle detected at 'A'", "A", 12),
          at("VFG-M023", "direct alias type cycle detected at 'S'", "S", 13)}},
        {"only aliases link: a record between two aliases breaks the chain",
         contained({{"type", 10, 10, R"({"id": "A", "kind": "alias", "target": "R"})"},
                    {"type", 11, 11, R"({"id": "R", "kind": "record", "fields": [{"name": "a", "type": "A"}]})"}}),
         {}},
    });
}

// Each body starts with its kind. Field and element types become indices into type_references,
// numbered across the model in order: R's fields 0 and 1, U's alternatives 2 and 3, A 4, S 5, P 6,
// T 7. A non-boolean "optional" ("yes") becomes false. An explicit default is kept even when null,
// and an absent one is omitted. The enum's "underlying_type" is written as "underlying" after the
// variants. The opaque type drops its other members.
TEST(TypeDefinitions, BodiesAreWrittenWithTheirKindFirst) {
    const auto result = testing::build(contained({
        {"type", 10, 10, R"({"id": "R", "kind": "record", "fields": [
                             {"name": "id", "type": "u64", "optional": "yes", "default": 7},
                             {"name": "a", "type": "i32", "optional": true, "default": null}]})"},
        {"type", 11, 11, R"({"id": "E", "kind": "enum", "underlying_type": "u16", "variants": [
                             "red", {"name": "green", "value": 2}, {"name": ""}, {"name": "neg", "value": -3}]})"},
        {"type", 12, 12, R"({"id": "U", "kind": "union", "alternatives": [
                             {"name": "a", "type": "u8"}, {"name": "b", "type": "E"}]})"},
        {"type", 13, 13, R"({"id": "A", "kind": "array", "element_type": "u8", "length": 16})"},
        {"type", 14, 14, R"({"id": "O", "kind": "opaque", "fields": 5, "target": "u8"})"},
        {"type", 15, 15, R"({"id": "N", "kind": "record", "fields": []})"},
        {"type", 16, 16, R"({"id": "S", "kind": "sequence", "element_type": "R"})"},
        {"type", 17, 17, R"({"id": "P", "kind": "option", "element_type": "S"})"},
        {"type", 18, 18, R"({"id": "T", "kind": "alias", "target": "P"})"},
        {"type", 19, 19, R"({"id": "F", "kind": "enum", "variants": ["x"]})"},
    }));
    // Prints the diagnostics when the build fails, so a broken fixture names its cause.
    const auto* build = std::get_if<CanonicalBuild>(&result);
    ASSERT_TRUE(build) << diagnostics_to_json(testing::diagnostics_of(result));
    std::vector<std::string> bodies;
    // Definitions come out in element order. The @ number is the element position from the
    // contained layout (R is 1, F is 10).
    for (const auto& definition : build->model.type_definitions) {
        bodies.push_back(definition.type_id + "@" + std::to_string(definition.element.index) + " " +
                         one_line(definition.body));
    }
    EXPECT_EQ(
        bodies,
        (std::vector<std::string>{
            R"(R@1 {"kind": "record","fields": [{"name": "id","type_reference": 0,"optional": false,"default": 7},{"name": "a","type_reference": 1,"optional": true,"default": null}]})",
            R"(E@2 {"kind": "enum","variants": [{"name": "red"},{"name": "green","value": 2},{"name": ""},{"name": "neg","value": -3}],"underlying": "u16"})",
            R"(U@3 {"kind": "variant","alternatives": [{"name": "a","type_reference": 2},{"name": "b","type_reference": 3}]})",
            R"(A@4 {"kind": "array","element_type": 4,"length": 16})",
            R"(O@5 {"kind": "opaque"})",
            R"(N@6 {"kind": "record","fields": []})",
            R"(S@7 {"kind": "sequence","element_type": 5})",
            R"(P@8 {"kind": "option","element_type": 6})",
            R"(T@9 {"kind": "alias","target": 7})",
            R"(F@10 {"kind": "enum","variants": [{"name": "x"}]})",
        }));
}

// Steps keeps the model even though these declarations make the build fail.
TEST(TypeDefinitions, DefinitionsSkipFaultyEntriesAndFaultyTypes) {
    // Records, enums and variants are made even when entries were skipped; the
    // other bodies are dropped with their type. A cycle does not stop an alias.
    const testing::Steps steps({
        {"type", 10, 10, R"({"id": "R", "kind": "record", "fields": [5, {"name": "ok", "type": "u8"}]})"},
        {"type", 11, 11, R"({"id": "S", "kind": "sequence", "element_type": "Nope"})"},
        {"type", 12, 12, R"({"id": "A", "kind": "alias", "target": "A"})"},
        {"type", 13, 13, R"({"id": "E", "kind": "enum", "variants": [5]})"},
    });
    const auto& definitions = steps.model().type_definitions;
    std::vector<std::string> bodies;
    for (const auto& definition : definitions) bodies.push_back(definition.type_id + " " + one_line(definition.body));
    // R keeps only its "ok" field, with reference 0, and E keeps an empty variant list. S is
    // dropped. A's target is reference 1, right after R's field, so S's unresolved "Nope" took no
    // slot in type_references.
    EXPECT_EQ(bodies, (std::vector<std::string>{
                          R"(R {"kind": "record","fields": [{"name": "ok","type_reference": 0,"optional": false}]})",
                          R"(A {"kind": "alias","target": 1})",
                          R"(E {"kind": "enum","variants": []})",
                      }));
}

// T0 → T1 → … → T19999 → T0 forms a single ring, so every alias lies on the cycle and each reports
// M023 exactly once, in position order. The test asserts no timing, only the count and the first
// and last messages.
TEST(TypeDefinitions, LongAliasChainsAndCyclesCostLinearTime) {
    constexpr int kCount = 20000;
    std::vector<Decl> decls;
    for (int i = 0; i < kCount; ++i) {
        // The modulo closes the ring: i = 19999 targets T0.
        const std::string target = "T" + std::to_string((i + 1) % kCount);
        decls.push_back({"type", 10, 10,
                         R"({"id": "T)" + std::to_string(i) + R"(", "kind": "alias", "target": ")" + target + "\"}"});
    }
    const auto diagnostics = testing::diagnostics_of(testing::build(contained(decls)));
    ASSERT_EQ(diagnostics.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(diagnostics.front().message, "direct alias type cycle detected at 'T0'");
    EXPECT_EQ(diagnostics.back().message, "direct alias type cycle detected at 'T19999'");
}

// ---------------------------------------------------------------------------
// Constants and typed values

TEST(Constants, Diagnostics) {
    // A missing type gives M040, a missing value M041, and 256 into u8 gives M042. An unresolved
    // type gives M020 and then M040, and because references are checked before constants, d's M020
    // comes first although d is declared last. A type written as a mapping counts as no type. Null
    // is a present value but does not fit u8. A self-cycled alias and a type with an unknown kind
    // resolve as references, yet every value is rejected with M042 rather than M040.
    expect_diagnostics({
        {"no type, no value, a value that does not fit",
         contained({{"constant", 10, 10, R"({"id": "a", "value": 1})"},
                    {"constant", 11, 11, R"({"id": "b", "type": "u8"})"},
                    {"constant", 12, 12, R"({"id": "c", "type": "u8", "value": 256})"},
                    {"constant", 13, 13, R"({"id": "d", "type": "Nope", "value": 1})"}}),
         {at("VFG-M020", "type reference 'd.type' does not resolve: 'Nope'", "d", 13),
          at("VFG-M040", "constant 'a' shall declare exactly one type", "a", 10),
          at("VFG-M041", "constant 'b' shall define exactly one value", "b", 11),
          at("VFG-M042", "constant 'c' value is incompatible with its declared type", "c", 12),
          at("VFG-M040", "constant 'd' shall declare exactly one type", "d", 13)}},
        {"a type written as a mapping is registered elsewhere and does not count",
         contained({{"constant", 10, 10, R"({"id": "c", "type": {"type": "u8"}, "value": 1})"}}),
         {at("VFG-M040", "constant 'c' shall declare exactly one type", "c", 10)}},
        {"a null value is a value",
         contained({{"constant", 10, 10, R"({"id": "c", "type": "u8", "value": null})"}}),
         {at("VFG-M042", "constant 'c' value is incompatible with its declared type", "c", 10)}},
        {"an alias of itself rejects every value",
         contained({{"type", 10, 10, R"({"id": "S", "kind": "alias", "target": "S"})"},
                    {"constant", 11, 11, R"({"id": "c", "type": "S", "value": 1})"}}),
         {at("VFG-M023", "direct alias type cycle detected at 'S'", "S", 10),
          at("VFG-M042", "constant 'c' value is incompatible with its declared type", "c", 11)}},
        {"a type without a definition rejects every value",
         contained({{"type", 10, 10, R"({"id": "T", "kind": "thing"})"},
                    {"constant", 11, 11, R"({"id": "c", "type": "T", "value": 1})"}}),
         {at("VFG-M034", "type 'T' declares unknown kind 'thing'", "T", 10),
          at("VFG-M042", "constant 'c' value is incompatible with its declared type", "c", 11)}},
    });
}

// One constant of type `type` with `value`, next to the shared types below;
// `expected` is the typed value on one line, or nothing when it is rejected.
struct ValueCase {
    // The constant's type expression, written into the body as a string.
    const char* type;
    // Raw JSON text spliced into the body, so strings must carry their own quotes.
    const char* value;
    // The expected typed value on one line, or nullptr when the case must fail with exactly one
    // M042.
    const char* expected;
};

// Under contained these take elements 1 to 10. Point declares y before x, marks label optional and
// gives tag a default of "none". Shape is a union of a record and an option, and Byte is an alias
// of u8.
const std::vector<Decl> kValueTypes = {
    {"type", 10, 10,
     R"({"id": "Mode", "kind": "enum", "underlying": "u8", "variants": ["idle", {"name": "run", "value": 1}]})"},
    {"type", 11, 11, R"({"id": "Point", "kind": "record", "fields": [{"name": "y", "type": "i32"},
                         {"name": "x", "type": "i32"}, {"name": "label", "type": "string", "optional": true},
                         {"name": "tag", "type": "string", "default": "none"}]})"},
    {"type", 12, 12, R"({"id": "Empty", "kind": "record", "fields": []})"},
    {"type", 13, 13, R"({"id": "Points", "kind": "sequence", "element_type": "Point"})"},
    {"type", 14, 14, R"({"id": "Triple", "kind": "array", "element_type": "u8", "length": 3})"},
    {"type", 15, 15, R"({"id": "MaybeU8", "kind": "option", "element_type": "u8"})"},
    {"type", 16, 16, R"({"id": "Shape", "kind": "union", "alternatives": [{"name": "dot", "type": "Point"},
                         {"name": "none", "type": "MaybeU8"}]})"},
    {"type", 17, 17, R"({"id": "Blob", "kind": "opaque"})"},
    {"type", 18, 18, R"({"id": "Byte", "kind": "alias", "target": "u8"})"},
    {"type", 19, 19, R"({"id": "Nested", "kind": "sequence", "element_type": "Shape"})"},
};

// Signed types give kind "integer" and unsigned types give "unsigned". Floats never pass as
// integers ("1.0", "1e3"), and numeric strings are never coerced. f32 takes 1e300 unchanged.
// Integers given to f64 are rounded, so 18446744073709551615 becomes 1.8446744073709552e19. Bytes
// must be integers from 0 to 255, and a base64 string is rejected. An enum matches only its exact
// variant name, not its value. Record values list members in key order (x before y), do not fill
// in defaults, reject unknown members and require y. An option unwraps to its inner value or null.
// A union needs exactly one known alternative key. Opaque rejects everything, and an alias passes
// its target through.
TEST(Constants, TypedValues) {
    const std::vector<ValueCase> cases = {
        {"bool", "true", R"({"kind": "bool","value": true})"},
        {"bool", "1", nullptr},
        {"i8", "-128", R"({"kind": "integer","value": -128})"},
        {"i8", "127", R"({"kind": "integer","value": 127})"},
        {"i8", "128", nullptr},
        {"i8", "-129", nullptr},
        {"i16", "-32768", R"({"kind": "integer","value": -32768})"},
        {"i16", "32768", nullptr},
        {"i32", "2147483647", R"({"kind": "integer","value": 2147483647})"},
        {"i32", "-2147483649", nullptr},
        {"i32", "1.0", nullptr},
        {"i64", "-9223372036854775808", R"({"kind": "integer","value": -9223372036854775808})"},
        {"i64", "9223372036854775807", R"({"kind": "integer","value": 9223372036854775807})"},
        {"i64", "9223372036854775808", nullptr},
        {"u8", "255", R"({"kind": "unsigned","value": 255})"},
        {"u8", "256", nullptr},
        {"u8", "-1", nullptr},
        {"u8", "\"5\"", nullptr},
        {"u16", "65535", R"({"kind": "unsigned","value": 65535})"},
        {"u16", "65536", nullptr},
        {"u32", "4294967295", R"({"kind": "unsigned","value": 4294967295})"},
        {"u32", "4294967296", nullptr},
        {"u64", "18446744073709551615", R"({"kind": "unsigned","value": 18446744073709551615})"},
        {"u64", "0", R"({"kind": "unsigned","value": 0})"},
        {"u64", "-1", nullptr},
        {"u64", "1e3", nullptr},
        {"f32", "7", R"({"kind": "float","value": 7.0})"},
        {"f32", "1e300", R"({"kind": "float","value": 1e300})"},
        {"f64", "0.1", R"({"kind": "float","value": 0.1})"},
        {"f64", "-0.0", R"({"kind": "float","value": -0.0})"},
        {"f64", "-9223372036854775808", R"({"kind": "float","value": -9.223372036854776e18})"},
        {"f64", "18446744073709551615", R"({"kind": "float","value": 1.8446744073709552e19})"},
        {"f64", "\"1.5\"", nullptr},
        {"string", "\"Ridge 4\"", R"({"kind": "string","value": "Ridge 4"})"},
        {"string", "4", nullptr},
        {"bytes", "[]", R"({"kind": "bytes","value": []})"},
        {"bytes", "[0, 255]", R"({"kind": "bytes","value": [0,255]})"},
        {"bytes", "[256]", nullptr},
        {"bytes", "[-1]", nullptr},
        {"bytes", "[\"a\"]", nullptr},
        {"bytes", "\"AAE=\"", nullptr},
        {"Mode", "\"run\"", R"({"kind": "enum_variant","value": "run"})"},
        {"Mode", "1", nullptr},
        {"Mode", "\"Run\"", nullptr},
        {"Point", R"({"y": 2, "x": -1})",
         R"({"kind": "record","value": {"x": {"kind": "integer","value": -1},"y": {"kind": "integer","value": 2}}})"},
        {"Point", R"({"x": 1, "y": 2, "label": "a", "tag": "b"})",
         R"({"kind": "record","value": {"label": {"kind": "string","value": "a"},"tag": {"kind": "string","value": "b"},"x": {"kind": "integer","value": 1},"y": {"kind": "integer","value": 2}}})"},
        {"Point", R"({"x": 1})", nullptr},
        {"Point", R"({"x": 1, "y": 2, "z": 3})", nullptr},
        {"Point", R"({"x": 1, "y": "2"})", nullptr},
        {"Point", "[1, 2]", nullptr},
        {"Empty", "{}", R"({"kind": "record","value": {}})"},
        {"Empty", R"({"a": 1})", nullptr},
        {"Points", R"([{"x": 1, "y": 2}])",
         R"({"kind": "sequence","value": [{"kind": "record","value": {"x": {"kind": "integer","value": 1},"y": {"kind": "integer","value": 2}}}]})"},
        {"Points", R"([{"x": 1, "y": 2}, {"x": 1}])", nullptr},
        {"Points", R"({"x": 1, "y": 2})", nullptr},
        {"Triple", "[1, 2, 3]",
         R"({"kind": "sequence","value": [{"kind": "unsigned","value": 1},{"kind": "unsigned","value": 2},{"kind": "unsigned","value": 3}]})"},
        {"Triple", "[1, 2]", nullptr},
        {"Triple", "[1, 2, 3, 4]", nullptr},
        {"Triple", "[1, 2, 300]", nullptr},
        {"MaybeU8", "null", R"({"kind": "null"})"},
        {"MaybeU8", "5", R"({"kind": "unsigned","value": 5})"},
        {"MaybeU8", "256", nullptr},
        {"Shape", R"({"dot": {"x": 0, "y": 0}})",
         R"({"kind": "variant","value": {"alternative": "dot","value": {"kind": "record","value": {"x": {"kind": "integer","value": 0},"y": {"kind": "integer","value": 0}}}}})"},
        {"Shape", R"({"none": null})",
         R"({"kind": "variant","value": {"alternative": "none","value": {"kind": "null"}}})"},
        {"Shape", R"({"dot": "text"})", nullptr},
        {"Shape", "{}", nullptr},
        {"Shape", R"({"dot": {"x": 0, "y": 0}, "none": null})", nullptr},
        {"Shape", R"({"line": 1})", nullptr},
        {"Shape", "\"dot\"", nullptr},
        {"Blob", "{}", nullptr},
        {"Blob", "null", nullptr},
        {"Byte", "5", R"({"kind": "unsigned","value": 5})"},
        {"Byte", "-5", nullptr},
        {"Nested", R"([{"none": 3}, {"none": null}])",
         R"({"kind": "sequence","value": [{"kind": "variant","value": {"alternative": "none","value": {"kind": "unsigned","value": 3}}},{"kind": "variant","value": {"alternative": "none","value": {"kind": "null"}}}]})"},
    };
    for (const auto& c : cases) {
        auto decls = kValueTypes;
        decls.push_back(
            {"constant", 30, 30, std::string(R"({"id": "c", "type": ")") + c.type + R"(", "value": )" + c.value + "}"});
        const auto result = testing::build(contained(decls));
        const std::string label = std::string(c.type) + " " + c.value;
        // A rejected case must report that single M042 and nothing else, which also shows that the
        // shared types build cleanly.
        if (!c.expected) {
            EXPECT_EQ(testing::describe_all(testing::diagnostics_of(result)),
                      testing::describe_all(std::vector<Expected>{
                          at("VFG-M042", "constant 'c' value is incompatible with its declared type", "c", 30)}))
                << label;
            continue;
        }
        const auto* build = std::get_if<CanonicalBuild>(&result);
        ASSERT_TRUE(build) << label << ": " << diagnostics_to_json(testing::diagnostics_of(result));
        ASSERT_EQ(build->model.constants.size(), 1u) << label;
        const auto& constant = build->model.constants[0];
        EXPECT_EQ(constant.constant_id, "c");
        // The constant follows sys (0) and the ten shared types (1 to 10), so it is element 11.
        EXPECT_EQ(constant.element.index, 1 + kValueTypes.size()) << label;
        // The constant's type_reference indexes the model-wide list. Its index depends on the
        // references the shared types registered before it, so only its path, "type", is checked.
        EXPECT_EQ(build->model.type_references[constant.type_reference].path, "type") << label;
        EXPECT_EQ(one_line(constant.value), c.expected) << label;
    }
}

// A chain of `length` aliases A1 -> A2 -> ... -> An -> u8 and a constant of type A1.
std::vector<Decl> alias_chain(int length, const char* value) {
    std::vector<Decl> decls;
    for (int i = 1; i <= length; ++i) {
        // The last alias targets u8 and each earlier one targets the next. For length 2, A1 → A2
        // and A2 → u8.
        const std::string target = i == length ? "u8" : "A" + std::to_string(i + 1);
        decls.push_back({"type", 10, 10,
                         R"({"id": "A)" + std::to_string(i) + R"(", "kind": "alias", "target": ")" + target + "\"}"});
    }
    decls.push_back({"constant", 20, 20, std::string(R"({"id": "c", "type": "A1", "value": )") + value + "}"});
    return decls;
}

// A chain of 64 aliases accepts 5 as u8.
TEST(Constants, DepthLimit) {
    const auto accepted = build_ok(alias_chain(64, "5"));
    ASSERT_EQ(accepted.model.constants.size(), 1u);
    EXPECT_EQ(one_line(accepted.model.constants[0].value), R"({"kind": "unsigned","value": 5})");

    // A 65-link chain has no cycle, yet the only diagnostic is the constant's M042, so the alias
    // depth limit shows up as an incompatible value and not as a type error.
    expect_diagnostics({{"65 aliases are one too many",
                         contained(alias_chain(65, "5")),
                         {at("VFG-M042", "constant 'c' value is incompatible with its declared type", "c", 20)}}});

    // Nested containers count too: a sequence of sequences 64 deep holds a u8 at depth 64.
    std::vector<Decl> decls;
    // L1 through L64 are sequences, each holding the next, and L64 holds u8.
    for (int i = 1; i <= 64; ++i) {
        const std::string element = i == 64 ? "u8" : "L" + std::to_string(i + 1);
        decls.push_back(
            {"type", 10, 10,
             R"({"id": "L)" + std::to_string(i) + R"(", "kind": "sequence", "element_type": ")" + element + "\"}"});
    }
    // `deep` wraps 7 in 64 arrays, one per sequence level, so 7 lands where u8 is expected.
    // `too_deep` adds one more array, leaving an array where u8 is expected.
    const std::string deep = std::string(64, '[') + "7" + std::string(64, ']');
    const std::string too_deep = std::string(65, '[') + "7" + std::string(65, ']');
    auto ok = decls;
    ok.push_back({"constant", 20, 20, R"({"id": "c", "type": "L1", "value": )" + deep + "}"});
    EXPECT_EQ(build_ok(ok).model.constants.size(), 1u);
    auto bad = decls;
    bad.push_back({"constant", 20, 20, R"({"id": "c", "type": "L1", "value": )" + too_deep + "}"});
    expect_diagnostics({{"an array one level deeper than the types",
                         contained(bad),
                         {at("VFG-M042", "constant 'c' value is incompatible with its declared type", "c", 20)}}});
}

// The normalizer works from the model's references and definitions. Reference 0 is c's u8 type,
// the only reference in this model.
TEST(ValueNormalizer, RejectsBadReferencesAndDepths) {
    const auto build = build_ok({{"constant", 10, 10, R"({"id": "c", "type": "u8", "value": 1})"}});
    const model_build::detail::ValueNormalizer normalizer(build.model.type_references, build.model.type_definitions);
    // The third argument is the depth: 64 is accepted and 65 is refused, matching the 64-alias
    // limit above.
    EXPECT_TRUE(normalizer.normalize_value_for_reference(Json(1), 0, 64));
    EXPECT_FALSE(normalizer.normalize_value_for_reference(Json(1), 0, 65));
    // Index 1 is past the end of type_references, and the call returns an empty result.
    EXPECT_FALSE(normalizer.normalize_value_for_reference(Json(1), 1));
    // A non-negative integer held as a signed number is still an unsigned value.
    const auto value = normalizer.normalize_value_for_reference(Json(std::int64_t{3}), 0);
    ASSERT_TRUE(value);
    EXPECT_EQ(one_line(*value), R"({"kind": "unsigned","value": 3})");
}

// A Variant reaches its inner value through a pointer-like member (value->value). Copying must
// duplicate that inner value rather than share it.
TEST(CanonicalValue, CopiesAreDeep) {
    CanonicalValue inner{CanonicalValue::Unsigned{5}};
    CanonicalValue original{CanonicalValue::Variant{"a", inner}};
    CanonicalValue copy = original;
    // Changing the original's inner value to Null after the copy must leave the copy's inner
    // Unsigned 5 in place, as the next two checks show.
    std::get<CanonicalValue::Variant>(original.value).value->value = CanonicalValue::Null{};
    EXPECT_EQ(one_line(copy),
              R"({"kind": "variant","value": {"alternative": "a","value": {"kind": "unsigned","value": 5}}})");
    EXPECT_EQ(one_line(original), R"({"kind": "variant","value": {"alternative": "a","value": {"kind": "null"}}})");
}

}  // namespace
}  // namespace vf::model
