// Sidecar entries: reading, the merge with its strict and lenient modes, and
// table text.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "docs/blocks.hpp"
#include "docs/sidecar_merge.hpp"
#include "docs/table_text.hpp"
#include "parser/parser.hpp"

namespace vf::docs {
namespace {

using namespace narrative;

const std::string kCover = "Title\n\n  Author: Ann\n  Version: v2024.01.05\n\n";

// Section 1: paragraph, list, paragraph. Section 2: paragraph. Section 2.1:
// five paragraphs. Section 2.10: one paragraph. Section 3: no children.
const std::string kNarrative = kCover +
                               "1 One\n\nFirst.\n\n- a\n- b\n\nSecond.\n\n"
                               "2 Two\n\nOnly.\n\n"
                               "2.1 Sub\n\nP0.\n\nP1.\n\nP2.\n\nP3.\n\nP4.\n\n"
                               "2.2 Other\n\nX.\n\n"
                               "2.3 More\n\nY.\n\n"
                               "2.4 More\n\nY.\n\n"
                               "2.5 More\n\nY.\n\n"
                               "2.6 More\n\nY.\n\n"
                               "2.7 More\n\nY.\n\n"
                               "2.8 More\n\nY.\n\n"
                               "2.9 More\n\nY.\n\n"
                               "2.10 Ten\n\nT.\n\n"
                               "3 Three\n";

// Parses kNarrative once and shares the result with every test; merges take it by const reference,
// and ExampleOfTheInjectionFile checks afterwards that it is unchanged. Sections 2.2 to 2.9 exist
// only so that a 2.10 follows 2.1, which lets lookups prove that "2.1" never matches "2.10".
const Document& base() {
    // A function-local static lambda, so the parse runs on first use only, and at most once per
    // process.
    static const Document document = [] {
        auto parsed = parser::parse_text(kNarrative);
        // The message expression calls error() only when the parse failed.
        EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message());
        // On failure an empty Document is returned, so later section() lookups record failures
        // instead of the whole run stopping here.
        return parsed.ok() ? std::move(parsed).value() : Document{};
    }();
    return document;
}

// Searches only the document's top-level children, so every section the tests ask for, including
// 2.1 and 2.10, must sit there rather than nested. Numbers are compared as whole strings, with no
// trimming.
const SectionNode& section(const Document& document, std::string_view number) {
    for (const Node& node : document.children) {
        if (const auto* s = node.get_if<SectionNode>(); s && s->number == number) return *s;
    }
    // On a miss the test is failed but carries on. This shared empty section serves as a valid
    // reference, and shape() of it yields "".
    static const SectionNode none;
    ADD_FAILURE() << "no section " << number;
    return none;
}

// The id of a node the merge made; the parser's own ids are left out.
std::string shown_id(const Node& node) {
    const std::string& id = node.node_id();
    // Parser-made ids start with "p-" or "bl-" and print as empty. So an original paragraph shows
    // as "paragraph:" while an injected one shows as "paragraph:inj-paragraph-0", and expected
    // shapes stay readable.
    return id.starts_with("p-") || id.starts_with("bl-") ? std::string() : id;
}

// "type:id" of each child, admonition children in brackets.
std::string shape(const SectionNode& s) {
    // Children are joined by single spaces; only one level of admonition children is expanded.
    std::string out;
    for (const Node& child : s.children) {
        if (!out.empty()) out += ' ';
        out += std::string(child.type()) + ":" + shown_id(child);
        // An admonition with no children prints without brackets, e.g. "admonition:inj-tip-1".
        if (const auto* a = child.get_if<AdmonitionNode>(); a && !a->children.empty()) {
            out += '[';
            for (std::size_t i = 0; i < a->children.size(); ++i) {
                if (i != 0) out += ' ';
                out += std::string(a->children[i].type()) + ":" + shown_id(a->children[i]);
            }
            out += ']';
        }
    }
    return out;
}

// The error's message and causes, joined by " / ".
std::string chain(const Error& error) {
    // Each cause is appended after " / ", so a nested failure reads "outer / inner" and can be
    // compared as one string.
    std::string out = error.message();
    for (const std::string& cause : error.causes()) out += " / " + cause;
    return out;
}

// Pairs the merge result with every warning the callback received, in the order given.
struct Merged {
    Result<Document> document;
    std::vector<std::string> warnings;
};

// The lambda holds `warnings` by reference and is used only during this call; both the result and
// the warnings are then moved out.
Merged merge(const std::string& yaml, bool strict) {
    std::vector<std::string> warnings;
    auto document = merge_basic_ast_and_sidecar_yaml(base(), yaml, strict,
                                                     [&warnings](std::string_view w) { warnings.emplace_back(w); });
    return {std::move(document), std::move(warnings)};
}

// Strict by default, so any soft problem in a test's YAML fails the test instead of passing with a
// warning.
Document merged_ok(const std::string& yaml, bool strict = true) {
    auto result = merge(yaml, strict);
    EXPECT_TRUE(result.document.ok()) << chain(result.document.error());
    // Returns an empty Document on failure, so assertions on shapes fail rather than crash.
    return result.document.ok() ? std::move(result.document).value() : Document{};
}

// --------------------------------------------------------------------------
// Reading.

TEST(SidecarReading, ErrorsNameTheKeyOrTheKind) {
    // Each case pairs sidecar YAML with the expected chain. An expectation ending in " / " pins
    // only the outer message, since the YAML library's own text is not fixed. The others pin the
    // exact cause with line and column, e.g. `injections: 3` reports column 13.
    const std::pair<std::string, std::string> cases[] = {
        {"injections: [\n", "failed to parse sidecar YAML / "},
        {"a: 1\na: 2\n", "failed to parse sidecar YAML / "},
        {"injections: 3\n",
         "failed to extract injections from sidecar YAML / invalid type: integer `3`, expected a sequence at line 1 "
         "column 13"},
        {"injections: [x]\n",
         "failed to extract injections from sidecar YAML / invalid type: string \"x\", expected struct InjectionSpec "
         "at line 1 column 14"},
        {"injections:\n  - 5: x\n",
         "failed to extract injections from sidecar YAML / invalid type: integer `5`, expected field identifier at "
         "line 2 column 5"},
        {"injections:\n  -\n",
         "failed to extract injections from sidecar YAML / missing field `type` at line 2 column 4"},
        {"injections:\n  - type: note\n",
         "failed to extract injections from sidecar YAML / missing field `target` at line 2 column 5"},
        {"injections:\n  - type: note\n    target:\n",
         "failed to extract injections from sidecar YAML / missing field `section` at line 3 column 12"},
        {"injections:\n  - type: note\n    target: {section: 2.1}\n",
         "failed to extract injections from sidecar YAML / invalid type: floating point `2.1`, expected a string at "
         "line 3 column 23"},
        {"injections:\n  - {type: note, target: {section: '1', after_paragraph: -1}}\n",
         "failed to extract injections from sidecar YAML / invalid value: integer `-1`, expected usize at line 2 "
         "column 58"},
        {"injections:\n  - {type: note, target: {section: '1', after_paragraph: '1'}}\n",
         "failed to extract injections from sidecar YAML / invalid type: string \"1\", expected usize at line 2 column "
         "58"},
        {"injections:\n  - {type: note, target: {section: '1', prepend: null}}\n",
         "failed to extract injections from sidecar YAML / invalid type: null, expected a boolean at line 2 column "
         "50"},
        {"injections:\n  - {type: note, text: true, target: {section: '1'}}\n",
         "failed to extract injections from sidecar YAML / invalid type: boolean `true`, expected a string at line 2 "
         "column 24"},
        {"injections:\n  - {type: table, headers: [a], rows: [[x, 1]], target: {section: '1'}}\n",
         "failed to extract injections from sidecar YAML / invalid type: integer `1`, expected a string at line 2 "
         "column 44"},
        {"injections:\n  - {type: note, target: {section: '1', 7: x}}\n",
         "failed to extract injections from sidecar YAML / invalid type: integer `7`, expected field identifier at "
         "line 2 column 41"},
        // The reclassification list is read with the same words.
        {"reclassify:\n  - {target: {section: '1'}}\n",
         "failed to extract injections from sidecar YAML / missing field `type` at line 2 column 5"},
    };
    for (const auto& [yaml, expected] : cases) {
        // Reading errors are not softened by lenient mode, so each case must fail the same way in
        // both modes.
        for (const bool strict : {true, false}) {
            const auto result = merge(yaml, strict);
            ASSERT_FALSE(result.document.ok()) << yaml;
            const std::string actual = chain(result.document.error());
            // Prefix match for the cases whose cause text comes from the YAML parser.
            if (expected.ends_with(" / ")) {
                EXPECT_EQ(actual.substr(0, expected.size()), expected) << yaml;
            } else {
                EXPECT_EQ(actual, expected) << yaml;
            }
        }
    }
}

TEST(SidecarReading, WhereTheListsStand) {
    // Only render options: no change.
    const Document plain = merged_ok("render:\n  outline:\n    enabled: true\n");
    // Comparing the full JSON text shows that render-only keys leave every node unchanged, not
    // just the shapes.
    EXPECT_EQ(to_json_text(plain), to_json_text(base()));
    // A null top-level list wins over the one under `structure`.
    const Document none =
        merged_ok("injections:\nstructure:\n  injections:\n    - {type: paragraph, text: x, target: {section: '3'}}\n");
    EXPECT_EQ(to_json_text(none), to_json_text(base()));
    // A top-level `reclassify` and `injections` under `structure` both apply.
    const Document both = merged_ok(
        "reclassify:\n  - {type: tip, target: {section: '1', start_block: 0, end_block: 1}}\n"
        "structure:\n  injections:\n    - {type: paragraph, text: x, target: {section: '3'}}\n");
    // start_block 0 to end_block 1 is inclusive, so both the first paragraph and the list move
    // into the tip. The reclassify and the injection both get index 0, because each list numbers
    // its own entries.
    EXPECT_EQ(shape(section(both, "1")), "admonition:inj-tip-0[paragraph: bullet_list:] paragraph:");
    EXPECT_EQ(shape(section(both, "3")), "paragraph:inj-paragraph-0");
    // A null selector is absent; a misspelt entry key is ignored.
    const Document lenient = merged_ok(
        "injections:\n  - {type: paragraph, text: x, colour: red, target: {section: '1', after_paragraph: null}}\n");
    // With after_paragraph null and no other selector, the paragraph is appended at the end; the
    // unknown key `colour` produces no error even in strict mode.
    EXPECT_EQ(shape(section(lenient, "1")), "paragraph: bullet_list: paragraph: paragraph:inj-paragraph-0");
}

// --------------------------------------------------------------------------
// The merge.

TEST(SidecarMerge, ExampleOfTheInjectionFile) {
    const Document document = merged_ok(
        "structure:\n"
        "  reclassify:\n"
        "    - type: warning\n"
        "      title: Limits\n"
        "      target:\n"
        "        section: \"2.1\"\n"
        "        start_block: 1\n"
        "        end_block: 2\n"
        "  injections:\n"
        "    - type: figure\n"
        "      src: SIDECAR/assets/imgs/header.svg\n"
        "      caption: Project mark\n"
        "      alignment: center\n"
        "      target:\n"
        "        section: \"1\"\n"
        "        after_paragraph: 0\n"
        "    - type: table\n"
        "      caption: Capabilities\n"
        "      csv: |\n"
        "        Capability  Example\n"
        "        Figure      after_paragraph\n"
        "        Table       after_paragraph\n"
        "      target:\n"
        "        section: \"2\"\n"
        "        prepend: true\n");
    // Blocks 1 to 2 inclusive are P1 and P2, so five paragraphs become four children, with the
    // warning second.
    EXPECT_EQ(shape(section(document, "2.1")),
              "paragraph: admonition:inj-warning-0[paragraph: paragraph:] paragraph: paragraph:");
    const auto& wrap = section(document, "2.1").children[1].as<AdmonitionNode>();
    EXPECT_EQ(wrap.level, "WARNING");
    // The entry's title ends up as a render hint, not as a separate field.
    EXPECT_EQ(wrap.render_hints, (RenderHints{{"title", "Limits"}}));
    // after_paragraph 0 inserts right after the first paragraph, ahead of the list.
    EXPECT_EQ(shape(section(document, "1")), "paragraph: figure:inj-figure-0 bullet_list: paragraph:");
    const auto& figure = section(document, "1").children[1].as<FigureNode>();
    EXPECT_EQ(figure.render_hints, (RenderHints{{"alignment", "center"}}));
    EXPECT_EQ(figure.caption, "Project mark");
    // prepend puts the table first. Its id ends in 1 because it is the second entry in the
    // injections list.
    EXPECT_EQ(shape(section(document, "2")), "table:inj-table-1 paragraph:");
    const auto& table = section(document, "2").children[0].as<TableNode>();
    // The first CSV line becomes the columns, and the remaining lines become the data source.
    EXPECT_EQ(table.columns, (std::vector<std::string>{"Capability", "Example"}));
    // Cells split at runs of spaces are re-joined with exactly two spaces, e.g. "Figure
    // after_paragraph" becomes "Figure  after_paragraph"; the block scalar's final newline is
    // gone.
    EXPECT_EQ(table.data_source, "Figure  after_paragraph\nTable  after_paragraph");
    // BASE is untouched.
    EXPECT_EQ(shape(section(base(), "2.1")), "paragraph: paragraph: paragraph: paragraph: paragraph:");
}

TEST(SidecarMerge, SectionLookupAndPlacement) {
    struct Case {
        std::string target;
        std::string section;
        std::string shape;
    };
    // Section 1 is [paragraph, list, paragraph]. before_paragraph 1 counts paragraphs only, so it
    // names child 2 and inserts at index 2. after_block counts every child, so after_block 2 lands
    // at the end.
    const Case cases[] = {
        // Trailing dots on either side; 2.1 never finds 2.10.
        {"{section: '2.10.'}", "2.10", "paragraph: paragraph:inj-paragraph-0"},
        {"{section: '2...'}", "2", "paragraph: paragraph:inj-paragraph-0"},
        // Counting paragraphs skips the list.
        {"{section: '1', before_paragraph: 1}", "1", "paragraph: bullet_list: paragraph:inj-paragraph-0 paragraph:"},
        {"{section: '1', after_list: 0}", "1", "paragraph: bullet_list: paragraph:inj-paragraph-0 paragraph:"},
        {"{section: '1', after_block: 0}", "1", "paragraph: paragraph:inj-paragraph-0 bullet_list: paragraph:"},
        {"{section: '1', after_block: 2}", "1", "paragraph: bullet_list: paragraph: paragraph:inj-paragraph-0"},
        // prepend beats after_block for anything but a new admonition.
        {"{section: '1', prepend: true, after_block: 1}", "1",
         "paragraph:inj-paragraph-0 paragraph: bullet_list: paragraph:"},
        {"{section: '1', prepend: false, after_paragraph: 0}", "1",
         "paragraph: paragraph:inj-paragraph-0 bullet_list: paragraph:"},
        {"{section: '1'}", "1", "paragraph: bullet_list: paragraph: paragraph:inj-paragraph-0"},
    };
    for (const Case& c : cases) {
        // Each case injects the same paragraph, so only the target differs.
        const Document document = merged_ok("injections:\n  - {type: paragraph, text: x, target: " + c.target + "}\n");
        EXPECT_EQ(shape(section(document, c.section)), c.shape) << c.target;
    }
    // The admonition exception, and after_note counting note admonitions only.
    const Document document = merged_ok(
        "injections:\n"
        "  - {type: note, target: {section: '1', prepend: true, after_block: 1}}\n"
        "  - {type: tip, target: {section: '1', prepend: true}}\n"
        "  - {type: admonition, level: Note, target: {section: '1', after_note: 0}}\n"
        "  - {type: paragraph, text: x, target: {section: '1', after_note: 1}}\n");
    EXPECT_EQ(shape(section(document, "1")),
              "admonition:inj-tip-1 paragraph: bullet_list: admonition:inj-note-0 admonition:inj-admonition-2 "
              "paragraph:inj-paragraph-3 paragraph:");
}

TEST(SidecarMerge, WrapsShrinkTheSectionForLaterEntries) {
    // Section 2.1 holds P0 to P4; from_node 1 to to_node 3 wraps P1 to P3, leaving three children.
    const std::string yaml =
        "reclassify:\n"
        "  - {type: example, target: {section: '2.1', from_node: 1, to_node: 3}}\n"
        "injections:\n"
        "  - {type: paragraph, text: x, target: {section: '2.1', after_block: 2}}\n";
    // after_block 2 is evaluated on the three children left after the wrap, so the paragraph lands
    // after P4 at the end.
    const Document document = merged_ok(yaml, false);
    EXPECT_EQ(shape(section(document, "2.1")),
              "paragraph: admonition:inj-example-0[paragraph: paragraph: paragraph:] paragraph: "
              "paragraph:inj-paragraph-0");
    const auto result = merge(
        "reclassify:\n  - {type: note, target: {section: '2.1', start_block: 1, end_block: 3}}\n"
        "injections:\n  - {type: paragraph, text: x, target: {section: '2.1', after_block: 4}}\n",
        true);
    // On the shrunk section, after_block 4 has no child to follow; the message reports 3 child
    // blocks, which shows the reclassify ran before this injection.
    ASSERT_FALSE(result.document.ok());
    EXPECT_EQ(chain(result.document.error()),
              "failed to apply injection #0 (paragraph) / after_block=4 is out of range for section '2.1' with 3 "
              "child blocks");
}

TEST(SidecarMerge, NodesIdsLevelsAndRenderHints) {
    const Document document = merged_ok(
        "reclassify:\n"
        "  - {type: note, target: {section: '2.1', start_node: 0, end_node: 0}}\n"
        "injections:\n"
        "  - {type: note, target: {section: '2.1', start_block: 2, end_block: 2}, level: custom, title: T}\n"
        "  - {type: code_block, code: c, content: main, language: rust, caption: C, render_hints: {}, target: "
        "{section: '3'}}\n"
        "  - {type: codeblock, code: c, render_hints: plain, target: {section: '3'}}\n"
        "  - {type: tip, text: Hello, target: {section: '3'}}\n"
        "  - {type: tip, id: own, text: Hi, render_hints: {}, target: {section: '3'}}\n"
        "  - {type: figure, src: a.png, alt: A, width: 50%, render_hints: {alignment: left, border: none}, "
        "alignment: center, target: {section: '3'}}\n"
        "  - {type: figure, src: b.png, id: fig, target: {section: '3'}}\n"
        "  - {type: table, data_source: \"a  b\", csv: x, columns: [A, B], render_hints: [1], target: {section: "
        "'3'}}\n"
        "  - {type: table, headers: [H], rows: [[r1, r2], [r3]], columns: [ignored], render_hints: {k: 1}, target: "
        "{section: '3'}}\n"
        "  - {type: table, csv: \"a,b\\nc,d\", target: {section: '3'}}\n");
    // start_node 0 to end_node 0 wraps P0 alone. Then the note injection's block range 2 to 2
    // wraps P2, so an injection with a range wraps instead of inserting. Both read inj-note-0
    // because each list counts from 0.
    EXPECT_EQ(shape(section(document, "2.1")),
              "admonition:inj-note-0[paragraph:] paragraph: admonition:inj-note-0[paragraph:] paragraph: paragraph:");
    const auto& wrap = section(document, "2.1").children[2].as<AdmonitionNode>();
    // A level given as `custom` is kept as written, while a plain type such as tip becomes "TIP".
    EXPECT_EQ(wrap.level, "custom");
    // A reclassify with no title and no hints leaves render_hints unset rather than empty.
    EXPECT_EQ(section(document, "2.1").children[0].as<AdmonitionNode>().render_hints, std::nullopt);

    const auto& children = section(document, "3").children;
    // Nine entries target section 3, which starts empty, and each is appended in list order.
    ASSERT_EQ(children.size(), 9u);
    const auto& code = children[0].as<CodeBlockNode>();
    // With both content and code given, content wins. An explicit empty render_hints map is kept
    // as an empty map for a code block.
    EXPECT_EQ(code.content, "main");
    EXPECT_EQ(code.language, "rust");
    EXPECT_EQ(code.node_id, "inj-code_block-1");
    EXPECT_EQ(code.render_hints, RenderHints{});
    const auto& code2 = children[1].as<CodeBlockNode>();
    EXPECT_EQ(code2.content, "c");
    // The `codeblock` spelling is accepted, and the id uses the type as written. A scalar
    // render_hints gives no hints.
    EXPECT_EQ(code2.node_id, "inj-codeblock-2");
    EXPECT_EQ(code2.render_hints, std::nullopt);
    const auto& tip = children[2].as<AdmonitionNode>();
    EXPECT_EQ(tip.level, "TIP");
    EXPECT_EQ(tip.node_id, "inj-tip-3");
    ASSERT_EQ(tip.children.size(), 1u);
    EXPECT_EQ(tip.children[0].as<ParagraphNode>().text, "Hello");
    // Text becomes a single paragraph child whose id is built from the entry index (3 here), not
    // from the admonition's id.
    EXPECT_EQ(tip.children[0].node_id(), "inj-3-p0");
    const auto& own = children[3].as<AdmonitionNode>();
    EXPECT_EQ(own.node_id, "own");
    // Even with a custom id "own", the child id still comes from entry index 4.
    EXPECT_EQ(own.children[0].node_id(), "inj-4-p0");
    // Unlike the code block, an admonition with an empty hint map and no title ends up with no
    // hints.
    EXPECT_EQ(own.render_hints, std::nullopt);  // an empty map and no title
    const auto& figure = children[4].as<FigureNode>();
    // The top-level alignment overrides the one in render_hints, while other hint keys such as
    // border are kept.
    EXPECT_EQ(figure.render_hints, (RenderHints{{"alignment", "center"}, {"border", "none"}}));
    EXPECT_EQ(figure.alt, "A");
    EXPECT_EQ(figure.width, "50%");
    const auto& bare = children[5].as<FigureNode>();
    EXPECT_EQ(bare.node_id, "fig");
    EXPECT_EQ(bare.render_hints, std::nullopt);
    const auto& table = children[6].as<TableNode>();
    // data_source wins over csv, and columns are taken as given. A list as render_hints is dropped
    // to nothing.
    EXPECT_EQ(table.data_source, "a  b");
    EXPECT_EQ(table.columns, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(table.render_hints, std::nullopt);
    const auto& rows = children[7].as<TableNode>();
    // headers and rows win over columns. Rows are joined with two spaces within a row and newlines
    // between rows, and a non-string hint value such as 1 is kept.
    EXPECT_EQ(rows.columns, (std::vector<std::string>{"H"}));
    EXPECT_EQ(rows.data_source, "r1  r2\nr3");
    EXPECT_EQ(rows.render_hints, (RenderHints{{"k", 1}}));
    const auto& commas = children[8].as<TableNode>();
    // Commas are not separators, so "a,b" is a single header cell and "c,d" a single data cell.
    EXPECT_EQ(commas.columns, (std::vector<std::string>{"a,b"}));
    EXPECT_EQ(commas.data_source, "c,d");
}

// One soft problem: the strict-mode chain, the single lenient warning, and which section to
// inspect in the lenient result, with its expected shape.
struct SoftCase {
    std::string yaml;
    std::string error;    // strict
    std::string warning;  // lenient
    std::string section;  // lenient result
    std::string shape;
};

TEST(SidecarMerge, SoftProblemsFailStrictAndWarnOtherwise) {
    // In lenient mode, unknown target keys still let the entry apply, and the keys are listed
    // sorted (zeta, alpha become alpha, zeta). An unknown section or type skips the entry. A
    // missed placement appends instead, and its warning says so with "; appending".
    const SoftCase cases[] = {
        {"injections:\n  - {type: paragraph, text: x, target: {section: '3', zeta: 1, alpha: 2}}\n",
         "failed to validate target keys for injection #0 (paragraph) / unsupported target selector key(s): alpha, "
         "zeta",
         "unsupported target selector key(s): alpha, zeta", "3", "paragraph:inj-paragraph-0"},
        {"reclassify:\n  - {type: note, target: {section: '1', start_block: 0, end_block: 0, x: 1}}\n",
         "failed to validate target keys for reclassify #0 (note) / unsupported target selector key(s): x",
         "unsupported target selector key(s): x", "1", "admonition:inj-note-0[paragraph:] bullet_list: paragraph:"},
        {"injections:\n  - {type: bogus, target: {section: '9'}}\n",
         "failed to apply injection #0 (bogus) / target section not found: 9", "target section not found: 9", "1",
         "paragraph: bullet_list: paragraph:"},
        {"reclassify:\n  - {type: Note, target: {section: '1'}}\n",
         "failed to apply reclassify #0 (Note) / unsupported reclassify type: Note",
         "unsupported reclassify type: Note", "1", "paragraph: bullet_list: paragraph:"},
        {"injections:\n  - {type: image, target: {section: '1'}}\n",
         "failed to apply injection #0 (image) / unsupported injection type: image",
         "unsupported injection type: image", "1", "paragraph: bullet_list: paragraph:"},
        {"reclassify:\n  - {type: tip, target: {section: '3', start_block: 0, end_block: 0}}\n",
         "failed to apply reclassify #0 (tip) / section 3 has no child blocks", "section 3 has no child blocks", "3",
         ""},
        {"injections:\n  - {type: tip, target: {section: '1', start_block: 1, end_block: 3}}\n",
         "failed to apply injection #0 (tip) / admonition block range [1..=3] exceeds section '1' child count 3",
         "admonition block range [1..=3] exceeds section '1' child count 3", "1", "paragraph: bullet_list: paragraph:"},
        {"injections:\n  - {type: paragraph, text: x, target: {section: '1', after_block: 3}}\n",
         "failed to apply injection #0 (paragraph) / after_block=3 is out of range for section '1' with 3 child blocks",
         "after_block=3 is out of range for section '1' with 3 child blocks; appending", "1",
         "paragraph: bullet_list: paragraph: paragraph:inj-paragraph-0"},
        {"injections:\n  - {type: paragraph, text: x, target: {section: '1', before_paragraph: 2}}\n",
         "failed to apply injection #0 (paragraph) / target paragraph #2 not found in section 1",
         "target paragraph #2 not found in section 1; appending", "1",
         "paragraph: bullet_list: paragraph: paragraph:inj-paragraph-0"},
        {"injections:\n  - {type: paragraph, text: x, target: {section: '1', after_list: 1}}\n",
         "failed to apply injection #0 (paragraph) / target list #1 not found in section 1",
         "target list #1 not found in section 1; appending", "1",
         "paragraph: bullet_list: paragraph: paragraph:inj-paragraph-0"},
        {"injections:\n  - {type: paragraph, text: x, target: {section: '1', after_note: 0}}\n",
         "failed to apply injection #0 (paragraph) / target note admonition #0 not found in section 1",
         "target note admonition #0 not found in section 1; appending", "1",
         "paragraph: bullet_list: paragraph: paragraph:inj-paragraph-0"},
    };
    for (const SoftCase& c : cases) {
        // Strict mode must fail and emit no warnings at all, so the same problem is never reported
        // twice.
        const auto strict = merge(c.yaml, true);
        ASSERT_FALSE(strict.document.ok()) << c.yaml;
        EXPECT_EQ(chain(strict.document.error()), c.error);
        EXPECT_TRUE(strict.warnings.empty());
        const auto lenient = merge(c.yaml, false);
        ASSERT_TRUE(lenient.document.ok()) << chain(lenient.document.error());
        // The lenient warning is the strict cause without the "failed to ..." prefix.
        EXPECT_EQ(lenient.warnings, std::vector<std::string>{c.warning});
        EXPECT_EQ(shape(section(*lenient.document, c.section)), c.shape) << c.yaml;
    }
}

TEST(SidecarMerge, HardProblemsFailInBothModes) {
    // These problems make an entry unusable, so lenient mode cannot skip or append them away. They
    // include an unpaired start/to selector, start after end, missing text/src/code, headers
    // without rows, and CSV with only blank lines.
    const std::pair<std::string, std::string> cases[] = {
        {"reclassify:\n  - {type: note, target: {section: '1', start_block: 0, to_block: 1}}\n",
         "failed to apply reclassify #0 (note) / reclassify admonition requires start/end block selectors "
         "(start_block/end_block, from_block/to_block, start_node/end_node, or from_node/to_node)"},
        {"reclassify:\n  - {type: note, target: {section: '1', start_block: 2, end_block: 1}}\n",
         "failed to apply reclassify #0 (note) / invalid admonition block range: start_block > end_block"},
        {"injections:\n  - {type: paragraph, target: {section: '1'}}\n",
         "failed to apply injection #0 (paragraph) / paragraph injection requires text"},
        {"injections:\n  - {type: figure, target: {section: '1'}}\n",
         "failed to apply injection #0 (figure) / figure injection requires src"},
        {"injections:\n  - {type: code, target: {section: '1'}}\n",
         "failed to apply injection #0 (code) / code_block injection requires content or code"},
        {"injections:\n  - {type: table, headers: [a], target: {section: '1'}}\n",
         "failed to apply injection #0 (table) / table injection requires data_source, csv, or headers+rows"},
        {"injections:\n  - {type: table, csv: \"\\n  \\n\", target: {section: '1'}}\n",
         "failed to apply injection #0 (table) / inline table data is empty"},
    };
    for (const auto& [yaml, error] : cases) {
        for (const bool strict : {true, false}) {
            // Each case must give the identical chain whichever mode is used.
            const auto result = merge(yaml, strict);
            ASSERT_FALSE(result.document.ok()) << yaml;
            EXPECT_EQ(chain(result.document.error()), error);
        }
    }
    // Wraps of wraps stop at 32 levels of admonitions.
    {
        // Each entry wraps block 0 of section 2, which after the first entry is the previous note,
        // so every entry adds one more level of nesting.
        std::string yaml = "reclassify:\n";
        for (int i = 0; i < 33; ++i) {
            yaml += "  - {type: note, target: {section: '2', start_block: 0, end_block: 0}}\n";
        }
        const auto result = merge(yaml, true);
        ASSERT_FALSE(result.document.ok());
        EXPECT_EQ(chain(result.document.error()),
                  "failed to apply reclassify #32 (note) / admonitions nest more than 32 levels deep");
        // Dropping the last entry leaves 32 wraps, which must succeed, so the limit allows exactly
        // 32 levels.
        yaml.resize(yaml.rfind("  - "));
        EXPECT_TRUE(merge(yaml, true).document.ok());
    }
    // Warnings given before a hard error have been given already.
    const auto result = merge(
        "injections:\n"
        "  - {type: image, target: {section: '1'}}\n"
        "  - {type: paragraph, text: x, target: {section: '7'}}\n"
        "  - {type: paragraph, text: x, target: {section: '1', after_paragraph: 5}}\n"
        "  - {type: figure, target: {section: '1'}}\n",
        false);
    ASSERT_FALSE(result.document.ok());
    // Entries 0 to 2 each warn in lenient mode; entry 3 has a hard error, and its chain uses its
    // own index 3.
    EXPECT_EQ(chain(result.document.error()), "failed to apply injection #3 (figure) / figure injection requires src");
    // Warnings arrive in entry order and stay in the list even though the merge ends in failure.
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"unsupported injection type: image", "target section not found: 7",
                                        "target paragraph #5 not found in section 1; appending"}));
}

