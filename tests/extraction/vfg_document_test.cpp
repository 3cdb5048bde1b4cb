// Whole-source parse: both trees of one source, narrative problems first.
#include "extraction/vfg_document.hpp"

#include <gtest/gtest.h>

#include <string>

#include "extraction/extract.hpp"
#include "support/file_io.hpp"

namespace vf::extraction {
namespace {

const std::string kCover = "Title\n\n  Author: Ann\n  Version: v2024.01.05\n\n";  // lines 1 to 5

TEST(ParseVfg, BothTreesOfAMixedSource) {
    // After the cover the lines run: 6 the heading, 8 "Text.", 10 to 11 the system region, 13 the
    // list item, 15 to 16 the module region.
    const std::string source = kCover + "1 Scope\n\nText.\n\n  system:\n    id: s\n\n- item\n\n  module:\n    id: m\n";
    const auto document = parse_vfg(source);
    ASSERT_TRUE(document.ok()) << document.error().message();
    const auto& narrative = document->narrative_ast;
    // The heading "1 Scope" opens the one top-level section, and everything after it, regions
    // included, falls inside it.
    ASSERT_EQ(narrative.children.size(), 1u);
    // The region lines are blank in the narrative, so the list stays in the section.
    const auto& section = narrative.children[0].as<narrative::SectionNode>();
    // Two children: the paragraph and the bullet list. The regions contribute nothing to the
    // narrative tree.
    ASSERT_EQ(section.children.size(), 2u);
    EXPECT_EQ(section.children[1].type(), "bullet_list");
    ASSERT_EQ(document->semantic_ast.declarations.size(), 2u);
    // A span is the inclusive pair of source lines from a region's kind line to its last field
    // line.
    EXPECT_EQ(document->semantic_ast.declarations[0].source, (SourceSpan{10, 11}));
    EXPECT_EQ(document->semantic_ast.declarations[1].source, (SourceSpan{15, 16}));
}

TEST(ParseVfg, SourceWithoutRegionsHasNoDeclarations) {
    const auto document = parse_vfg(kCover + "1 Scope\n\nText.\n");
    ASSERT_TRUE(document.ok()) << document.error().message();
    EXPECT_TRUE(document->semantic_ast.declarations.empty());
    // The JSON writes the narrative tree before the semantic one, and an empty declaration list
    // comes out as [] on a single line.
    const std::string json = to_json_text(*document);
    EXPECT_TRUE(
        json.starts_with("{\n  \"type\": \"vfg_document\",\n  \"narrative_ast\": {\n    \"type\": \"document\","))
        << json;
    EXPECT_TRUE(
        json.ends_with("  \"semantic_ast\": {\n    \"type\": \"vfg_semantic_document\",\n"
                       "    \"declarations\": []\n  }\n}"))
        << json;
}

TEST(ParseVfg, NarrativeProblemComesFirstWithItsContext) {
    // Line 8 breaks a line rule and the region's YAML is broken too.
    const auto document = parse_vfg(kCover + "1 Scope\n\nText \n\n  system:\n    id: a\n    id: b\n");
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error().message(), "failed to parse PWZ narrative regions");
    EXPECT_EQ(document.error().causes(), std::vector<std::string>{"Line 8: Trailing whitespace is forbidden."});
}

TEST(ParseVfg, RegionAndIdentifierErrorsPassUnchanged) {
    const auto yaml = parse_vfg(kCover + "1 Scope\n\n  system:\n    id: a\n    id: b\n");
    ASSERT_FALSE(yaml.ok());
    EXPECT_EQ(yaml.error().message(), "invalid VFG semantic YAML at lines 8-10");
    // Regions at 8 to 9 and 11 to 12 declare the same id under different kinds. The message names
    // both kinds and both ranges and carries no causes.
    const auto duplicate = parse_vfg(kCover + "1 Scope\n\n  system:\n    id: a\n\n  module:\n    id: a\n");
    ASSERT_FALSE(duplicate.ok());
    EXPECT_EQ(
        duplicate.error().message(),
        "duplicate semantic id 'a': first declared as 'system' at lines 8-9, repeated as 'module' at lines 11-12");
    EXPECT_TRUE(duplicate.error().causes().empty());
}

// The regions of one source share the allowance of alias copies.
TEST(ParseVfg, AliasCopiesCountOverTheWholeSource) {
    std::string source = kCover + "1 Scope\n\n";  // regions from line 8
    // Each copy is six lines. Its e line holds nine copies of d, each of which expands through c,
    // b and a into ten thousand scalars, so one region expands to roughly a hundred thousand nodes
    // and stays well under the limit.
    const std::string region =
        "  k:\n    a: &a [x, x, x, x, x, x, x, x, x, x]\n    b: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
        "    c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\n    d: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
        "    e: [*d, *d, *d, *d, *d, *d, *d, *d, *d]\n";
    for (int i = 0; i < 9; ++i) source += region;
    const auto document = parse_vfg(source);
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error().message(), "invalid VFG semantic YAML at lines 56-61");
    ASSERT_EQ(document.error().causes().size(), 1u);
    EXPECT_EQ(document.error().causes()[0], "alias expansion exceeds the limit of 1000000 nodes at line 6 column 39");
}

TEST(ParseVfg, DeclarationsMatchTheSemanticExtraction) {
    // For each example, the semantic tree from the whole-source parse must serialize exactly like
    // the result of the semantic-only extraction of the same text.
    for (const char* name : {"order-service.vfg", "inventory-sync.vfg"}) {
        const auto source = read_text_file(std::string(VF_EXAMPLES_DIR) + "/" + name);
        ASSERT_TRUE(source.ok()) << name;
        const auto whole = parse_vfg(*source);
        const auto semantic = extract_semantics(*source);
        ASSERT_TRUE(whole.ok()) << name << ": " << whole.error().message();
        ASSERT_TRUE(semantic.ok()) << name;
        EXPECT_EQ(to_json_text(whole->semantic_ast), to_json_text(*semantic)) << name;
    }
}

TEST(ParseVfg, JsonPiecesMakeTheSameText) {
    const auto source = read_text_file(std::string(VF_EXAMPLES_DIR) + "/inventory-sync.vfg");
    ASSERT_TRUE(source.ok());
    const auto document = parse_vfg(*source);
    ASSERT_TRUE(document.ok()) << document.error().message();
    std::string joined;
    std::size_t pieces = 0;
    // The sink appends each piece and returns an ok Status, with 512 passed as the last argument.
    // Passing requires more than ten pieces whose concatenation equals to_json_text byte for byte.
    const auto status = write_json_pieces(
        *document,
        [&](std::string_view piece) {
            joined += piece;
            ++pieces;
            return Status();
        },
        512);
    ASSERT_TRUE(status.ok());
    EXPECT_GT(pieces, 10u);
    EXPECT_EQ(joined, to_json_text(*document));
}

}  // namespace
}  // namespace vf::extraction
