/*
 * Tests how narrative trees are written as pretty JSON: whole Documents through to_json_text,
 * single Nodes through write_json with a JsonWriter, and streamed output through write_json_pieces
 * into a callback sink. They fix the member order, with type first, children before node_id and
 * optional members after it. They also check which optional members are dropped when absent yet
 * written when empty, and that metadata and hint keys come out in byte order. Deep trees must be
 * written without recursion, copies must be deep, and a failing sink must stop the stream with its
 * error.
 */
#include <gtest/gtest.h>

#include <string>

#include "narrative_ast/document.hpp"

namespace vf::narrative {
namespace {

// Writes one node rather than a whole Document, appending to a local string through the writer.
std::string json_of(const Node& node) {
    std::string out;
    JsonWriter w(out);
    write_json(w, node);
    return out;
}

// Absent subtitle and description are omitted, but children is written even when empty.
TEST(DocumentJson, MinimalDocumentOmitsAbsentMembersButKeepsChildren) {
    Document document;
    document.title = "T";
    document.node_id = "doc";
    EXPECT_EQ(to_json_text(document), R"({
  "type": "document",
  "title": "T",
  "children": [],
  "node_id": "doc"
})");
}

// Present empty strings are written, so only an absent optional drops the member.
TEST(DocumentJson, PresentEmptySubtitleAndDescriptionAreWritten) {
    Document document;
    document.title = "T";
    document.subtitle = "";
    document.description = "";
    document.node_id = "doc";
    EXPECT_EQ(to_json_text(document), R"({
  "type": "document",
  "title": "T",
  "subtitle": "",
  "description": "",
  "children": [],
  "node_id": "doc"
})");
}

// Empty texts inside the cover are dropped, unlike the document's present empty subtitle. Metadata
// keys come out in byte order, so "_comments" (0x5F) follows "Version" (0x56).
TEST(DocumentJson, CoverOmitsEmptyTextsAndMetadataIsInByteOrder) {
    Document document;
    document.title = "Orders";
    document.metadata = {{"_comments", "c"}, {"Version", "v2024.01.05"}, {"Status", "draft"},
                         {"Author", "Ann"},  {"Language", "en"},         {"Comments", "x"}};
    document.cover = DocumentCover{"cover", "Orders", "", "", {}};
    document.node_id = "doc";
    EXPECT_EQ(to_json_text(document), R"({
  "type": "document",
  "cover": {
    "type": "cover",
    "title": "Orders"
  },
  "title": "Orders",
  "metadata": {
    "Author": "Ann",
    "Comments": "x",
    "Language": "en",
    "Status": "draft",
    "Version": "v2024.01.05",
    "_comments": "c"
  },
  "children": [],
  "node_id": "doc"
})");
}

// source follows node_id. The second half swaps it for semantic_type and an empty RenderHints,
// which is written as {}.
TEST(NodeJson, SectionMembersInOrderWithOptionalTail) {
    SectionNode section;
    section.number = "3.";
    section.title = "Scope";
    section.level = 1;
    section.node_id = "sec-3";
    section.source = SourceRef{12};
    EXPECT_EQ(json_of(section), R"({
  "type": "section",
  "number": "3.",
  "title": "Scope",
  "level": 1,
  "children": [],
  "node_id": "sec-3",
  "source": {
    "line": 12
  }
})");

    section.source.reset();
    section.semantic_type = "requirements";
    section.render_hints = RenderHints{};
    EXPECT_EQ(json_of(section), R"({
  "type": "section",
  "number": "3.",
  "title": "Scope",
  "level": 1,
  "children": [],
  "node_id": "sec-3",
  "semantic_type": "requirements",
  "render_hints": {}
})");
}