// --------------------------------------------------------------------------
// Table text.

TEST(TableText, RowsSplitAtRunsOfTwoSpaces) {
    // Cells split at runs of two or more spaces, and a tab alone never splits. A leading or
    // trailing run yields an empty cell. In "a  \t  b" the tab between two runs becomes an empty
    // middle cell, and an empty line is one empty cell.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"Name  Value  Unit", {"Name", "Value", "Unit"}},
        {"a  b c", {"a", "b c"}},
        {"a   b", {"a", "b"}},
        {"a\tb", {"a\tb"}},
        {"a,b", {"a,b"}},
        {"  a", {"", "a"}},
        {"a  ", {"a", ""}},
        {"a  \t  b", {"a", "", "b"}},
        {"", {""}},
    };
    for (const auto& [line, cells] : cases) EXPECT_EQ(split_table_row(line), cells) << line;
    // Cells are joined with two spaces and rows with "\n", with no trailing newline; no rows gives
    // an empty string.
    EXPECT_EQ(rows_to_table_data({{"1", "2"}, {"3", "4"}}), "1  2\n3  4");
    EXPECT_EQ(rows_to_table_data({}), "");
    // Blank, whitespace-only and "\r\n" lines are skipped, and the first remaining line is the
    // header. Rows keep their own lengths, e.g. {"x"} beside {"y", "z", "w"}.
    auto table = parse_inline_table("\r\n  \nH1  H2\r\nx\n\ny  z  w\n");
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(table->header, (std::vector<std::string>{"H1", "H2"}));
    EXPECT_EQ(table->rows, (std::vector<std::vector<std::string>>{{"x"}, {"y", "z", "w"}}));
}

