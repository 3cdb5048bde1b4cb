// Templates, render options, blocks, outline and page assembly.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "docs/blocks.hpp"
#include "docs/navigation.hpp"
#include "docs/page.hpp"
#include "docs/render_hints.hpp"
#include "docs/templates.hpp"

namespace vf::docs {
namespace {

namespace fs = std::filesystem;
using namespace narrative;

// A resolver over files held in memory.
class MemoryResolver final : public AssetResolver {
public:
    // Keys are matched exactly as the caller passes them, with no path normalization, so a test
    // must register the same spelling the code under test asks for.
    std::map<std::string, std::string> files;
    // Text reads go straight to `read_bytes`, so both kinds of read see the same map contents.
    Result<std::string> read_text(const std::string& path) const override { return read_bytes(path); }
    Result<std::string> read_bytes(const std::string& path) const override {
        const auto it = files.find(path);
        // A missing key gives an error result. The tests below expect callers to treat that as
        // absent: `css_tag` gives an empty string and `maybe_embed_src` returns the path
        // unchanged.
        if (it == files.end()) return Error("No such file or directory");
        return it->second;
    }
};

// Builds a section node for the tests. A line of 0 means no source reference, so `source` stays
// unset. Only the page test passes a real line.
SectionNode section(std::string number, std::string title, std::uint8_t level, std::uint64_t line = 0) {
    SectionNode s;
    s.number = std::move(number);
    s.title = std::move(title);
    s.level = level;
    if (line != 0) s.source = SourceRef{line};
    return s;
}

// Pins the exact byte length of each built-in template, so any edit to one fails here until the
// table is updated. On a mismatch the template text itself is printed.
TEST(Templates, BuiltInTextsHaveTheirFixedLengths) {
    using namespace builtin;
    const std::pair<std::string_view, std::size_t> sizes[] = {
        {kBase, 341}, {kLayout, 297}, {kHeader, 372},    {kCover, 519},      {kSection, 433}, {kParagraph, 35},
        {kList, 54},  {kFigure, 117}, {kCodeBlock, 135}, {kAdmonition, 163}, {kTable, 96},
    };
    for (const auto& [text, size] : sizes) EXPECT_EQ(text.size(), size) << text;
    // The base template must end the document with a newline after the closing html tag, and the
    // table template must end with a closing div and no newline.
    EXPECT_TRUE(kBase.ends_with("</html>\n"));
    EXPECT_TRUE(kTable.ends_with("</div>"));
}

// The hints point the section template at a path the resolver lacks. The loader must then fall
// back to the conventional SIDECAR/templates file rather than to the built-in text. Templates with
// no file at all, such as base, keep the built-in.
TEST(Templates, LookupOrder) {
    MemoryResolver r;
    SidecarRenderHints hints = default_path_hints();
    hints.template_section = "custom/missing.html";
    r.files["SIDECAR/templates/section.html"] = "fixed section";
    r.files["SIDECAR/templates/code-block.html"] = "hyphen";
    // An empty file still counts as present and replaces the built-in; only absence, or an
    // unreadable file, falls back.
    r.files["SIDECAR/templates/paragraph.html"] = "";
    Templates t = Templates::load_with_resolver(r, hints);
    EXPECT_EQ(t.section, "fixed section");
    EXPECT_EQ(t.code_block, "hyphen");
    EXPECT_EQ(t.paragraph, "");  // an existing empty file is used
    EXPECT_EQ(t.base, builtin::kBase);
    // Once both spellings exist, the underscore file wins over the hyphen file for the code block
    // template.
    r.files["SIDECAR/templates/code_block.html"] = "underscore";
    EXPECT_EQ(Templates::load_with_resolver(r, hints).code_block, "underscore");
}

// Uses the real filesystem because `RootedAssetResolver` reads from disk. The bytes 0xFF 0xFE are
// not valid UTF-8, so the loader must reject the file and keep `builtin::kList`.
TEST(Templates, InvalidUtf8CountsAsMissing) {
    const fs::path dir = fs::temp_directory_path() / "vf-docs-utf8-test";
    fs::create_directories(dir / "SIDECAR/templates");
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before the load reads it.
    std::ofstream(dir / "SIDECAR/templates/list.html") << "\xff\xfe";
    const Templates t = Templates::load_with_resolver(RootedAssetResolver(dir), default_path_hints());
    EXPECT_EQ(t.list, builtin::kList);
    // Runs even when the EXPECT above fails, because EXPECT does not abort the test.
    fs::remove_all(dir);
}

TEST(Tpl, OnePassInsertedValuesAreNeverScannedAgain) {
    EXPECT_EQ(tpl("{TITLE}{BODY}", {{"{TITLE}", "{BODY}"}, {"{BODY}", "x"}}), "{BODY}x");
    EXPECT_EQ(tpl("{TITLE}{BODY}", {{"{BODY}", "x"}, {"{TITLE}", "{BODY}"}}), "{BODY}x");
    // A value containing its own placeholder does not loop or expand again.
    EXPECT_EQ(tpl("{TITLE}", {{"{TITLE}", "{TITLE}{TITLE}"}}), "{TITLE}{TITLE}");
    // Each occurrence of a known placeholder is replaced, and an unknown one such as {Z} is left
    // as written.
    EXPECT_EQ(tpl("a {X} b {Y} {X} {Z}", {{"{X}", "1"}, {"{Y}", "2"}}), "a 1 b 2 1 {Z}");
    EXPECT_EQ(tpl("no pairs {X}", {}), "no pairs {X}");
    // The first match starts at the second brace, so the outer braces stay around the value:
    // "{{X}}" becomes "{v}".
    EXPECT_EQ(tpl("{{X}}", {{"{X}", "v"}}), "{v}");
}

// A missing file yields no tag at all. An empty file still yields a style element, with the
// content framed by newlines.
TEST(CssTag, MissingEmptyAndPresent) {
    MemoryResolver r;
    r.files["empty.css"] = "";
    r.files["a.css"] = "p{}";
    EXPECT_EQ(css_tag(r, "missing.css"), "");
    EXPECT_EQ(css_tag(r, "empty.css"), "<style>\n\n</style>");
    EXPECT_EQ(css_tag(r, "a.css"), "<style>\np{}\n</style>");
}

// The root is prefixed only to relative paths, and absolute paths pass through. Parent segments
// such as ".." are kept as written, not collapsed.
TEST(RootedAssetResolver, JoinsRelativePathsOnly) {
    const RootedAssetResolver r("/srv/doc");
    EXPECT_EQ(r.resolve("css/a.css"), "/srv/doc/css/a.css");
    EXPECT_EQ(r.resolve("/tmp/a.css"), "/tmp/a.css");
    EXPECT_EQ(r.resolve("../x"), "/srv/doc/../x");
}

// The reader works line by line on indentation. From the expectations: metadata keys are
// lowercased, and deeper or empty metadata lines are dropped. An empty template value keeps the
// default SIDECAR path. `max_depth` at the same indent as `outline` still sets the outline depth.
// The title keeps its quotes and trailing comment. An `assets` logo does not replace the `header`
// logo. A mis-indented figure flag and a non-boolean table flag are ignored. A tab-indented line
// counts as top level.
TEST(RenderHints, LineReaderCases) {
    const char* text =
        "injections:\n"
        "  - type: paragraph\n"
        "metadata:\n"
        "  Author: X\n"
        "    deep: no\n"
        "  empty:\n"
        "render:  \n"
        "  templates:\n"
        "    base:\n"
        "  outline:\n"
        "  max_depth: +3\n"
        "    title: \"Contents\" # note\n"
        "  css:\n"
        "    print: p.css\n"
        "  header:\n"
        "    logo: b.svg\n"
        "  assets:\n"
        "    logo: a.svg\n"
        "    product_image: prod.png\n"
        "  components:\n"
        "    paragraph:\n"
        "      enabled: false\n"
        "    figure:\n"
        "     enabled: false\n"
        "    table:\n"
        "      enabled: maybe\n"
        "  pdf:\n"
        "    breaks:\n"
        "      before_section_level: 2\n"
        "    pagination:\n"
        "      chapter_break_level: 1\n"
        "\t# tab-indented lines count as top level\n";
    const SidecarRenderHints h = parse_sidecar_render_hints(text);
    EXPECT_EQ(h.metadata, (std::map<std::string, std::string>{{"author", "X"}}));
    EXPECT_EQ(h.template_base, "SIDECAR/templates/base.html");
    EXPECT_EQ(h.outline_max_depth, 3);
    EXPECT_EQ(h.outline_title, "\"Contents\" # note");
    EXPECT_EQ(h.css_print, "p.css");
    EXPECT_EQ(h.header_logo, "b.svg");
    EXPECT_EQ(h.cover_product_image, "prod.png");
    EXPECT_EQ(h.components, (std::map<std::string, bool>{{"paragraph", false}}));
    EXPECT_EQ(h.pdf.chapter_break_level, 1);
    // With a comment after "render:", that line no longer opens the render section, so the nested
    // title is not read.
    EXPECT_EQ(parse_sidecar_render_hints("render: # options\n  outline:\n    title: T\n").outline_title, "");
    // Tabs are not treated as nesting, so the outline and title lines below a tab-indented render
    // are not read.
    EXPECT_EQ(parse_sidecar_render_hints("render:\n\toutline:\n\t\ttitle: T\n").outline_title, "");
}

TEST(RenderHints, ScalarsBooleansAndNumbers) {
    // Surrounding spaces are trimmed and one matching pair of quotes is removed; "''" becomes
    // empty.
    EXPECT_EQ(yaml_scalar_value("  'a b'  "), "a b");
    EXPECT_EQ(yaml_scalar_value("''"), "");
    // Mismatched quotes are kept as part of the value.
    EXPECT_EQ(yaml_scalar_value("\"x'"), "\"x'");
    // Booleans are trimmed and case-insensitive; words that are not boolean give nullopt rather
    // than false.
    EXPECT_EQ(parse_yaml_bool(" YES "), true);
    EXPECT_EQ(parse_yaml_bool("off"), false);
    EXPECT_EQ(parse_yaml_bool("maybe"), std::nullopt);
    // Leading zeros are accepted, and the range is 0 to 255. A minus sign, a lone plus or 256
    // gives nullopt.
    EXPECT_EQ(parse_yaml_u8("007"), 7);
    EXPECT_EQ(parse_yaml_u8("255"), 255);
    EXPECT_EQ(parse_yaml_u8("256"), std::nullopt);
    EXPECT_EQ(parse_yaml_u8("-1"), std::nullopt);
    EXPECT_EQ(parse_yaml_u8("+"), std::nullopt);
}

// Expectations: letters are lowercased and underscores kept. Each run of other separators becomes
// one hyphen, and leading or trailing hyphens are trimmed. Only punctuation gives an empty id. A
// non-ASCII letter such as Ü is dropped without leaving a hyphen. Unicode spaces (em, no-break,
// ideographic) and NEL act as separators.
TEST(SanitizeId, Cases) {
    const std::pair<const char*, const char*> cases[] = {
        {"Intro Section.A", "intro-section-a"},
        {"  --A__b--  ", "a__b"},
        {"***", ""},
        {"2.1-Scope & Goals", "2-1-scope-goals"},
        {"3-Übersicht", "3-bersicht"},
        {"a\u2003b\u00a0c\u3000d", "a-b-c-d"},
        {"tab\tnl\nnel\u0085end", "tab-nl-nel-end"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_id(in), out) << in;
    // With no node id, the anchor comes from the number and the title together: "2.1" and "Scope &
    // Goals" give "2-1-scope-goals".
    EXPECT_EQ(section_anchor(section("2.1", "Scope & Goals", 2)), "2-1-scope-goals");
    SectionNode with_id = section("1", "x", 1);
    // A set node id replaces number and title as the anchor source, and it is still sanitized.
    with_id.node_id = "Intro Section.A";
    EXPECT_EQ(section_anchor(with_id), "intro-section-a");
}

// The heading tag is h(level+1), capped at h6. Level 0 also maps to h6, not h1: 1 gives h2, 4
// gives h5, 5 and 7 give h6. The `data-pwz-level` attribute keeps the raw level.
TEST(Blocks, SectionHeadingLevels) {
    const Templates t = Templates::builtin();
    const SidecarRenderHints h;
    const MemoryResolver r;
    const BlockContext c{t, h, r};
    const std::pair<int, const char*> levels[] = {{0, "h6"}, {1, "h2"}, {4, "h5"}, {5, "h6"}, {7, "h6"}};
    for (const auto& [level, tag] : levels) {
        // The cast is needed because the helper takes the level as `std::uint8_t`.
        const std::string html = render_node(Node(section("1", "T", static_cast<std::uint8_t>(level))), c);
        EXPECT_NE(html.find(std::string("<") + tag + " class"), std::string::npos) << html;
        EXPECT_NE(html.find("data-pwz-level=\"" + std::to_string(level) + "\""), std::string::npos);
    }
}

TEST(Blocks, ParagraphsListsAndComponents) {
    const Templates t = Templates::builtin();
    SidecarRenderHints h;
    const MemoryResolver r;
    const BlockContext c{t, h, r};
    EXPECT_EQ(render_node(Node(ParagraphNode{"Note\nKeep <it>\nnow", ""}), c),
              "<p class=\"pwz-paragraph\"><strong>Note</strong><br/>\nKeep &lt;it&gt;<br/>\nnow</p>");
    ListItemNode setup{"Setup", {ListItemNode{"child", {}, ""}}, ""};
    // In a bullet list, an item that has children gets bold text. Its children render as a nested
    // bullet list, followed by an extra blank line before the close.
    EXPECT_EQ(render_node(Node(BulletListNode{{setup}, ""}), c),
              "<ul class=\"pwz-list pwz-bullet-list\">\n<li><strong>Setup</strong>\n<ul class=\"pwz-list "
              "pwz-bullet-list\">\n<li>child</li>\n</ul>\n</li>\n\n</ul>");
    // In an ordered list the item text is not bold, yet its children still render as a bullet
    // list.
    EXPECT_EQ(render_node(Node(OrderedListNode{{setup}, ""}), c),
              "<ol class=\"pwz-list pwz-ordered-list\">\n<li>Setup\n<ul class=\"pwz-list pwz-bullet-list\">\n"
              "<li>child</li>\n</ul>\n</li>\n\n</ol>");
    // `h` is changed after `c` was built, and the expectations below rely on `c` seeing the
    // change. A disabled `list_item` empties the list but keeps its wrapper.
    h.components["list_item"] = false;
    h.components["section"] = false;
    EXPECT_EQ(render_node(Node(BulletListNode{{setup}, ""}), c), "<ul class=\"pwz-list pwz-bullet-list\">\n\n</ul>");
    SectionNode s = section("1", "T", 1);
    s.children.emplace_back(ParagraphNode{"p", ""});
    // A disabled section drops its own heading markup but still renders its children.
    EXPECT_EQ(render_node(Node(s), c), "<p class=\"pwz-paragraph\">p</p>");
    // A cover node produces no block output here.
    EXPECT_EQ(render_node(Node(CoverNode{}), c), "");
}

TEST(Blocks, FiguresEmbedReadableImages) {
    const Templates t = Templates::builtin();
    const SidecarRenderHints h;
    MemoryResolver r;
    r.files["images/Logo.PNG"] = "abc";
    r.files["diagram.bmp"] = "abc";
    // A readable file becomes a base64 data URI, with the MIME type chosen from the extension
    // case-insensitively. "abc" encodes to "YWJj", and an unknown extension such as bmp gets
    // application/octet-stream.
    EXPECT_EQ(maybe_embed_src("images/Logo.PNG", r), "data:image/png;base64,YWJj");
    EXPECT_EQ(maybe_embed_src("diagram.bmp", r), "data:application/octet-stream;base64,YWJj");
    // A missing file, a URL or an empty source is returned unchanged.
    EXPECT_EQ(maybe_embed_src("missing.png", r), "missing.png");
    EXPECT_EQ(maybe_embed_src("https://x/y.png", r), "https://x/y.png");
    EXPECT_EQ(maybe_embed_src("", r), "");
    EXPECT_EQ(mime_from_path("a.JPEG"), "image/jpeg");
    // Query suffixes are not stripped, so "a.svg?x" has no known extension and falls back to
    // octet-stream.
    EXPECT_EQ(mime_from_path("a.svg?x"), "application/octet-stream");
    const BlockContext c{t, h, r};
    FigureNode f;
    f.src = "missing \"x\".png";
    f.width = "";
    f.caption = "";
    // With no embeddable file, the raw source is attribute-escaped (quotes become &quot;). The
    // empty width still emits "max-width:;", and the empty caption still emits a figcaption.
    EXPECT_EQ(render_node(Node(f), c),
              "<figure class=\"pwz-figure\">\n  <img class=\"pwz-figure-img\" src=\"missing &quot;x&quot;.png\" "
              "alt=\"\" style=\"max-width:;\"/>\n  <figcaption class=\"pwz-figure-caption\"></figcaption>\n</figure>");
}

TEST(Blocks, CodeBlocksAndAdmonitions) {
    const Templates t = Templates::builtin();
    const SidecarRenderHints h;
    const MemoryResolver r;
    const BlockContext c{t, h, r};
    CodeBlockNode code;
    code.content = "a < b && c";
    // With no language set, the class falls back to language-plain, and the content is
    // HTML-escaped.
    EXPECT_EQ(render_node(Node(code), c),
              "<div class=\"pwz-codeblock\">\n  \n  <pre class=\"pwz-pre\"><code class=\"pwz-code language-plain\">"
              "a &lt; b &amp;&amp; c</code></pre>\n</div>");
    AdmonitionNode a;
    // The level contains a capital dotted I. The expected class holds "i" plus a combining dot, so
    // the level is lowercased with full Unicode mapping, not ASCII only.
    a.level = "WARNİNG";
    a.children.emplace_back(ParagraphNode{"x", ""});
    const std::string html = render_node(Node(a), c);
    EXPECT_NE(html.find("pwz-admonition-warni̇ng"), std::string::npos) << html;
    a.level = "Warning";
    // A string "title" hint is trimmed and used. A non-string hint falls back to the level as
    // written, here "Warning".
    a.render_hints = RenderHints{{"title", Json("  Heads up  ")}};
    EXPECT_EQ(admonition_title(a), "Heads up");
    a.render_hints = RenderHints{{"title", Json(3)}};
    EXPECT_EQ(admonition_title(a), "Warning");
}

// Wraps one paragraph in 3000 nested admonitions. The render must finish and still contain the
// innermost text, which needs rendering that does not spend one native stack frame per level.
TEST(Blocks, DeepAdmonitionNestingCostsNoStack) {
    const Templates t = Templates::builtin();
    const SidecarRenderHints h;
    const MemoryResolver r;
    Node node(ParagraphNode{"core", ""});
    for (int i = 0; i < 3000; ++i) {
        AdmonitionNode a;
        a.level = "NOTE";
        // Moves the current tree into the new wrapper, then reassigns the moved-from `node` to
        // that wrapper.
        a.children.push_back(std::move(node));
        node = Node(std::move(a));
    }
    const std::string html = render_node(node, BlockContext{t, h, r});
    EXPECT_NE(html.find("core"), std::string::npos);
}

TEST(Outline, TreeAndOpenGroups) {
    std::vector<Node> nodes;
    nodes.emplace_back(section("1", "A & B", 1));
    nodes.emplace_back(section("1.1", "B", 2));
    nodes.emplace_back(section("1.1.1", "C", 3));
    nodes.emplace_back(section("1.2", "D", 2));
    nodes.emplace_back(section("4", "E", 1));
    nodes.emplace_back(section("4.1.1", "skipped", 3));
    nodes.emplace_back(ParagraphNode{"not listed", ""});
    // Only section nodes are listed, nested by level. A section with children becomes a details
    // group with a toggle, and a leaf gets a spacer. With nullopt only the top-level group starts
    // open, so 1.1 stays closed. Titles are escaped and links use the section anchors. Level 3
    // "4.1.1" directly under level 1 "4" is left out, so "4" renders as a leaf.
    const std::string html = render_outline(nodes, std::nullopt);
    EXPECT_EQ(html,
              "<ul class=\"pwz-outline-tree\"><li><details open><summary><div class=\"pwz-outline-row\"><span "
              "class=\"pwz-outline-toggle\" aria-hidden=\"true\"></span><a class=\"pwz-outline-link\" "
              "href=\"#1-a-b\">1 A &amp; B</a></div></summary><ul><li><details><summary><div "
              "class=\"pwz-outline-row\"><span class=\"pwz-outline-toggle\" aria-hidden=\"true\"></span><a "
              "class=\"pwz-outline-link\" href=\"#1-1-b\">1.1 B</a></div></summary><ul><li><div "
              "class=\"pwz-outline-row\"><span class=\"pwz-outline-spacer\" aria-hidden=\"true\"></span><a "
              "class=\"pwz-outline-link\" href=\"#1-1-1-c\">1.1.1 C</a></div></li></ul></details></li><li><div "
              "class=\"pwz-outline-row\"><span class=\"pwz-outline-spacer\" aria-hidden=\"true\"></span><a "
              "class=\"pwz-outline-link\" href=\"#1-2-d\">1.2 D</a></div></li></ul></details></li><li><div "
              "class=\"pwz-outline-row\"><span class=\"pwz-outline-spacer\" aria-hidden=\"true\"></span><a "
              "class=\"pwz-outline-link\" href=\"#4-e\">4 E</a></div></li></ul>");
    // Empty input still yields the empty outline list.
    EXPECT_EQ(render_outline({}, std::nullopt), "<ul class=\"pwz-outline-tree\"></ul>");
    // A depth of 3 also opens the level-2 group 1.1.
    EXPECT_NE(render_outline(nodes, 3).find("<details open><summary><div class=\"pwz-outline-row\"><span "
                                            "class=\"pwz-outline-toggle\" aria-hidden=\"true\"></span><a "
                                            "class=\"pwz-outline-link\" href=\"#1-1-b\">"),
              std::string::npos);
    // A depth of 0 opens no group.
    EXPECT_EQ(render_outline(nodes, 0).find("<details open>"), std::string::npos);
}

TEST(DocumentIntro, AndMetadataLookup) {
    Document d;
    d.title = "T<";
    d.subtitle = "S";
    d.description = "one\ntwo";
    d.metadata = {{"AUTHOR", "Ann"}, {"b", "2"}};
    // The title is escaped into h1 and the subtitle gets fixed inline styling. The description
    // renders as a paragraph with <br/>, and here its first line is not bold. Metadata keys appear
    // in their original case.
    EXPECT_EQ(
        render_document_intro(d),
        "<section class=\"pwz-doc-intro\"><h1>T&lt;</h1><p class=\"cover-subtitle\" "
        "style=\"color:#5a6676;\">S</p><p class=\"pwz-paragraph\">one<br/>\ntwo</p><ul "
        "class=\"pwz-doc-meta\"><li><strong>AUTHOR</strong>: Ann</li><li><strong>b</strong>: 2</li></ul></section>");
    // Keys are matched case-insensitively.
    EXPECT_EQ(doc_metadata_value(d, "author"), "Ann");
    d.cover = DocumentCover{};
    d.cover->metadata = {{"Author", "Cover"}};
    // Once a cover exists, its metadata is consulted instead of the document's: "author" now gives
    // the cover value, and "b", present only on the document, gives nullopt.
    EXPECT_EQ(doc_metadata_value(d, "author"), "Cover");
    EXPECT_EQ(doc_metadata_value(d, "b"), std::nullopt);
}

TEST(Page, RenderProfileWords) {
    // Profile words are trimmed (including a no-break space) and case-insensitive. "print" and
    // "pdf" map to Pdf and "web" to Screen; anything else, or empty input, gives nullopt.
    EXPECT_EQ(parse_render_profile(" PRINT "), RenderProfile::Pdf);
    EXPECT_EQ(parse_render_profile("Web"), RenderProfile::Screen);
    EXPECT_EQ(parse_render_profile("\u00a0pdf"), RenderProfile::Pdf);
    EXPECT_EQ(parse_render_profile("htm"), std::nullopt);
    EXPECT_EQ(parse_render_profile(""), std::nullopt);
}

// A title holding {BODY} and a paragraph holding {CSS} or {SCRIPTS} stay text:
// values put into a template are never read as placeholders again.
TEST(Page, PlaceholderTextsInTheDocumentRenderAsText) {
    Document d;
    d.title = "Guide to {BODY} & {TITLE}";
    SectionNode s = section("1", "About {CONTENT}", 1, 3);
    s.children.emplace_back(ParagraphNode{"Use {CSS} and {SCRIPTS} and {HEADER}.", ""});
    d.children.emplace_back(std::move(s));
    const MemoryResolver r;
    const std::string page =
        render_html_from_templates(d, Templates::builtin(), default_path_hints(), r, RenderProfile::Screen);
    EXPECT_NE(page.find("<title>Guide to {BODY} &amp; {TITLE}</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("Use {CSS} and {SCRIPTS} and {HEADER}."), std::string::npos);
    EXPECT_NE(page.find("<span class=\"pwz-title\">About {CONTENT}</span>"), std::string::npos);
    // Confirms the body was not substituted into the title.
    EXPECT_EQ(page.find("<title>Guide to <"), std::string::npos);
}

TEST(Page, SwitchesAndHeader) {
    Document d;
    d.children.emplace_back(ParagraphNode{"p", ""});
    MemoryResolver r;
    SidecarRenderHints h = default_path_hints();
    // Empty title, no metadata, no cover: no header element at all.
    std::string page = render_html_from_templates(d, Templates::builtin(), h, r, RenderProfile::Screen);
    // With an empty title, no metadata and no cover, the header element is omitted entirely.
    EXPECT_EQ(page.find("pwz-header"), std::string::npos);
    EXPECT_NE(page.find("pwz-shell"), std::string::npos);
    h.outline_enabled = false;
    h.cover_enabled = false;
    d.title = "T";
    page = render_html_from_templates(d, Templates::builtin(), h, r, RenderProfile::Screen);
    // With the outline disabled, the shell wrapper is absent as well.
    EXPECT_EQ(page.find("pwz-shell"), std::string::npos);
    EXPECT_EQ(page.find("pwz-doc-intro"), std::string::npos);
    // The header center holds the document title.
    EXPECT_NE(page.find("<div class=\"pwz-header-center\">T</div>"), std::string::npos);
    // "{metadata.version}" in a header slot is filled from the hints metadata.
    h.header_right = "v{metadata.version}";
    h.metadata["version"] = "9";
    page = render_html_from_templates(d, Templates::builtin(), h, r, RenderProfile::Screen);
    EXPECT_NE(page.find("<div class=\"pwz-header-right\">v9</div>"), std::string::npos);
}

TEST(Page, ProjectBaseTemplatesGetThePrintSlotBeforeHead) {
    Templates t = Templates::builtin();
    // A project base template without the print slot. With no style files in the resolver, {CSS}
    // and {TABLE_CSS} expand to nothing, and {PROFILE_CLASS} becomes pwz-profile-screen.
    t.base = "<head></head>{PROFILE_CLASS}{CSS}{TABLE_CSS}<head></head>";
    const MemoryResolver r;
    const std::string page = render_html_from_templates(Document{}, t, SidecarRenderHints{}, r, RenderProfile::Screen);
    // The expected page has two spaces and a newline inserted before both closing head tags.
    EXPECT_EQ(page, "<head>  \n</head>pwz-profile-screen<head>  \n</head>");
}

TEST(Page, WithoutSidecarTheDefaultStyleSheetsAreRead) {
    MemoryResolver r;
    // Without a sidecar, the default layout style sheet is read from SIDECAR/css and inlined.
    r.files["SIDECAR/css/layout.css"] = "main{}";
    r.files["SIDECAR/css/cover.css"] = "never";
    const std::string page = render_html_with_resolver_profile(Document{}, r, RenderProfile::Screen);
    EXPECT_NE(page.find("<style>\nmain{}\n</style>"), std::string::npos);
    // The cover style sheet must not be included for this document, which has no cover.
    EXPECT_EQ(page.find("never"), std::string::npos);
}

}  // namespace
}  // namespace vf::docs