TEST(NodeJson, ListItemsCarryTypeOnlyAsNodes) {
    BulletListNode list;
    // Inside a list, items carry no "type", and an item with no children omits "children". A
    // section, by contrast, always writes its children.
    list.items = {ListItemNode{"a", {ListItemNode{"b", {}, "li-1-b0-1"}}, "li-1-b0-0"}};
    list.node_id = "bl-1-0";
    EXPECT_EQ(json_of(list), R"({
  "type": "bullet_list",
  "items": [
    {
      "text": "a",
      "children": [
        {
          "text": "b",
          "node_id": "li-1-b0-1"
        }
      ],
      "node_id": "li-1-b0-0"
    }
  ],
  "node_id": "bl-1-0"
})");
    // Written as a node on its own, the same kind of item does get "type": "list_item".
    EXPECT_EQ(json_of(ListItemNode{"x", {}, "li"}), R"({
  "type": "list_item",
  "text": "x",
  "node_id": "li"
})");
    EXPECT_EQ(json_of(OrderedListNode{{}, "ol-1-0"}), R"({
  "type": "ordered_list",
  "items": [],
  "node_id": "ol-1-0"
})");
}

TEST(NodeJson, InjectedKindsOmitAbsentOptions) {
    struct Case {
        Node node;
        const char* json;
    };
    // The hints are written sorted, border before width, and a null hint value is kept.
    RenderHints hints{{"width", Json("50%")}, {"border", Json(nullptr)}};
    const Case cases[] = {
        {ParagraphNode{"p", "p-1-0"}, R"({
  "type": "paragraph",
  "text": "p",
  "node_id": "p-1-0"
})"},
        {CoverNode{"plain", {}, "cover-1"}, R"({
  "type": "cover",
  "layout": "plain",
  "fields": {},
  "node_id": "cover-1"
})"},
        {FigureNode{"a.png", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "fig"}, R"({
  "type": "figure",
  "src": "a.png",
  "node_id": "fig"
})"},
        {FigureNode{"a.png", "alt", "cap", "40%", hints, "fig"}, R"({
  "type": "figure",
  "src": "a.png",
  "alt": "alt",
  "caption": "cap",
  "width": "40%",
  "render_hints": {
    "border": null,
    "width": "50%"
  },
  "node_id": "fig"
})"},
        {CodeBlockNode{std::nullopt, "x: 1\n", std::nullopt, std::nullopt, "code"}, R"({
  "type": "code_block",
  "content": "x: 1\n",
  "node_id": "code"
})"},
        {CodeBlockNode{"yaml", "x", "Cap", RenderHints{}, "code"}, R"({
  "type": "code_block",
  "language": "yaml",
  "content": "x",
  "caption": "Cap",
  "render_hints": {},
  "node_id": "code"
})"},
        {TableNode{"a  b", std::nullopt, std::nullopt, std::nullopt, "tbl"}, R"({
  "type": "table",
  "data_source": "a  b",
  "node_id": "tbl"
})"},
        {TableNode{"a  b", "Cap", std::vector<std::string>{"A", "B"}, std::nullopt, "tbl"}, R"({
  "type": "table",
  "data_source": "a  b",
  "caption": "Cap",
  "columns": [
    "A",
    "B"
  ],
  "node_id": "tbl"
})"},
        {AdmonitionNode{"NOTE", {ParagraphNode{"n", "p"}}, std::nullopt, "adm"}, R"({
  "type": "admonition",
  "level": "NOTE",
  "children": [
    {
      "type": "paragraph",
      "text": "n",
      "node_id": "p"
    }
  ],
  "node_id": "adm"
})"},
    };
    // The node's type tag labels a failing case.
    for (const auto& c : cases) EXPECT_EQ(json_of(c.node), c.json) << c.node.type();
}

// Each of the ten kinds, default-constructed, reports its tag and an empty node_id.
TEST(NodeJson, TypeAndIdOfEveryKind) {
    const Node nodes[] = {SectionNode{}, ParagraphNode{}, BulletListNode{}, OrderedListNode{}, ListItemNode{},
                          CoverNode{},   FigureNode{},    CodeBlockNode{},  TableNode{},       AdmonitionNode{}};
    const char* tags[] = {"section", "paragraph", "bullet_list", "ordered_list", "list_item",
                          "cover",   "figure",    "code_block",  "table",        "admonition"};
    for (std::size_t i = 0; i < std::size(nodes); ++i) {
        EXPECT_EQ(nodes[i].type(), tags[i]);
        EXPECT_EQ(nodes[i].node_id(), "");
    }
}