TEST(RenderTable, RowsColumnsAndEmptyBodies) {
    Templates templates = Templates::builtin();
    // Bar separators make the caption, the table HTML and the data source each visible in one
    // compared string.
    templates.table = "{CAPTION}|{TABLE}|{DATA_SOURCE}";
    // Builds a bare TableNode so each case sets only data, columns and an optional caption.
    auto render = [&templates](std::string data, std::optional<std::vector<std::string>> columns,
                               std::optional<std::string> caption = std::nullopt) {
        TableNode table;
        table.data_source = std::move(data);
        table.columns = std::move(columns);
        table.caption = std::move(caption);
        return render_table(table, templates);
    };
    // A table without columns has no thead; one with columns opens a thead row of th cells.
    const std::string open = "<table class=\"pwz-table-inner\"><tbody>";
    const std::string head = "<table class=\"pwz-table-inner\"><thead><tr>";
    const std::string close = "</tbody></table>";
    using Columns = std::optional<std::vector<std::string>>;
    // Without columns, the first line is an ordinary row. Lines are trimmed before splitting and
    // blank ones dropped, and short rows are padded to the widest row. With columns, extra cells
    // are dropped and missing ones left empty. Empty data gives one empty cell spanning the column
    // count, at least 1. Cell text, header text and the data source are all HTML-escaped.
    const std::tuple<std::string, Columns, std::string> cases[] = {
        {"Name  Type\nid  text", std::nullopt,
         "|" + open + "<tr><td>Name</td><td>Type</td></tr><tr><td>id</td><td>text</td></tr>" + close +
             "|Name  Type\nid  text"},
        {"Name  Type\nid  text", Columns{{"Field", "Kind"}},
         "|" + head + "<th>Field</th><th>Kind</th></tr></thead><tbody>" +
             "<tr><td>Name</td><td>Type</td></tr><tr><td>id</td><td>text</td></tr>" + close + "|Name  Type\nid  text"},
        // Ragged rows: the longest row sets the width without columns.
        {"a\n b  c  d \r\n\n \t \ne  f", std::nullopt,
         "|" + open + "<tr><td>a</td><td></td><td></td></tr><tr><td>b</td><td>c</td><td>d</td></tr>" +
             "<tr><td>e</td><td>f</td><td></td></tr>" + close + "|a\n b  c  d \r\n\n \t \ne  f"},
        // With columns: cells beyond them dropped, missing ones empty.
        {"a  b  c\nd", Columns{{"X", "Y"}},
         "|" + head + "<th>X</th><th>Y</th></tr></thead><tbody>" +
             "<tr><td>a</td><td>b</td></tr><tr><td>d</td><td></td></tr>" + close + "|a  b  c\nd"},
        {"a b  c\tx", std::nullopt, "|" + open + "<tr><td>a b</td><td>c\tx</td></tr>" + close + "|a b  c\tx"},
        {"a  b", Columns{std::vector<std::string>{}}, "|" + head + "</tr></thead><tbody><tr></tr>" + close + "|a  b"},
        {"", Columns{{"X", "Y"}},
         "|" + head + "<th>X</th><th>Y</th></tr></thead><tbody><tr><td colspan=\"2\"></td></tr>" + close + "|"},
        {"\n", Columns{std::vector<std::string>{}},
         "|" + head + "</tr></thead><tbody><tr><td colspan=\"1\"></td></tr>" + close + "|\n"},
        {"", std::nullopt, "|" + open + "<tr><td></td></tr>" + close + "|"},
        {"<b>  https://example.com", Columns{{"<i>"}},
         "|" + head + "<th>&lt;i&gt;</th></tr></thead><tbody><tr><td>&lt;b&gt;</td></tr>" + close +
             "|&lt;b&gt;  https://example.com"},
    };
    for (const auto& [data, columns, expected] : cases) EXPECT_EQ(render(data, columns), expected) << data;
    // A caption is wrapped in its own div and escaped, so "A & B" becomes "A &amp; B".
    EXPECT_EQ(render("", std::nullopt, "A & B"),
              "<div class=\"pwz-table-caption\">A &amp; B</div>|" + open + "<tr><td></td></tr>" + close + "|");
    // An empty-string caption still emits the div; only an absent caption leaves the CAPTION
    // placeholder empty.
    EXPECT_EQ(render("", std::nullopt, ""),
              "<div class=\"pwz-table-caption\"></div>|" + open + "<tr><td></td></tr>" + close + "|");
}

}  // namespace
}  // namespace vf::docs
