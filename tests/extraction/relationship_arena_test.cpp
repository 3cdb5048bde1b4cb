// Relationship bodies read into the JSON arena.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "extraction/extract.hpp"
#include "frontend/pipeline.hpp"
#include "support/json_arena.hpp"

namespace vf::extraction {
namespace {

// 8 << 20 is 8388608 bytes, the arena size offered to relationship bodies.
constexpr ExtractOptions kArena{.relationship_arena_bytes = std::size_t{8} << 20};

// A value's own storage (its string or container), where the allocator put it.
bool in_arena(const Json& value) {
    // Numbers, booleans and null have no separate storage, so they count as outside the arena.
    if (value.is_object()) return json_arena_detail::owns(&value.get_ref<const Json::object_t&>());
    if (value.is_array()) return json_arena_detail::owns(&value.get_ref<const Json::array_t&>());
    if (value.is_string()) return json_arena_detail::owns(&value.get_ref<const std::string&>());
    return false;
}

// Relationship regions, one of them also declaring a module, and a
// relationship id too long for a small string.
const std::string kSource = R"(Title

1 Scope

  vfg:
    root: root

  system:
    id: root

  module:
    id: m

  relationship:
    predicate: contains
    subject: root
    object: m

  relationship:
    id: a-relationship-identifier-longer-than-any-small-string
    predicate: contains
    subject: root
    object: m2
  module:
    id: m2
    tags: [a, b]
)";

// Declarations are, by index: 0 vfg, 1 system, 2 module, 3 and 4 relationship, 5 module m2. The
// arena must hold only the two relationship values, and the JSON text must match an extraction
// without the arena.
TEST(RelationshipArena, ExtractionKeepsTheDocumentAndOnlyRelationshipsInTheArena) {
    ASSERT_TRUE(json_arena_idle());
    const auto plain = extract_semantics(kSource);
    ASSERT_TRUE(plain.ok()) << plain.error().message();
    {
        const auto document = extract_semantics(kSource, kArena);
        ASSERT_TRUE(document.ok()) << document.error().message();
        EXPECT_EQ(to_json_text(*document), to_json_text(*plain));
        // The arena stays in use for as long as the document holds arena values.
        EXPECT_FALSE(json_arena_idle());
        std::string placed;
        for (const auto& declaration : document->declarations) {
            placed += declaration.kind + (in_arena(declaration.value) ? "=arena " : "=heap ");
        }
        // Member lists too.
        EXPECT_TRUE(json_arena_detail::owns(document->declarations[3].value.get_ref<const Json::object_t&>().data()));
        EXPECT_FALSE(json_arena_detail::owns(document->declarations[5].value.get_ref<const Json::object_t&>().data()));
        EXPECT_EQ(placed, "vfg=heap system=heap module=heap relationship=arena relationship=arena module=heap ");
    }
    // Once the document leaves scope its arena values are freed, and the arena is idle again.
    EXPECT_TRUE(json_arena_idle());
    // The standalone reading takes the same road.
    const std::string standalone = "system:\n  id: s\n\nrelationship:\n  predicate: uses\n  subject: s\n  object: s\n";
    const auto document = extract_standalone(standalone, kArena);
    ASSERT_TRUE(document.ok()) << document.error().message();
    EXPECT_EQ(to_json_text(*document), to_json_text(*extract_standalone(standalone)));
    // The last standalone declaration is the relationship, so its value must be in the arena.
    EXPECT_TRUE(in_arena(document->declarations.back().value));
}

// run_frontend takes the arena-backed document by move, and the arena is idle while the run is
// still alive, so the model owns no arena memory. The long relationship id and the tags array must
// survive into the model unchanged.
TEST(RelationshipArena, ModelBuildGivesTheArenaBack) {
    ASSERT_TRUE(json_arena_idle());
    auto document = extract_semantics(kSource, kArena);
    ASSERT_TRUE(document.ok()) << document.error().message();
    const auto plain_run = frontend::run_frontend(*extract_semantics(kSource));
    const auto run = frontend::run_frontend(std::move(*document));
    ASSERT_NE(run.canonical(), nullptr);
    // The build has freed every relationship body, so every chunk went back.
    EXPECT_TRUE(json_arena_idle());
    ASSERT_NE(plain_run.canonical(), nullptr);
    const auto& model = run.canonical()->model;
    ASSERT_EQ(model.relationships.size(), 2u);
    EXPECT_EQ(model.relationships[1].id, "a-relationship-identifier-longer-than-any-small-string");
    ASSERT_EQ(model.elements.size(), plain_run.canonical()->model.elements.size());
    EXPECT_EQ(model.elements.back().properties.at(0).value, Json::array({"a", "b"}));
}

// The second extraction runs while the first still holds the arena, so its relationship values go
// to the heap. Both produce the same JSON.
TEST(RelationshipArena, SecondSessionWhileValuesLiveUsesTheHeap) {
    ASSERT_TRUE(json_arena_idle());
    {
        const auto first = extract_semantics(kSource, kArena);
        const auto second = extract_semantics(kSource, kArena);
        ASSERT_TRUE(first.ok() && second.ok());
        EXPECT_TRUE(in_arena(first->declarations[3].value));
        EXPECT_FALSE(in_arena(second->declarations[3].value));
        EXPECT_EQ(to_json_text(*first), to_json_text(*second));
    }
    EXPECT_TRUE(json_arena_idle());
}

}  // namespace
}  // namespace vf::extraction