TEST(DocumentJson, DeepTreesAreWrittenWithoutRecursion) {
    // Items nested 1000 deep inside admonitions nested 50 deep (pretty output
    // grows with the square of the depth, so the test stays at that).
    constexpr int kDepth = 1000;
    constexpr int kAdmonitions = 50;
    // (Children are moved in one by one: an initializer list would copy them.)
    ListItemNode item{"leaf", {}, "i"};
    for (int i = 0; i < kDepth; ++i) {
        ListItemNode parent{"x", {}, "i"};
        parent.children.push_back(std::move(item));
        // parent now owns the previous chain, so item grows one level per pass, ending 1000 levels
        // above the leaf.
        item = std::move(parent);
    }
    BulletListNode list{{}, "bl"};
    list.items.push_back(std::move(item));
    Node node = std::move(list);
    for (int i = 0; i < kAdmonitions; ++i) {
        AdmonitionNode parent{"NOTE", {}, std::nullopt, "a"};
        parent.children.push_back(std::move(node));
        node = std::move(parent);
    }
    Document document;
    document.children.push_back(std::move(node));
    const std::string text = to_json_text(document);
    const Json parsed = Json::parse(text);
    // Walks back down: 50 steps through admonition children reach the list, then 1000 steps
    // through item children reach the leaf.
    const Json* cursor = &parsed["children"][0];
    for (int i = 0; i < kAdmonitions; ++i) cursor = &(*cursor)["children"][0];
    cursor = &(*cursor)["items"][0];
    for (int i = 0; i < kDepth; ++i) cursor = &(*cursor)["children"][0];
    EXPECT_EQ((*cursor)["text"], "leaf");
    // The leaf was built with no children, so the member is omitted.
    EXPECT_FALSE(cursor->contains("children"));
}

// A change to a section inside the copy must leave base's section with its one paragraph.
TEST(DocumentJson, CopiesAreDeepAndIndependent) {
    Document base;
    base.title = "T";
    SectionNode section;
    section.children.push_back(ParagraphNode{"a", "p"});
    base.children.push_back(section);
    Document copy = base;
    copy.children[0].as<SectionNode>().children.push_back(ParagraphNode{"b", "q"});
    EXPECT_EQ(base.children[0].as<SectionNode>().children.size(), 1u);
    EXPECT_NE(to_json_text(base), to_json_text(copy));
}

// Each section adds a paragraph and a two-level list, so 50 sections give enough text to split
// into many pieces.
Document sample_document(int sections) {
    Document document;
    document.title = "T";
    document.node_id = "doc";
    for (int i = 0; i < sections; ++i) {
        SectionNode section;
        section.number = std::to_string(i + 1);
        section.node_id = "sec-" + section.number;
        section.children.push_back(ParagraphNode{"text of section " + section.number, "p"});
        BulletListNode list{{}, "bl"};
        list.items.push_back(ListItemNode{"item", {ListItemNode{"nested", {}, "li-1"}}, "li-0"});
        section.children.push_back(std::move(list));
        document.children.push_back(std::move(section));
    }
    return document;
}

TEST(DocumentJsonPieces, PiecesMakeTheSameText) {
    const Document document = sample_document(50);
    std::vector<std::string> pieces;
    // With the last argument at 256, the sample must arrive in more than 10 pieces, and their
    // concatenation must equal to_json_text.
    const auto status = write_json_pieces(
        document,
        [&pieces](std::string_view piece) {
            pieces.emplace_back(piece);
            return Status();
        },
        256);
    ASSERT_TRUE(status.ok());
    EXPECT_GT(pieces.size(), 10u);
    std::string joined;
    for (const auto& piece : pieces) joined += piece;
    EXPECT_EQ(joined, to_json_text(document));
}

TEST(DocumentJsonPieces, SinkFailureStopsTheWriting) {
    const Document document = sample_document(50);
    int calls = 0;
    const auto status = write_json_pieces(
        document,
        [&calls](std::string_view) {
            ++calls;
            // The second call fails. The error comes back unchanged, and exactly 2 calls prove no
            // piece is sent after the failure.
            return calls == 2 ? Status(Error("disk full")) : Status();
        },
        256);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "disk full");
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace vf::narrative
