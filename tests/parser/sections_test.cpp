// Sections, paragraphs, lists and node ids.
#include "parser/sections.hpp"

#include <gtest/gtest.h>

#include <string>

#include "parser/parser.hpp"

namespace vf::parser {
namespace {

using narrative::BulletListNode;
using narrative::ListItemNode;
using narrative::Node;
using narrative::OrderedListNode;
using narrative::ParagraphNode;
using narrative::SectionNode;

// Lines 1 to 5 are the title block and cover; the sections start at line 6.
std::vector<Node> sections_of(const std::string& body) {
    auto result = parse_text("Title\n\n  Author: Ann\n  Version: v2024.01.05\n\n" + body);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message());
    return result.ok() ? std::move(result).value().children : std::vector<Node>{};
}

// at() turns a bad index into an exception rather than a read past the end.
const SectionNode& section(const std::vector<Node>& nodes, std::size_t i) { return nodes.at(i).as<SectionNode>(); }

// Sections are flat siblings under the document: 1.1 and 1.1.1 are not children of 1. Each
// section's level is the count of its number's pieces. The number keeps its trailing period ("1.")
// but the section id drops it ("sec-1"). The title loses the spaces after the number but keeps its
// inner spacing and trailing multibyte character.
TEST(Sections, NumberLevelIdAndSourceAreFlat) {
    const auto nodes = sections_of("1. Intro\n\n1.1   Details  \xC2\xA0x\n\n1.1.1 Deep\n\n2 Next\n\n");
    ASSERT_EQ(nodes.size(), 4u);
    const struct {
        const char* number;
        const char* title;
        unsigned level;
        const char* id;
        std::uint64_t line;
    } expected[] = {
        {"1.", "Intro", 1, "sec-1", 6},
        {"1.1", "Details  \xC2\xA0x", 2, "sec-1.1", 8},
        {"1.1.1", "Deep", 3, "sec-1.1.1", 10},
        {"2", "Next", 1, "sec-2", 12},
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const SectionNode& s = section(nodes, i);
        EXPECT_EQ(s.number, expected[i].number);
        EXPECT_EQ(s.title, expected[i].title);
        EXPECT_EQ(s.level, expected[i].level);
        EXPECT_EQ(s.node_id, expected[i].id);
        EXPECT_EQ(s.source->line, expected[i].line);
        EXPECT_TRUE(s.children.empty());
        EXPECT_FALSE(s.semantic_type.has_value());
        EXPECT_FALSE(s.render_hints.has_value());
    }
}

// Numbering under the root may begin at 0 and then continue with 1.
TEST(Sections, TopLevelMayStartAtZero) {
    const auto nodes = sections_of("0 Preface\n\n1 One\n\n2 Two\n\n2.1 Sub\n\n");
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(section(nodes, 0).node_id, "sec-0");
}

// The separator between number and title may be a multibyte white-space character, not only an
// ASCII space.
TEST(Sections, UnicodeWhiteSpaceSeparatesNumberAndTitle) {
    const auto nodes = sections_of("1.\xE2\x80\x83Intro\n\n");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(section(nodes, 0).number, "1.");
    EXPECT_EQ(section(nodes, 0).title, "Intro");
}

// A heading-shaped line counts only with blank lines on both sides. "2. Not a heading" follows
// text and "2. Also not" ends the text, so each joins the paragraph above it, even though 2 would
// be the valid next number.
TEST(Sections, HeadingShapedLinesThatBreakTheRuleAreContent) {
    const auto nodes = sections_of("1. A\n\nSome text\n2. Not a heading\n\n1.1 Real\n\nlast\n2. Also not");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(section(nodes, 0).children[0].as<ParagraphNode>().text, "Some text\n2. Not a heading");
    EXPECT_EQ(section(nodes, 1).children[0].as<ParagraphNode>().text, "last\n2. Also not");
}

// Only a paragraph's first line must be unindented; continuation lines keep their leading spaces.
// Paragraph ids use the section number as written, period included: "p-1.-0".
TEST(Sections, ParagraphsKeepContinuationIndentation) {
    const auto para = sections_of("1. A\n\nfirst line\n   indented second\nthird\n\nnext para\n");
    const auto& children = section(para, 0).children;
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].as<ParagraphNode>().text, "first line\n   indented second\nthird");
    EXPECT_EQ(children[0].node_id(), "p-1.-0");
    EXPECT_EQ(children[1].node_id(), "p-1.-1");
}

// No blank lines are needed between blocks: a "- " line ends a paragraph, and an unindented
// non-item line ends a list. Paragraphs have their own counter (0, 1), while bullet and ordered
// lists share one (bl 0, ol 1, bl 2).
TEST(Sections, ListsAndParagraphsEndEachOther) {
    const auto nodes = sections_of("1 A\n\ntext\n- item\nafter\n1) one\n- b\n");
    const auto& children = section(nodes, 0).children;
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(children[0].as<ParagraphNode>().text, "text");
    EXPECT_EQ(children[1].as<BulletListNode>().items[0].text, "item");
    EXPECT_EQ(children[2].as<ParagraphNode>().text, "after");
    EXPECT_EQ(children[3].as<OrderedListNode>().items[0].text, "one");
    EXPECT_EQ(children[4].as<BulletListNode>().items[0].text, "b");
    EXPECT_EQ(children[0].node_id(), "p-1-0");
    EXPECT_EQ(children[1].node_id(), "bl-1-0");
    EXPECT_EQ(children[2].node_id(), "p-1-1");
    EXPECT_EQ(children[3].node_id(), "ol-1-1");
    EXPECT_EQ(children[4].node_id(), "bl-1-2");
}

