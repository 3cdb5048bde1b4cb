/*
 * Checks how the model builder turns declaration blocks into either a CanonicalBuild or an ordered
 * list of diagnostics. Each block is a kind, a source span and a JSON body. Most tests are tables
 * handed to expect_diagnostics. Each row pairs a case name and its declarations with the exact
 * diagnostics expected: code, message, the element id when one is named, and the span. The
 * remaining tests look inside a successful build at root choice, metadata text, property order,
 * derived relationship ids and lookups. They also check version_text directly and run a very long
 * containment chain, both open and closed into a cycle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_test_support.hpp"

namespace vf::model {

using model_build::version_text;
namespace {

using testing::Decl;
using testing::expect_diagnostics;
using testing::Expected;

// Root metadata naming 'sys'. Together with kSys it forms a complete one-element unit that yields
// no diagnostic by itself, as the white-space row shows, so in any row holding both, every
// diagnostic comes from the other declarations.
const Decl kRootSys = {"vfg", 1, 2, R"({"root": "sys"})"};
// A lone system with id 'sys' at span 3-4. Used without kRootSys it is the single surviving
// element, so the builder takes it as root with no metadata. Declarations rejected at intake, such
// as a module with a null body, do not count as a second element.
const Decl kSys = {"system", 3, 4, R"({"id": "sys"})"};

// Intake rows for rejected shapes and ids. Schema and unknown kinds are dropped without a
// diagnostic, so a unit holding only those is as empty as one with no declarations. Ids are tested
// for blankness, including full-width space and tabs, but are stored untrimmed, so ' sys' and
// 'sys' are distinct elements. A malformed relationship is reported twice with the same message:
// M002 or M001 from intake, then M008 from the relationship step. A relationship with no id at all
// is silent. Each later duplicate is reported at its own span and cites the first one's span, 3-5.
TEST(ModelBuilderIntake, Diagnostics) {
    // Metadata rows. A 'vfg' block with any bad property is discarded whole, so its root 'other'
    // is ignored and the next valid block becomes the metadata; only a block after that draws
    // M004. Property checks come out as language, namespace, root, version, whatever their order
    // in the body, and all carry the block's span. A version must be a non-blank string or a
    // number, so blank, null and list values all fail with one message.
    expect_diagnostics({
        {"empty document", {}, {{"VFG-M005", "the compilation unit contains no canonical semantic element", {}, {}}}},
        {"schema and unknown kinds add nothing",
         {{"nested", 1, 1, R"({"id": "a"})"},
          {"optional", 2, 2, R"({"id": "b"})"},
          {"outgoing", 3, 3, "null"},
          {"incoming", 4, 4, "[]"},
          {"mandatory", 5, 5, R"({"id": "c"})"},
          {"realization_profile", 6, 6, R"({"id": "d"})"},
          {"widget", 7, 7, R"({"id": "e"})"}},
         {{"VFG-M005", "the compilation unit contains no canonical semantic element", {}, {}}}},
        {"element body not a mapping",
         {{"system", 3, 5, R"(["a"])"}},
         {{"VFG-M002", "'system' declaration shall be a mapping", {}, {{3, 5}}},
          {"VFG-M005", "the compilation unit contains no canonical semantic element", {}, {}}}},
        {"relationship body not a mapping is reported by both steps",
         {kSys, {"relationship", 6, 7, R"(["a"])"}},
         {{"VFG-M002", "'relationship' declaration shall be a mapping", {}, {{6, 7}}},
          {"VFG-M008", "'relationship' declaration shall be a mapping", {}, {{6, 7}}}}},
        {"null body",
         {kSys, {"module", 6, 6, "null"}},
         {{"VFG-M002", "'module' declaration shall be a mapping", {}, {{6, 6}}}}},
        {"missing, blank and non-string ids",
         {kSys,
          {"module", 6, 7, R"({"name": "m"})"},
          {"interface", 8, 9, R"({"id": "  "})"},
          {"function", 10, 11, R"({"id": 5})"},
          {"type", 12, 13, R"({"id": "\u3000\t"})"}},
         {{"VFG-M001", "'module' declaration shall define exactly one non-empty string 'id'", {}, {{6, 7}}},
          {"VFG-M001", "'interface' declaration shall define exactly one non-empty string 'id'", {}, {{8, 9}}},
          {"VFG-M001", "'function' declaration shall define exactly one non-empty string 'id'", {}, {{10, 11}}},
          {"VFG-M001", "'type' declaration shall define exactly one non-empty string 'id'", {}, {{12, 13}}}}},
        {"relationship ids: absent is silent, unusable reported by both steps",
         {kSys,
          {"relationship", 6, 7, R"({"predicate": "uses", "subject": "sys", "object": "sys"})"},
          {"relationship", 8, 9, R"({"id": 5, "predicate": "uses", "subject": "sys", "object": "sys"})"},
          {"relationship", 10, 11, R"({"id": " ", "predicate": "uses", "subject": "sys", "object": "sys"})"}},
         {{"VFG-M001", "'relationship.id', when defined, shall be a non-empty string", {}, {{8, 9}}},
          {"VFG-M001", "'relationship.id', when defined, shall be a non-empty string", {}, {{10, 11}}},
          {"VFG-M008", "'relationship.id', when defined, shall be a non-empty string", {}, {{8, 9}}},
          {"VFG-M008", "'relationship.id', when defined, shall be a non-empty string", {}, {{10, 11}}}}},
        {"duplicate ids name the first declaration",
         {{"system", 3, 5, R"({"id": "x"})"}, {"module", 8, 9, R"({"id": "x"})"}, {"system", 12, 14, R"({"id": "x"})"}},
         {{"VFG-M003", "duplicate element id 'x'; first declared at lines 3-5", "x", {{8, 9}}},
          {"VFG-M003", "duplicate element id 'x'; first declared at lines 3-5", "x", {{12, 14}}}}},
        {"ids differing in surrounding white space are distinct",
         {kRootSys, kSys, {"system", 5, 5, R"({"id": " sys"})"}},
         {{"VFG-M017",
           "element ' sys' is not the root and has no incoming 'contains' relationship",
           " sys",
           {{5, 5}}}}},
        {"rejected metadata does not count; a third block is a duplicate",
         {{"vfg", 1, 2, R"({"language": 5, "root": "other"})"},
          {"vfg", 3, 4, R"({"language": "vfg", "root": "sys"})"},
          {"vfg", 5, 6, R"({"root": "missing"})"},
          {"system", 7, 8, R"({"id": "sys"})"},
          {"system", 9, 9, R"({"id": "other"})"}},
         {{"VFG-M007", "compilation metadata property 'language' shall be a string", {}, {{1, 2}}},
          {"VFG-M004", "a compilation unit shall not declare more than one 'vfg' metadata block", {}, {{5, 6}}},
          {"VFG-M017",
           "element 'other' is not the root and has no incoming 'contains' relationship",
           "other",
           {{9, 9}}}}},
        {"metadata checks in member order",
         {{"vfg", 1, 4, R"({"version": true, "root": 1, "namespace": [], "language": 5})"}, kSys},
         {{"VFG-M007", "compilation metadata property 'language' shall be a string", {}, {{1, 4}}},
          {"VFG-M007", "compilation metadata property 'namespace' shall be a string", {}, {{1, 4}}},
          {"VFG-M007", "compilation metadata property 'root' shall be a string", {}, {{1, 4}}},
          {"VFG-M007", "compilation metadata property 'version' shall be a string or number", {}, {{1, 4}}}}},
        {"metadata not a mapping",
         {{"vfg", 1, 1, R"("x")"}, kSys},
         {{"VFG-M007", "'vfg' compilation metadata shall be a mapping", {}, {{1, 1}}}}},
        {"metadata version that is blank, null or a list",
         {{"vfg", 1, 1, R"({"version": "  "})"},
          {"vfg", 2, 2, R"({"version": null})"},
          {"vfg", 3, 3, R"({"version": [1]})"},
          kSys},
         {{"VFG-M007", "compilation metadata property 'version' shall be a string or number", {}, {{1, 1}}},
          {"VFG-M007", "compilation metadata property 'version' shall be a string or number", {}, {{2, 2}}},
          {"VFG-M007", "compilation metadata property 'version' shall be a string or number", {}, {{3, 3}}}}},
    });
}

// Relationship rows, checked after intake has collected the elements.
TEST(ModelBuilderRelationships, Diagnostics) {
    // root, sys, core and contains_core form a valid tree in which sys contains core, so each
    // row's extra declarations alone produce its diagnostics.
    const Decl root = kRootSys;
    const Decl sys = kSys;
    const Decl core = {"module", 5, 6, R"({"id": "core"})"};
    // Without this anonymous containment, core would have no incoming 'contains' and would draw
    // M017 in every row.
    const Decl contains_core = {"relationship", 7, 8,
                                R"({"predicate": "contains", "subject": "sys", "object": "core"})"};
    // Anonymous relationships appear as '<anonymous-relationship>' in messages. M008 also puts
    // that text in the element field, while M009 and M010 leave it empty. Predicates match
    // exactly, so ' contains' and 'Contains' are unknown. 'subject' is checked before any
    // 'source'. A missing or empty object is reported under the name 'object' even when 'target'
    // was used. An unresolved subject ends that relationship's checks, so 'phantom' draws nothing.
    // 'contains' is legal from system to module but not from module to module, hence M013 only for
    // 'mm'.
    expect_diagnostics({
        {"missing predicate on an anonymous relationship",
         {root, sys, core, contains_core, {"relationship", 9, 10, R"({"subject": "sys", "object": "core"})"}},
         {{"VFG-M008",
           "relationship '<anonymous-relationship>' shall define a non-empty string 'predicate'",
           "<anonymous-relationship>",
           {{9, 10}}}}},
        {"predicate that is a number or blank",
         {root,
          sys,
          core,
          contains_core,
          {"relationship", 9, 10, R"({"id": "r1", "predicate": 3, "subject": "sys", "object": "core"})"},
          {"relationship", 11, 12, R"({"id": "r2", "predicate": " ", "subject": "sys", "object": "core"})"}},
         {{"VFG-M008", "relationship 'r1' shall define a non-empty string 'predicate'", "r1", {{9, 10}}},
          {"VFG-M008", "relationship 'r2' shall define a non-empty string 'predicate'", "r2", {{11, 12}}}}},
        {"unknown predicates are matched exactly; anonymous ones name no element",
         {root,
          sys,
          core,
          contains_core,
          {"relationship", 9, 10, R"({"id": "r1", "predicate": " contains", "subject": "sys", "object": "core"})"},
          {"relationship", 11, 12, R"({"predicate": "Contains", "subject": "sys", "object": "core"})"},
          {"relationship", 13, 14, R"({"predicate": "depends_on", "subject": "sys", "object": "core"})"}},
         {{"VFG-M009", "relationship 'r1' uses unknown predicate ' contains'", "r1", {{9, 10}}},
          {"VFG-M009", "relationship '<anonymous-relationship>' uses unknown predicate 'Contains'", {}, {{11, 12}}},
          {"VFG-M009", "relationship '<anonymous-relationship>' uses unknown predicate 'depends_on'", {}, {{13, 14}}}}},
        {"subject that is not a string is reported although a source exists",
         {root,
          sys,
          core,
          contains_core,
          {"relationship", 9, 10, R"({"predicate": "uses", "subject": 5, "source": "sys", "object": "core"})"}},
         {{"VFG-M008",
           "relationship '<anonymous-relationship>' shall define a non-empty string 'subject'",
           "<anonymous-relationship>",
           {{9, 10}}}}},
        {"missing object names the primary key",
         {root,
          sys,
          core,
          contains_core,
          {"relationship", 9, 10, R"({"id": "r", "predicate": "uses", "subject": "sys"})"},
          {"relationship", 11, 12, R"({"predicate": "uses", "subject": "sys", "target": ""})"}},
         {{"VFG-M008", "relationship 'r' shall define a non-empty string 'object'", "r", {{9, 10}}},
          {"VFG-M008",
           "relationship '<anonymous-relationship>' shall define a non-empty string 'object'",
           "<anonymous-relationship>",
           {{11, 12}}}}},
        {"unresolved subject stops before the object",
         {root,
          sys,
          core,
          contains_core,
          {"relationship", 9, 10, R"({"predicate": "uses", "subject": "ghost", "object": "phantom"})"},
          {"relationship", 11, 12, R"({"predicate": "uses", "subject": " sys", "object": "core"})"}},
         {{"VFG-M010",
           "relationship '<anonymous-relationship>' subject 'ghost' does not resolve to an element",
           {},
           {{9, 10}}},
          {"VFG-M010",
           "relationship '<anonymous-relationship>' subject ' sys' does not resolve to an element",
           {},
           {{11, 12}}}}},
        {"unresolved object of a declared relationship, which stays an element",
         {root,
          sys,
          core,
          contains_core,
          {"relationship", 9, 10, R"({"id": "r", "predicate": "uses", "subject": "sys", "object": "phantom"})"}},
         {{"VFG-M011", "relationship 'r' object 'phantom' does not resolve to an element", "r", {{9, 10}}}}},
        {"contains from an element to itself",
         {root,
          sys,
          core,
          contains_core,
          {"relationship", 9, 10, R"({"id": "self", "predicate": "contains", "subject": "core", "object": "core"})"}},
         {{"VFG-M012", "relationship 'self' cannot contain the same element 'core'", "self", {{9, 10}}}}},
        {"illegal predicate names both kinds",
         {root,
          sys,
          core,
          contains_core,
          {"module", 9, 9, R"({"id": "other"})"},
          {"relationship", 10, 10, R"({"predicate": "contains", "subject": "sys", "object": "other"})"},
          {"relationship", 11, 12, R"({"id": "mm", "predicate": "contains", "subject": "core", "object": "other"})"}},
         {{"VFG-M013",
           "relationship 'mm' predicate 'contains' is not legal from 'module' to 'module'",
           "mm",
           {{11, 12}}}}},
    });
}

// Root selection rows. In the first, the relationship with id 'r' is itself an element, so the
// unit has two elements and must declare 'vfg.root'.
TEST(ModelBuilderRoot, Diagnostics) {
    // The declared root is matched without trimming and takes precedence over the single-element
    // rule. M006 names it as its element but carries no span. When no root can be fixed, the
    // containment checks are skipped, which is why 'loose' gets no M017.
    expect_diagnostics({
        {"several elements without a declared root; no containment check follows",
         {kSys, {"relationship", 5, 6, R"({"id": "r", "predicate": "uses", "subject": "sys", "object": "sys"})"}},
         {{"VFG-M005", "a compilation unit with multiple elements shall explicitly declare 'vfg.root'", {}, {}}}},
        {"declared root is compared exactly",
         {{"vfg", 1, 2, R"({"root": " sys "})"}, kSys},
         {{"VFG-M006", "declared root ' sys ' does not resolve to an element", " sys ", {}}}},
        {"a declared root wins over the single-element rule",
         {{"vfg", 1, 2, R"({"root": "main"})"}, kSys},
         {{"VFG-M006", "declared root 'main' does not resolve to an element", "main", {}}}},
        {"failed root resolution skips the containment checks",
         {{"vfg", 1, 2, R"({"root": "main"})"}, kSys, {"system", 5, 5, R"({"id": "loose"})"}},
         {{"VFG-M006", "declared root 'main' does not resolve to an element", "main", {}}}},
    });
}

// Containment rows, which run only once a root is known. An anonymous relationship is identified
// by its derived id, subject-predicate-object, as in 'a-contains-m'. Relationship elements such as
// 'r' and 'u' draw no M017 even without a container.
TEST(ModelBuilderContainment, Diagnostics) {
    const Decl root = kRootSys;
    const Decl sys = kSys;
    // M015 lists every container relationship in declaration order and points at the contained
    // element. M016 reports only the root's first container and points at that relationship.
    // Expected lists put M015 before M016, M016 before M014, and M014 before M017 and M018, which
    // follow element order. In the mutual cycle only the relationship closing the loop is
    // reported. Both members are cut off from 'sys' and get M018 rather than M017, since each has
    // an incoming 'contains'.
    expect_diagnostics({
        {"element contained by two reachable systems",
         {root,
          sys,
          {"system", 5, 5, R"({"id": "a"})"},
          {"system", 6, 6, R"({"id": "b"})"},
          {"module", 7, 8, R"({"id": "m"})"},
          {"relationship", 9, 9, R"({"predicate": "contains", "subject": "sys", "object": "a"})"},
          {"relationship", 10, 10, R"({"predicate": "contains", "subject": "sys", "object": "b"})"},
          {"relationship", 11, 11, R"({"id": "b-m", "predicate": "contains", "subject": "b", "object": "m"})"},
          {"relationship", 12, 12, R"({"predicate": "contains", "subject": "a", "object": "m"})"}},
         {{"VFG-M015", "element 'm' has multiple containers through relationships: b-m, a-contains-m", "m", {{7, 8}}}}},
        {"contained root: one M016 with the first container, plus M015",
         {root,
          sys,
          {"system", 5, 6, R"({"id": "a"})"},
          {"system", 7, 7, R"({"id": "b"})"},
          {"relationship", 8, 9, R"({"predicate": "contains", "subject": "a", "object": "sys"})"},
          {"relationship", 10, 11, R"({"predicate": "contains", "subject": "b", "object": "sys"})"}},
         {{"VFG-M015",
           "element 'sys' has multiple containers through relationships: a-contains-sys, b-contains-sys",
           "sys",
           {{3, 4}}},
          {"VFG-M016", "root element 'sys' is contained by 'a' through relationship 'a-contains-sys'", "sys", {{8, 9}}},
          {"VFG-M017", "element 'a' is not the root and has no incoming 'contains' relationship", "a", {{5, 6}}},
          {"VFG-M017", "element 'b' is not the root and has no incoming 'contains' relationship", "b", {{7, 7}}}}},
        {"two elements containing each other outside the root",
         {root,
          sys,
          {"system", 5, 5, R"({"id": "a"})"},
          {"system", 6, 6, R"({"id": "b"})"},
          {"relationship", 7, 7, R"({"predicate": "contains", "subject": "a", "object": "b"})"},
          {"relationship", 8, 8, R"({"predicate": "contains", "subject": "b", "object": "a"})"}},
         {{"VFG-M014",
           "containment cycle detected through relationship 'b-contains-a' from 'b' to 'a'",
           "b-contains-a",
           {{8, 8}}},
          {"VFG-M018", "element 'a' is not reachable from root 'sys' through 'contains' relationships", "a", {{5, 5}}},
          {"VFG-M018",
           "element 'b' is not reachable from root 'sys' through 'contains' relationships",
           "b",
           {{6, 6}}}}},
        {"cycle through the root: reported with the walk order",
         {root,
          sys,
          {"system", 5, 5, R"({"id": "a"})"},
          {"relationship", 6, 6, R"({"predicate": "contains", "subject": "sys", "object": "a"})"},
          {"relationship", 7, 7, R"({"predicate": "contains", "subject": "a", "object": "sys"})"}},
         {{"VFG-M016", "root element 'sys' is contained by 'a' through relationship 'a-contains-sys'", "sys", {{7, 7}}},
          {"VFG-M014",
           "containment cycle detected through relationship 'a-contains-sys' from 'a' to 'sys'",
           "a-contains-sys",
           {{7, 7}}}}},
        {"relationship elements are never reported as uncontained",
         {root,
          sys,
          {"module", 5, 5, R"({"id": "m"})"},
          {"relationship", 6, 6, R"({"id": "r", "predicate": "contains", "subject": "sys", "object": "m"})"},
          {"relationship", 7, 7, R"({"id": "u", "predicate": "uses", "subject": "m", "object": "m"})"}},
         {}},
        {"M017 and M018 mixed in element order",
         {root,
          sys,
          {"system", 5, 5, R"({"id": "a"})"},
          {"module", 6, 6, R"({"id": "lost"})"},
          {"module", 7, 7, R"({"id": "b"})"},
          {"relationship", 8, 8, R"({"predicate": "contains", "subject": "a", "object": "b"})"}},
         {{"VFG-M017", "element 'a' is not the root and has no incoming 'contains' relationship", "a", {{5, 5}}},
          {"VFG-M017", "element 'lost' is not the root and has no incoming 'contains' relationship", "lost", {{6, 6}}},
          {"VFG-M018",
           "element 'b' is not reachable from root 'sys' through 'contains' relationships",
           "b",
           {{7, 7}}}}},
    });
}

// The relationship is declared first, yet the metadata diagnostic M007 precedes its M009, so
// output follows build step. The bad 'language' discards the metadata, and the anonymous
// relationship adds no element, so 'sys' alone still becomes root.
TEST(ModelBuilder, DiagnosticsFollowStepOrderNotDeclarationOrder) {
    const auto result = testing::build({
        {"relationship", 1, 1, R"({"predicate": "bogus", "subject": "sys", "object": "sys"})"},
        {"system", 2, 2, R"({"id": "sys"})"},
        {"vfg", 3, 3, R"({"language": 1})"},
    });
    const auto diagnostics = testing::diagnostics_of(result);
    // ASSERT ends the test here if the count differs, so the indexing below never reads past the
    // vector.
    ASSERT_EQ(diagnostics.size(), 2u);
    EXPECT_EQ(diagnostics[0].code, ModelDiagnosticCode::M007);
    EXPECT_EQ(diagnostics[1].code, ModelDiagnosticCode::M009);
}

// With no 'vfg' block, the compilation metadata stays default-constructed and the lone element's
// id becomes root_id.
TEST(ModelBuilder, SingleElementWithoutMetadataIsTheRoot) {
    const auto result = testing::build({{"system", 1, 3, R"({"id": "only"})"}});
    const auto* build = std::get_if<CanonicalBuild>(&result);
    ASSERT_TRUE(build);
    EXPECT_EQ(build->root_id, "only");
    EXPECT_EQ(build->compilation, (CompilationMetadata{}));
    EXPECT_EQ(build->model.type, "vfg_canonical_system_model");
}

// Text is kept as written. The untrimmed root ' core ' resolves to the element whose id carries
// the same spaces. The unknown 'extra' metadata key draws no diagnostic. The first relationship
// uses 'source' and 'target' in place of 'subject' and 'object' and has no id.
TEST(ModelBuilder, IntakeKeepsTextsAndPropertyOrder) {
    const auto result = testing::build({
        {"vfg", 1, 2, R"({"language": "vfg", "version": 1.1, "namespace": " ns ", "root": " core ", "extra": 1})"},
        {"system", 3, 6,
         R"({"kind": "k", "id": " core ", "description": "d", "name": "Core", "extra": {"b": 1, "a": 2}})"},
        {"module", 7, 8, R"({"id": "m", "name": 42})"},
        {"module", 9, 9, R"({"id": "e", "name": ""})"},
        {"relationship", 10, 10, R"({"predicate": "contains", "source": " core ", "target": "m"})"},
        {"relationship", 11, 11,
         R"({"id": "ce", "predicate": "contains", "subject": " core ", "object": "e", "note": null})"},
    });
    const auto* build = std::get_if<CanonicalBuild>(&result);
    // Shows the first diagnostic as text when the build unexpectedly fails.
    ASSERT_TRUE(build) << testing::describe_all(testing::diagnostics_of(result)).front();
    const auto& model = build->model;
    EXPECT_EQ(build->root_id, " core ");
    EXPECT_EQ(build->compilation.language, "vfg");
    // The numeric version 1.1 arrives as the string '1.1'.
    EXPECT_EQ(build->compilation.version, "1.1");
    EXPECT_EQ(build->compilation.namespace_, " ns ");
    EXPECT_EQ(build->compilation.declared_root, " core ");

    // Four elements: core, m, e and the relationship with id 'ce'. The anonymous relationship
    // becomes no element.
    ASSERT_EQ(model.elements.size(), 4u);
    const auto& core = model.elements[0];
    EXPECT_EQ(core.id, " core ");
    EXPECT_EQ(core.name, "Core");
    // 'id' and 'name' are lifted into fields, leaving kind, description and extra as properties in
    // body order. Nested objects keep their key order too, as the dump shows.
    ASSERT_EQ(core.properties.size(), 3u);
    EXPECT_EQ(core.properties[0].name, "kind");
    EXPECT_EQ(core.properties[1].name, "description");
    EXPECT_EQ(core.properties[2].name, "extra");
    EXPECT_EQ(core.properties[2].value.dump(), R"({"b":1,"a":2})");
    EXPECT_EQ(core.traceability, (Traceability{SourceSpan{3, 6}}));
    // property() returns a pointer into properties. It returns null for absent names, for the
    // lifted 'id' and 'name', and for a name differing only in case.
    EXPECT_EQ(core.property("description"), &core.properties[1].value);
    EXPECT_EQ(core.property("id"), nullptr);
    EXPECT_EQ(core.property("name"), nullptr);
    EXPECT_EQ(core.property("Description"), nullptr);
    // A non-string name such as 42 leaves name empty without failing the build, while an empty
    // string is kept as ''.
    EXPECT_FALSE(model.elements[1].name.has_value());
    EXPECT_EQ(model.elements[2].name, "");
    // A relationship with an id is an element of kind Relationship and keeps its other members as
    // properties, even a null 'note'.
    EXPECT_EQ(model.elements[3].kind, ElementKind::Relationship);
    EXPECT_EQ(model.elements[3].property("note")->is_null(), true);

    // Relationships keep declaration order. The anonymous one gets a derived id built from the
    // untrimmed parts: ' core ' + '-contains-' + 'm'.
    ASSERT_EQ(model.relationships.size(), 2u);
    const auto& anonymous = model.relationships[0];
    EXPECT_EQ(anonymous.id, " core -contains-m");
    EXPECT_EQ(anonymous.subject_id, " core ");
    EXPECT_EQ(anonymous.object_id, "m");
    // Endpoints resolve to ElementRef indexes into elements: core is 0 and m is 1.
    EXPECT_EQ(anonymous.subject, ElementRef{0});
    EXPECT_EQ(anonymous.object, ElementRef{1});
    EXPECT_EQ(anonymous.traceability, (Traceability{SourceSpan{10, 10}}));
    EXPECT_EQ(model.relationships[1].id, "ce");

    // Lookups are exact, so 'core' without spaces finds nothing. ElementRef{4} is past the four
    // elements, so element() returns null.
    EXPECT_EQ(model.element_ref(" core "), ElementRef{0});
    EXPECT_FALSE(model.element_ref("core"));
    EXPECT_EQ(model.element("m"), &model.elements[1]);
    EXPECT_EQ(model.element(ElementRef{4}), nullptr);
}

// Two anonymous 'uses' relationships with equal endpoints both get 's-uses-m', and no M003
// follows, because anonymous relationships are not elements.
TEST(ModelBuilder, RepeatedAnonymousRelationshipsShareTheirDerivedId) {
    const auto result = testing::build({
        {"vfg", 1, 1, R"({"root": "s"})"},
        {"system", 2, 2, R"({"id": "s"})"},
        {"module", 3, 3, R"({"id": "m"})"},
        {"relationship", 4, 4, R"({"predicate": "contains", "subject": "s", "object": "m"})"},
        {"relationship", 5, 5, R"({"predicate": "uses", "subject": "s", "object": "m"})"},
        {"relationship", 6, 6, R"({"predicate": "uses", "subject": "s", "object": "m"})"},
    });
    const auto* build = std::get_if<CanonicalBuild>(&result);
    ASSERT_TRUE(build);
    ASSERT_EQ(build->model.relationships.size(), 3u);
    EXPECT_EQ(build->model.relationships[1].id, "s-uses-m");
    EXPECT_EQ(build->model.relationships[2].id, "s-uses-m");
}

// Integers print unchanged, up to the largest unsigned 64-bit value. Floating values print as the
// JSON writer prints them, so the parsed '1.10' loses its trailing zero while '3.0' keeps '.0'.
// Strings are trimmed. A blank string, a bool, null, an array or an object gives nullopt.
TEST(VersionText, NumbersAsTheWriterPrintsThemAndTrimmedStrings) {
    EXPECT_EQ(version_text(Json(2026)), "2026");
    EXPECT_EQ(version_text(Json(-2)), "-2");
    EXPECT_EQ(version_text(Json(1.5)), "1.5");
    EXPECT_EQ(version_text(Json::parse("1.10")), "1.1");
    EXPECT_EQ(version_text(Json::parse("18446744073709551615")), "18446744073709551615");
    EXPECT_EQ(version_text(Json::parse("3.0")), "3.0");
    EXPECT_EQ(version_text(Json(" 2026.9.6 ")), "2026.9.6");
    EXPECT_EQ(version_text(Json("")), std::nullopt);
    EXPECT_EQ(version_text(Json(" \t")), std::nullopt);
    EXPECT_EQ(version_text(Json(true)), std::nullopt);
    EXPECT_EQ(version_text(Json()), std::nullopt);
    EXPECT_EQ(version_text(Json::array()), std::nullopt);
    EXPECT_EQ(version_text(Json::object()), std::nullopt);
}

// A chain of 100,000 systems, each containing the next: the containment walks
// must not use the call stack for depth.
std::vector<Decl> long_chain(std::size_t length, bool close_cycle) {
    std::vector<Decl> decls;
    // Names s0 as root, so the chain's start needs no container.
    decls.push_back({"vfg", 1, 1, R"({"root": "s0"})"});
    for (std::size_t i = 0; i < length; ++i) {
        // System i gets span i+2, placing the systems after the metadata block.
        decls.push_back({"system", i + 2, i + 2, R"({"id": "s)" + std::to_string(i) + R"("})"});
    }
    // Adds length-1 anonymous 'contains' links from each system to the next, all at span 1-1.
    // Their derived ids differ, so the links form one unbranched path.
    for (std::size_t i = 0; i + 1 < length; ++i) {
        decls.push_back({"relationship", 1, 1,
                         R"({"predicate": "contains", "subject": "s)" + std::to_string(i) + R"(", "object": "s)" +
                             std::to_string(i + 1) + R"("})"});
    }
    // With close_cycle, 'back' makes the last system contain s0, giving the root a container and
    // closing a loop through every system.
    if (close_cycle) {
        decls.push_back({"relationship", 7, 7,
                         R"({"id": "back", "predicate": "contains", "subject": "s)" + std::to_string(length - 1) +
                             R"(", "object": "s0"})"});
    }
    return decls;
}

// The open chain must build cleanly. The closed one must yield exactly M016 then M014, both at
// 'back', as in the short cycle-through-root row. s0 has one container, so no M015 arises, and
// every system stays reachable from s0, so no M018 arises.
TEST(ModelBuilder, DeepContainmentChainDoesNotExhaustTheStack) {
    constexpr std::size_t kLength = 100000;
    const auto ok = testing::build(long_chain(kLength, false));
    ASSERT_TRUE(std::holds_alternative<CanonicalBuild>(ok));

    const auto cyclic = testing::build(long_chain(kLength, true));
    const auto diagnostics = testing::diagnostics_of(cyclic);
    ASSERT_EQ(diagnostics.size(), 2u);
    // describe renders the code, the quoted message, the element id and the span on one line.
    EXPECT_EQ(testing::describe(diagnostics[0]),
              "VFG-M016 \"root element 's0' is contained by 's99999' through relationship 'back'\" element='s0' "
              "lines=7-7");
    EXPECT_EQ(testing::describe(diagnostics[1]),
              "VFG-M014 \"containment cycle detected through relationship 'back' from 's99999' to 's0'\" "
              "element='back' lines=7-7");
}

}  // namespace
}  // namespace vf::model
