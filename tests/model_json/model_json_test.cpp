/*
 * Checks the JSON writer for canonical model values by building elements, relationships, versions,
 * diagnostics, compilation metadata and whole builds, then comparing the text from write,
 * diagnostics_to_json or to_json_text with exact expected strings in two-space indentation. Unset
 * optional members are left out, while metadata writes null for them. The id index is written in
 * ascending byte order. Empty derived sections are dropped, but elements, elements_by_id and
 * dependency_graph always appear.
 */
#include "model_json/model_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model_test_support.hpp"

namespace vf::model {

using model_build::make_diagnostic;
using model_build::ModelMessage;
using model_json::diagnostics_to_json;
using model_json::to_json_text;
namespace {

using testing::write;

// Sets only kind and id and leaves every other member at its default, so tests can show which
// unset members the writer omits.
CanonicalElement element(ElementKind kind, std::string id) {
    CanonicalElement e;
    e.kind = kind;
    e.id = std::move(id);
    return e;
}

// With nothing else set, only kind (as a lowercase name) and id are written.
TEST(ModelJson, ElementWithKindAndIdOnly) {
    EXPECT_EQ(write(element(ElementKind::System, "sys")), "{\n  \"kind\": \"system\",\n  \"id\": \"sys\"\n}");
}

TEST(ModelJson, ElementWithEveryMember) {
    // The id holds a tab and quotes so the output must escape them as \t and \".
    CanonicalElement e = element(ElementKind::Relationship, "r\t\"1\"");
    // An empty name is still written, so whether the member is set decides output, not whether it
    // is empty.
    e.name = "";
    // A default Json value is written as null.
    e.properties.push_back({"note", Json()});
    e.properties.push_back({"extra", Json::parse(R"({"b": [1, 2.5], "a": "é/\u0001"})")});
    e.traceability = Traceability{SourceSpan{3, 9}};
    EXPECT_EQ(write(e), R"({
  "kind": "relationship",
  "id": "r\t\"1\"",
  "name": "",
  "properties": [
    {
      "name": "note",
      "value": null
    },
    {
      "name": "extra",
      "value": {
        "b": [
          1,
          2.5
        ],
        "a": "é/\u0001"
      }
    }
  ],
  "traceability": {
    "source": {
      "start_line": 3,
      "end_line": 9
    }
  }
})");
}

// The predicate is written as a hyphenated lowercase name, and both the string ids and the numeric
// ElementRef indexes appear.
TEST(ModelJson, Relationship) {
    CanonicalRelationship r;
    r.id = "a-depends-on-b";
    r.predicate = RelationshipPredicate::DependsOn;
    r.subject_id = "a";
    r.object_id = "b";
    r.subject = ElementRef{0};
    r.object = ElementRef{3};
    EXPECT_EQ(write(r), R"({
  "id": "a-depends-on-b",
  "predicate": "depends-on",
  "subject_id": "a",
  "object_id": "b",
  "subject": 0,
  "object": 3
})");
    // Only the join is checked: traceability follows object after a comma and nests its span under
    // source.
    r.traceability = Traceability{SourceSpan{1, 2}};
    EXPECT_NE(write(r).find("\"object\": 3,\n  \"traceability\": {\n    \"source\": {"), std::string::npos);
}

TEST(ModelJson, Versions) {
    // A leading v is accepted and a missing patch becomes 0; original keeps the input verbatim,
    // and prerelease and build are omitted when absent.
    const auto plain = CanonicalVersion::parse("v1.2");
    ASSERT_TRUE(plain);
    EXPECT_EQ(write(*plain), R"({
  "major": 1,
  "minor": 2,
  "patch": 0,
  "original": "v1.2"
})");
    // A major of 18446744073709551615, the largest 64-bit unsigned value, must print exactly, with
    // no overflow or floating-point rounding.
    const auto full = CanonicalVersion::parse("18446744073709551615.0.1-rc.1+b5");
    ASSERT_TRUE(full);
    CanonicalElementVersion version{ElementRef{2}, "pkg", *full};
    EXPECT_EQ(write(version), R"({
  "element": 2,
  "element_id": "pkg",
  "version": {
    "major": 18446744073709551615,
    "minor": 0,
    "patch": 1,
    "prerelease": "rc.1",
    "build": "b5",
    "original": "18446744073709551615.0.1-rc.1+b5"
  }
})");
}

TEST(ModelJson, Diagnostics) {
    // With no arguments, element id or span, only code and message are written.
    const auto bare = make_diagnostic(ModelMessage::M005_NoElement, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(write(bare), R"({
  "code": "VFG-M005",
  "message": "the compilation unit contains no canonical semantic element"
})");
    // The argument a.b fills the quoted slot in the message, and the element id and span add
    // element_id and source.
    const auto full = make_diagnostic(ModelMessage::M017_NoContainer, {"a.b"}, "a.b", SourceSpan{4, 6});
    EXPECT_EQ(diagnostics_to_json({bare, full}), R"([
  {
    "code": "VFG-M005",
    "message": "the compilation unit contains no canonical semantic element"
  },
  {
    "code": "VFG-M017",
    "message": "element 'a.b' is not the root and has no incoming 'contains' relationship",
    "element_id": "a.b",
    "source": {
      "start_line": 4,
      "end_line": 6
    }
  }
])");
    // An empty list is written as [] on one line.
    EXPECT_EQ(diagnostics_to_json({}), "[]");
}