// An item indented one step deeper becomes a child of the item above it. Item ids end in one
// counter running through the whole list in document order, depth first: a0 b1 c2 d3 e4 f5. Here
// the section at index 1 is "1.1.", hence "bl-1.1.-0".
TEST(Sections, BulletNestingAndIds) {
    // Indentations 0, 2, 4, 2, 0, 2.
    const auto ok = sections_of("1 Top\n\n1.1. A\n\n- a\n  - b\n    - c\n  - d\n- e\n  - f\n");
    const auto& list = section(ok, 1).children.at(0).as<BulletListNode>();
    EXPECT_EQ(list.node_id, "bl-1.1.-0");
    ASSERT_EQ(list.items.size(), 2u);
    const ListItemNode& a = list.items[0];
    EXPECT_EQ(a.text, "a");
    EXPECT_EQ(a.node_id, "li-1.1.-b0-0");
    ASSERT_EQ(a.children.size(), 2u);
    EXPECT_EQ(a.children[0].node_id, "li-1.1.-b0-1");
    ASSERT_EQ(a.children[0].children.size(), 1u);
    EXPECT_EQ(a.children[0].children[0].text, "c");
    EXPECT_EQ(a.children[0].children[0].node_id, "li-1.1.-b0-2");
    EXPECT_EQ(a.children[1].text, "d");
    EXPECT_EQ(a.children[1].node_id, "li-1.1.-b0-3");
    const ListItemNode& e = list.items[1];
    EXPECT_EQ(e.node_id, "li-1.1.-b0-4");
    ASSERT_EQ(e.children.size(), 1u);
    EXPECT_EQ(e.children[0].node_id, "li-1.1.-b0-5");
}

// Item ids name the list kind and the shared list index (b0, o1, b2). Extra spaces after "2)" are
// trimmed from the item text.
TEST(Sections, ListCountersAreSharedBetweenKinds) {
    const auto nodes = sections_of("1 A\n\n- x\n\n1) y\n2)  z\n\n- w\n");
    const auto& children = section(nodes, 0).children;
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].as<BulletListNode>().items[0].node_id, "li-1-b0-0");
    const auto& ordered = children[1].as<OrderedListNode>();
    EXPECT_EQ(ordered.node_id, "ol-1-1");
    ASSERT_EQ(ordered.items.size(), 2u);
    EXPECT_EQ(ordered.items[1].text, "z");
    EXPECT_EQ(ordered.items[1].node_id, "li-1-o1-1");
    EXPECT_EQ(children[2].as<BulletListNode>().items[0].node_id, "li-1-b2-0");
}

// A bullet line ends an ordered list with no blank line, and a plain line then ends the bullet
// list.
TEST(Sections, OrderedListEndsAtANonItemLine) {
    const auto nodes = sections_of("1 A\n\n1) one\n2) two\n- bullet\nplain\n");
    const auto& children = section(nodes, 0).children;
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].as<OrderedListNode>().items.size(), 2u);
    EXPECT_EQ(children[1].as<BulletListNode>().items.size(), 1u);
    EXPECT_EQ(children[2].as<ParagraphNode>().text, "plain");
}

// Every section restarts both the paragraph and the list counters at 0.
TEST(Sections, CountersRestartInEverySection) {
    const auto nodes = sections_of("1 A\n\ntext\n\n- a\n\n2 B\n\nmore\n\n- b\n");
    EXPECT_EQ(section(nodes, 1).children[0].node_id(), "p-2-0");
    EXPECT_EQ(section(nodes, 1).children[1].node_id(), "bl-2-0");
}

// Trailing blank lines still give heading B the blank line it needs, so it is a heading with no
// children.
TEST(Sections, HeadingAsLastNonBlankLineHasNoChildren) {
    const auto nodes = sections_of("1 A\n\ntext\n\n2 B\n\n\n\n");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_TRUE(section(nodes, 1).children.empty());
}

// Parts are joined to the prefix with "-", empty parts are skipped, and spaces inside parts become
// "_". The prefix itself is never altered: "x y" keeps its space. No parts, or only empty ones,
// gives the prefix alone.
TEST(NodeIds, MakeNodeId) {
    EXPECT_EQ(mk_node_id("sec", {"2.1"}), "sec-2.1");
    EXPECT_EQ(mk_node_id("li", {"2.1.", "b0", "3"}), "li-2.1.-b0-3");
    EXPECT_EQ(mk_node_id("p", {"", "a b", "", "c"}), "p-a_b-c");
    EXPECT_EQ(mk_node_id("doc", {}), "doc");
    EXPECT_EQ(mk_node_id("x y", {""}), "x y");
}

// Leading zeros are accepted, and the largest 64-bit value parses while one more overflows. Digits
// are read left to right, so overflow is reported before the later 'x'. These are the messages
// parse errors show without a line number.
TEST(NumberReader, DecimalDigitsOnly) {
    EXPECT_EQ(*parse_decimal_u64("0"), 0u);
    EXPECT_EQ(*parse_decimal_u64("007"), 7u);
    EXPECT_EQ(*parse_decimal_u64("18446744073709551615"), 18446744073709551615u);
    EXPECT_EQ(parse_decimal_u64("18446744073709551616").error().message(), "number too large to fit in target type");
    EXPECT_EQ(parse_decimal_u64("1x").error().message(), "invalid digit found in string");
    EXPECT_EQ(parse_decimal_u64("99999999999999999999x").error().message(), "number too large to fit in target type");
    EXPECT_EQ(parse_decimal_u64("").error().message(), "cannot parse integer from empty string");
}

}  // namespace
}  // namespace vf::parser