TEST(ModelJson, MetadataWritesNullForAbsentValues) {
    EXPECT_EQ(write(CompilationMetadata{}), R"({
  "language": null,
  "version": null,
  "namespace": null,
  "declared_root": null
})");
    EXPECT_EQ(write(CompilationMetadata{"vfg", "1.1", std::nullopt, "sys"}), R"({
  "language": "vfg",
  "version": "1.1",
  "namespace": null,
  "declared_root": "sys"
})");
}

// The build wraps model, root_id and compilation; the empty dependency_graph is still written as
// {}, while versions and relationships are dropped.
TEST(ModelJson, EnvelopeOfAOneElementModel) {
    CanonicalBuild build;
    build.model.elements.push_back(element(ElementKind::Module, "m"));
    // The id index is filled apart from elements, so the test adds the matching entry itself.
    build.model.elements_by_id.insert("m", ElementRef{0});
    build.root_id = "m";
    EXPECT_EQ(to_json_text(build), R"({
  "model": {
    "type": "vfg_canonical_system_model",
    "elements": [
      {
        "kind": "module",
        "id": "m"
      }
    ],
    "elements_by_id": {
      "m": 0
    },
    "dependency_graph": {}
  },
  "root_id": "m",
  "compilation": {
    "language": null,
    "version": null,
    "namespace": null,
    "declared_root": null
  }
})");
}

// An empty model still writes elements as [] and elements_by_id as {}.
TEST(ModelJson, EmptyModelDocument) {
    EXPECT_EQ(to_json_text(CanonicalSystemModel{}), R"({
  "type": "vfg_canonical_system_model",
  "elements": [],
  "elements_by_id": {},
  "dependency_graph": {}
})");
}

TEST(ModelJson, IdIndexInAscendingByteOrder) {
    CanonicalSystemModel model;
    // Byte order puts B (0x42) before _ (0x5F) before lowercase, a10 before a9 because 1 sorts
    // before 9, and é last because its first UTF-8 byte 0xC3 is above z; values record insertion
    // positions.
    const char* ids[] = {"b", "a", "B", "a9", "a10", "\xc3\xa9", "z", "_"};
    for (std::size_t i = 0; i < std::size(ids); ++i) model.elements_by_id.insert(ids[i], ElementRef{i});
    const std::string text = to_json_text(model);
    const auto start = text.find("\"elements_by_id\"");
    // The index holds no nested objects, so the first closing brace ends it.
    const auto end = text.find("}", start);
    EXPECT_EQ(text.substr(start, end - start + 1), R"("elements_by_id": {
    "B": 2,
    "_": 7,
    "a": 1,
    "a10": 4,
    "a9": 3,
    "b": 0,
    "z": 6,
    "é": 5
  })");
}

TEST(ModelJson, DerivedCollectionsInKeyOrderWithDependencyGraphInPlace) {
    CanonicalSystemModel model;
    model.elements.push_back(element(ElementKind::Requirement, "r"));
    model.elements_by_id.insert("r", ElementRef{0});
    CanonicalRelationship r;
    r.id = "x";
    r.predicate = RelationshipPredicate::Uses;
    r.subject_id = r.object_id = "r";
    model.relationships.push_back(r);
    // Parsing "1" is expected to succeed, so the result is dereferenced without a check.
    model.versions.push_back({ElementRef{0}, "r", *CanonicalVersion::parse("1")});
    // All flags are false and the three lists are empty; the expected text shows the lists
    // omitted.
    model.requirement_coverage.push_back({ElementRef{0}, "r", false, false, false, {}, {}, {}});
    model.dependency_graph.edges.push_back({"x", ElementRef{0}, "r", ElementRef{0}, "r"});
    // The node has one outgoing entry and no incoming ones, so incoming must not appear.
    model.dependency_graph.nodes.push_back({ElementRef{0}, "r", {ElementRef{0}}, {}});
    const std::string text = to_json_text(model);
    std::vector<std::string> keys;
    for (const char* key : {"\"type\"", "\"elements\"", "\"elements_by_id\"", "\"versions\"", "\"relationships\"",
                            "\"requirement_coverage\"", "\"dependency_graph\""}) {
        // The leading newline and two spaces match only top-level members of the model object.
        const auto pos = text.find(std::string("\n  ") + key);
        EXPECT_NE(pos, std::string::npos) << key;
        keys.push_back(std::to_string(pos));
    }
    // Each key must come after the one before it, which fixes member order.
    for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LT(std::stoul(keys[i - 1]), std::stoul(keys[i]));
    // Every derived section left empty here must be absent from the text.
    for (const char* key :
         {"type_references", "function_contracts", "interfaces", "packages", "deployments", "type_definitions",
          "constants", "configurations", "requirements\"", "constraints", "tests", "unused_modules", "\"incoming\""}) {
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    }
    EXPECT_NE(text.find(R"("requirement_coverage": [
    {
      "requirement": 0,
      "requirement_id": "r",
      "satisfied": false,
      "verified": false,
      "covered": false
    }
  ],
  "dependency_graph": {
    "edges": [
      {
        "relationship_id": "x",
        "subject": 0,
        "subject_id": "r",
        "object": 0,
        "object_id": "r"
      }
    ],
    "nodes": [
      {
        "element": 0,
        "element_id": "r",
        "outgoing": [
          0
        ]
      }
    ]
  }
})"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace vf::model
