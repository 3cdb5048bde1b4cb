// The print profile: print styles, margin boxes, table of contents, runtime
// script, placeholders, the polish block and the render-hint reader's quirks.

#include "docs/print.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "docs/navigation.hpp"
#include "docs/page.hpp"
#include "docs/polish.hpp"
#include "docs/render_hints.hpp"

namespace vf::docs {
namespace {

using namespace narrative;

// Serves files from the map by exact path. An unknown path gives an error, and read_text returns
// the same bytes as read_bytes.
class MemoryResolver final : public AssetResolver {
public:
    std::map<std::string, std::string> files;
    Result<std::string> read_text(const std::string& path) const override { return read_bytes(path); }
    Result<std::string> read_bytes(const std::string& path) const override {
        const auto it = files.find(path);
        if (it == files.end()) return Error("No such file or directory");
        return it->second;
    }
};

SectionNode section(std::string number, std::string title, std::uint8_t level) {
    SectionNode s;
    s.number = std::move(number);
    s.title = std::move(title);
    s.level = level;
    return s;
}

TEST(CssContentExpr, Cases) {
    // Each pair maps a text to its CSS content value. Empty or blank text gives none. {page} and
    // {pages} become counter() calls, literal runs become quoted strings, and the parts are joined
    // by single spaces. Unfinished braces stay literal. Quotes and backslashes get a backslash. CR
    // and LF each become one space, so "\r\n" leaves two spaces.
    const std::pair<std::string, std::string> cases[] = {
        {"", "none"},
        {"   ", "none"},
        {"Page {page} / {pages}", "\"Page \" counter(page) \" / \" counter(pages)"},
        {"{pages}{page}", "counter(pages) counter(page)"},
        {" x", "\" x\""},
        {"{page}", "counter(page)"},
        {"{pag}{page", "\"{pag}{page\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"one\r\ntwo\nthree", "\"one  two three\""},
        // Markup cannot close the style element: < and > become hex escapes.
        {"</style><script>alert(1)</script>", "\"\\3C /style\\3E \\3C script\\3E alert(1)\\3C /script\\3E \""},
        // No other control character can end the string either: each becomes
        // a hex escape, which takes the one space after it.
        {"a\fb} body{x}", "\"a\\C b} body{x}\""},
        {std::string("\0\x01\t\v\x1b\x1f\x7f", 7), "\"\\0 \\1 \\9 \\B \\1B \\1F \\7F \""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(css_content_expr(text), expected) << text;
    // Escaping without the quotes. The newline becomes a space, and \3E takes its own terminating
    // space, which is why two spaces end the result.
    EXPECT_EQ(css_string_escape("\\\"<>\n"), "\\\\\\\"\\3C \\3E  ");
}

// Builds the expected margin-box style element from six content values, in the order top-left,
// top-center, top-right, bottom-left, bottom-center, bottom-right. Top boxes align to the bottom
// with bottom padding and bottom boxes the other way. The :first rule blanks all six, so the cover
// page shows none.
std::string margin_boxes(const std::string& v1, const std::string& v2, const std::string& v3, const std::string& v4,
                         const std::string& v5, const std::string& v6) {
    const std::string top = "; font-size: 8.5pt; color: #666; vertical-align: bottom; padding-bottom: 3mm; }\n";
    const std::string bottom = "; font-size: 8.5pt; color: #666; vertical-align: top; padding-top: 3mm; }\n";
    return "\n<style>\n/* Stage-D: Chrome/Chromium @page margin-box header/footer.\n"
           "   The cover page suppresses all margin boxes. */\n@page {\n"
           "  @top-left { content: " +
           v1 + top + "  @top-center { content: " + v2 + top + "  @top-right { content: " + v3 + top +
           "  @bottom-left { content: " + v4 + bottom + "  @bottom-center { content: " + v5 + bottom +
           "  @bottom-right { content: " + v6 + bottom +
           "}\n@page :first {\n  @top-left { content: none; }\n  @top-center { content: none; }\n"
           "  @top-right { content: none; }\n  @bottom-left { content: none; }\n"
           "  @bottom-center { content: none; }\n  @bottom-right { content: none; }\n}\n</style>";
}

TEST(MarginBoxes, HeaderAndFooterTexts) {
    Document d;
    d.title = "Guide";
    d.metadata = {{"Author", "Ann </style>"}, {"Version", "v2"}};
    SidecarRenderHints h;
    // With neither header nor footer enabled, the result is empty, with no style element at all.
    EXPECT_EQ(render_pdf_margin_boxes_css(d, h), "");
    h.pdf.footer_enabled = true;
    // The footer alone fills only bottom-right, with the default "Page {page} / {pages}".
    EXPECT_EQ(render_pdf_margin_boxes_css(d, h),
              margin_boxes("none", "none", "none", "none", "none", "\"Page \" counter(page) \" / \" counter(pages)"));
    h.pdf.footer_enabled = false;
    h.pdf.header_enabled = true;
    // The header alone shows author, title and version, left to right, each escaped as a CSS
    // string.
    EXPECT_EQ(render_pdf_margin_boxes_css(d, h),
              margin_boxes("\"Ann \\3C /style\\3E \"", "\"Guide\"", "\"v2\"", "none", "none", "none"));
    // A blank override gives none. An unknown placeholder stays as literal text with its leading
    // space. header_right is unset and keeps the version, and the footer's "{metadata.version}"
    // finds the "Version" entry.
    h.pdf.header_left = "   ";
    h.pdf.header_center = " {metadata.missing}";
    h.pdf.footer_enabled = true;
    h.pdf.footer_center = "{metadata.version}";
    h.pdf.footer_right = "{page}";
    EXPECT_EQ(render_pdf_margin_boxes_css(d, h),
              margin_boxes("none", "\" {metadata.missing}\"", "\"v2\"", "none", "\"v2\"", "counter(page)"));
}

TEST(PrintStyles, SheetBreaksAndBoxes) {
    Document d;
    MemoryResolver r;
    SidecarRenderHints h;
    h.pdf.chapter_break_level = 2;
    h.pdf.footer_enabled = true;
    // No print style sheet path at all: no breaks, no boxes.
    EXPECT_EQ(render_print_styles(d, h, r), "");
    // Level 2 breaks: every lvl-2 section starts a new printed page, under both the current and
    // the legacy break property.
    const std::string rule =
        "\n<style>\n@media print { .pwz-section.lvl-2 { break-before: page; page-break-before: always; } }\n</style>";
    // An unreadable sheet contributes nothing; the rules still come.
    h.css_print = "print.css";
    // A sheet the resolver cannot read adds nothing, and the break rule and margin boxes still
    // follow in that order.
    EXPECT_EQ(render_print_styles(d, h, r), rule + render_pdf_margin_boxes_css(d, h));
    // The print group's sheet wins over the css group's.
    r.files["print.css"] = "a{}";
    r.files["pdf.css"] = "b{}";
    h.pdf.css_print = "pdf.css";
    h.pdf.footer_enabled.reset();
    // pdf.css_print is read instead of css_print. The sheet comes first, in a style element with
    // no leading newline. With the footer reset, no boxes follow.
    EXPECT_EQ(render_print_styles(d, h, r), "<style>\nb{}\n</style>" + rule);
    h.pdf.chapter_break_level.reset();
    // Without a break level only the sheet remains.
    EXPECT_EQ(render_print_styles(d, h, r), "<style>\nb{}\n</style>");
}

TEST(ResolvePlaceholder, PairOrderAndSources) {
    Document d;
    d.title = "Doc";
    d.subtitle = "Sub";
    d.metadata = {{"Author", "X"}, {"Version", "1"}};
    SidecarRenderHints h;
    // Both "Author" and "author" find the document's Author entry, but "VERSION" does not find
    // Version and stays as written. Title and subtitle come from the document's own fields, and
    // description resolves to empty.
    EXPECT_EQ(resolve_placeholder("{metadata.Author}/{metadata.author}/{metadata.title}/{metadata.subtitle}/"
                                  "{metadata.description}/{metadata.VERSION}",
                                  d, h),
              "X/X/Doc/Sub//{metadata.VERSION}");
    h.metadata["author"] = "S";
    // Once the sidecar holds metadata, "Author" no longer resolves, while "author" reads the
    // sidecar's value.
    EXPECT_EQ(resolve_placeholder("{metadata.Author}/{metadata.author}", d, h), "{metadata.Author}/S");
    // A cover block with an empty title: the document's title; with its own
    // metadata, the cover's map is the one read.
    d.cover = DocumentCover{};
    d.cover->metadata = {{"Owner", "O"}};
    EXPECT_EQ(resolve_placeholder("{metadata.title} {metadata.owner} {metadata.Version}", d, h),
              "Doc O {metadata.Version}");
    d.cover->title = "Cover";
    EXPECT_EQ(resolve_placeholder("{metadata.title}", d, h), "Cover");
    h.metadata["title"] = "Side";
    // A sidecar title wins over the cover title.
    EXPECT_EQ(resolve_placeholder("{metadata.title}", d, h), "Side");
}

TEST(PdfToc, EntriesLevelsAndSwitch) {
    std::vector<Node> nodes;
    SectionNode one = section("1", "A & B", 1);
    one.children.emplace_back(ParagraphNode{"text", ""});
    one.children.emplace_back(section("1.0.1", "Nested", 3));
    nodes.emplace_back(std::move(one));
    nodes.emplace_back(section("1.1", "B", 2));
    // With default hints, levels 1 to 3 are listed and this level 4 section is left out. Level 3
    // "Nested" is found inside section 1's children, and the paragraph beside it is skipped.
    nodes.emplace_back(section("1.1.1.1", "Deep", 4));
    // A level 0 section is listed as level 1, as the expected item for "Zero" shows.
    nodes.emplace_back(section("0", "Zero", 0));
    SidecarRenderHints h;
    auto item = [](const std::string& level, const std::string& anchor, const std::string& number,
                   const std::string& title) {
        return "<li class=\"pwz-pdf-toc-item lvl-" + level + "\" data-pwz-level=\"" + level + "\" data-pwz-anchor=\"" +
               anchor + "\"><a class=\"pwz-pdf-toc-link\" href=\"#" + anchor +
               "\"><span class=\"pwz-pdf-toc-secnum\">" + number + "</span> <span class=\"pwz-pdf-toc-text\">" + title +
               "</span></a></li>";
    };
    const std::string head =
        "<nav class=\"pwz-pdf-toc pwz-print-page-break-after\" id=\"contents\" data-pwz-block=\"toc\">"
        "<h1 class=\"pwz-pdf-toc-title\">";
    // Anchors come from number and title, lower-cased, with runs of other characters collapsed to
    // one hyphen: "1" with "A & B" gives "1-a-b". The title is HTML-escaped in the link text.
    EXPECT_EQ(render_pdf_toc(nodes, h),
              head + "Contents</h1><ul class=\"pwz-pdf-toc-list\">" + item("1", "1-a-b", "1", "A &amp; B") +
                  item("3", "1-0-1-nested", "1.0.1", "Nested") + item("2", "1-1-b", "1.1", "B") +
                  item("1", "0-zero", "0", "Zero") + "</ul></nav>");
    // Depth 0 keeps only level 1 entries, including the level 0 one shown as 1. The custom title
    // is escaped too.
    h.pdf.toc_max_depth = 0;
    h.pdf.toc_title = "<T>";
    EXPECT_EQ(render_pdf_toc(nodes, h), head + "&lt;T&gt;</h1><ul class=\"pwz-pdf-toc-list\">" +
                                            item("1", "1-a-b", "1", "A &amp; B") + item("1", "0-zero", "0", "Zero") +
                                            "</ul></nav>");
    h.pdf.toc_max_depth = 4;
    EXPECT_NE(render_pdf_toc(nodes, h).find("Deep"), std::string::npos);
    // An empty tree still yields the nav and an empty list.
    EXPECT_EQ(render_pdf_toc({}, SidecarRenderHints{}),
              head + "Contents</h1><ul class=\"pwz-pdf-toc-list\"></ul></nav>");
    h.pdf.toc_enabled = false;
    // Only toc_enabled = false removes the table entirely.
    EXPECT_EQ(render_pdf_toc(nodes, h), "");
}

TEST(PrintRuntimeScript, MarksReadyAndPrepared) {
    // Only the wrapper and a set of fragments are checked: the ready and prepared states, and the
    // print media and beforeprint hooks.
    const std::string script = render_print_runtime_script();
    EXPECT_TRUE(script.starts_with("<script>\n"));
    EXPECT_TRUE(script.ends_with("\n</script>"));
    for (const char* part : {"'use strict'", "data-pwz-print-runtime", "'ready'", "function preparePrint", "'prepared'",
                             "matchMedia('print')", "'change'", "'beforeprint'"}) {
        EXPECT_NE(script.find(part), std::string::npos) << part;
    }
}

TEST(Polish, PlacementAndMarker) {
    const std::string block(kPrintPolishBlock);
    EXPECT_TRUE(
        block.starts_with("\n<style id=\"pwz-build-pdf-polish\">\n/* Build-pdf polish: target the actual "
                          "PDF TOC classes emitted by the renderer.\n"));
    EXPECT_TRUE(block.ends_with("  z-index: 4;\n}\n</style>\n"));
    // With two heads, the block goes before the last </head>.
    EXPECT_EQ(polish_pdf_ready_html("<head></head><head></head>x"), "<head></head><head>" + block + "</head>x");
    EXPECT_EQ(polish_pdf_ready_html("<p>no head</p>"), "<p>no head</p>" + block);
    // The marker name anywhere in the text, even outside a tag, leaves the page unchanged.
    EXPECT_EQ(polish_pdf_ready_html("<head></head>pwz-build-pdf-polish"), "<head></head>pwz-build-pdf-polish");
    // A second pass finds the block's own id, so polishing is idempotent.
    const std::string twice = polish_pdf_ready_html(polish_pdf_ready_html("<head></head>"));
    EXPECT_EQ(twice, "<head>" + block + "</head>");
}

// The polish over a page in pieces equals the polish over the joined text,
// wherever the piece boundaries fall (through "</head>" or the marker too).
TEST(Polish, PiecesAgreeWithTheJoinedText) {
    // These texts cover a normal page, two heads, no head, marker text outside a tag, and the
    // empty page, which yields no pieces.
    const std::string texts[] = {
        "<html><head><title>t</title></head><body></body></html>",
        "<head></head><head></head>",
        "no head at all",
        "<head></head> pwz-build-pdf-polish ",
        "",
    };
    // A fixed seed makes every split reproducible, so a failure can be rerun as is.
    std::mt19937 random(7);
    for (const std::string& text : texts) {
        for (int round = 0; round < 200; ++round) {
            PageParts page;
            std::size_t at = 0;
            while (at < text.size()) {
                // Pieces of 0 to 4 characters, empty ones included, put boundaries inside
                // "</head>" and inside the marker. A last piece past the end is cut short by
                // substr, and the loop then stops.
                const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 4)(random);
                page.pieces.push_back(std::string_view(text).substr(at, size));
                at += size;
            }
            polish_pdf_ready_parts(page);
            // The pieces are polished in place, and their join must match polishing the whole
            // text.
            ASSERT_EQ(page.join(), polish_pdf_ready_html(text)) << text;
        }
    }
}

// The quirks of the render-hint line reader, one sidecar text each.
TEST(RenderHints, LineReaderQuirks) {
    struct Case {
        const char* name;
        const char* text;
        std::function<void(const SidecarRenderHints&)> check;
    };
    const Case cases[] = {
        {"injections only give the defaults", "injections:\n  - type: paragraph\n    text: x\n",
         [](const SidecarRenderHints& h) {
             // A sidecar with no render section still gives the default base template and header
             // sheet paths, while cover and print sheets stay empty.
             EXPECT_EQ(h.template_base, "SIDECAR/templates/base.html");
             EXPECT_EQ(h.css_header, "SIDECAR/css/header.css");
             EXPECT_EQ(h.css_cover, "");
             EXPECT_EQ(h.css_print, "");
             EXPECT_TRUE(h.metadata.empty());
         }},
        {"a comment after the section header ends the section",
         "render: # options\n  outline:\n    title: T\nrender:\n  cover:\n    title: C\n",
         [](const SidecarRenderHints& h) {
             // "render: # options" is not read as the render header, so the outline title under it
             // is lost, and only the later plain "render:" applies.
             EXPECT_EQ(h.outline_title, "");
             EXPECT_EQ(h.cover_title, "C");
         }},
        {"setting lines are not checked for indentation", "render:\n  outline:\n  max_depth: 3\n",
         [](const SidecarRenderHints& h) { EXPECT_EQ(h.outline_max_depth, 3); }},
        {"components need their enabled line at indentation 6 or more",
         "render:\n  components:\n    paragraph:\n      enabled: false\n    figure:\n     enabled: false\n"
         "    table:\n        enabled: off\n    list:\n      enabled: maybe\n",
         [](const SidecarRenderHints& h) {
             // Paragraph at indentation 6 and table at 8 ("off" counts as false) are kept. Figure
             // at 5 is ignored, and "maybe" is no boolean, so list is absent.
             EXPECT_EQ(h.components, (std::map<std::string, bool>{{"paragraph", false}, {"table", false}}));
         }},
        {"quoted values with trailing comments stay whole",
         "render:\n  pdf:\n    toc:\n      title: \"Contents\" # note\n  outline:\n    title: 'x' #\n"
         "  cover:\n    title: \"Cover\"   \n",
         [](const SidecarRenderHints& h) {
             // Quotes are stripped only when they enclose the whole value after trailing spaces
             // are trimmed. A value with a comment after its quotes keeps both.
             EXPECT_EQ(h.pdf.toc_title, "\"Contents\" # note");
             EXPECT_EQ(h.outline_title, "'x' #");
             EXPECT_EQ(h.cover_title, "Cover");
         }},
        {"an invalid boolean or number resets the setting",
         "render:\n  outline:\n    enabled: true\n    enabled: maybe\n    max_depth: 2\n    max_depth: 256\n"
         "  pdf:\n    toc:\n      max_depth: -1\n      enabled: No\n    options:\n      outline: YES\n"
         "      sticky_header: 1\n",
         [](const SidecarRenderHints& h) {
             // "maybe" after true and 256 after 2 clear their settings, and -1 is rejected too.
             // "No" and "YES" are read regardless of case, but "1" is not a boolean.
             EXPECT_EQ(h.outline_enabled, std::nullopt);
             EXPECT_EQ(h.outline_max_depth, std::nullopt);
             EXPECT_EQ(h.pdf.toc_max_depth, std::nullopt);
             EXPECT_EQ(h.pdf.toc_enabled, false);
             EXPECT_EQ(h.pdf.outline, true);
             EXPECT_EQ(h.pdf.sticky_header, std::nullopt);
         }},
        {"shared fields: the later break line wins",
         "render:\n  pdf:\n    pagination:\n      chapter_break_level: 1\n    breaks:\n"
         "      before_section_level: +002\n",
         [](const SidecarRenderHints& h) { EXPECT_EQ(h.pdf.chapter_break_level, 2); }},
        {"shared fields: assets fill only empty settings",
         "render:\n  assets:\n    logo: a.svg\n    product_image: p.png\n  header:\n    logo: b.svg\n"
         "  assets:\n    header_logo: c.svg\n  cover:\n    product_image: q.png\n",
         [](const SidecarRenderHints& h) {
             // Asset keys fill a setting only if nothing else sets it. header.logo beats both
             // asset logos whatever their order, and cover.product_image replaces p.png though it
             // comes later.
             EXPECT_EQ(h.header_logo, "b.svg");
             EXPECT_EQ(h.cover_product_image, "q.png");
         }},
        {"an empty quoted title counts as not set; a bare key line is a subgroup",
         "render:\n  outline:\n    title: ''\n  templates:\n    base:\n    list: l.html\n",
         [](const SidecarRenderHints& h) {
             // A title of '' counts as unset. "base:" with no value opens a subgroup, so the
             // default base path stays, and "list:" at the same indentation is still read.
             EXPECT_EQ(h.outline_title, "");
             EXPECT_EQ(h.template_base, "SIDECAR/templates/base.html");
             EXPECT_EQ(h.template_list, "l.html");
         }},
        {"metadata: indentation 2 only, non-empty values, lower-case keys",
         "metadata:\n  Author: X\n    deep: no\n  empty:\n  Version: \"1\"\n  version: '2'\n",
         [](const SidecarRenderHints& h) {
             // Keys are lower-cased and the last duplicate wins ('2' over "1"), with quotes
             // stripped. Indentation 4 and empty values are dropped. sidecar_metadata_value
             // matches the key regardless of case.
             EXPECT_EQ(h.metadata, (std::map<std::string, std::string>{{"author", "X"}, {"version", "2"}}));
             EXPECT_EQ(sidecar_metadata_value(h, "AUTHOR"), "X");
         }},
        {"tab indentation counts as none", "render:\n\toutline:\n\t\ttitle: T\n\tpdf:\n\t\tcss:\n\t\t\tprint: p\n",
         [](const SidecarRenderHints& h) {
             // Tabs give zero indentation, so no nested key under a tab is recognised.
             EXPECT_EQ(h.outline_title, "");
             EXPECT_EQ(h.pdf.css_print, "");
         }},
        {"keys are compared with their case", "render:\n  PDF:\n    css:\n      print: p.css\n  Css:\n    print: q\n",
         [](const SidecarRenderHints& h) {
             // Group names must match in case: "PDF" and "Css" are not the pdf and css groups.
             EXPECT_EQ(h.pdf.css_print, "");
             EXPECT_EQ(h.css_print, "");
         }},
        {"print settings of every group",
         "render:\n  pdf:\n    header:\n      enabled: true\n      left: L\n      center: C\n      right: R\n"
         "    footer:\n      enabled: on\n      left: l\n      center: c\n      right: r\n    css:\n"
         "      print: p.css\n  css:\n    print: q.css\n    cover: c.css\n",
         [](const SidecarRenderHints& h) {
             // Every header and footer field is read, and "on" counts as true.
             EXPECT_EQ(h.pdf.header_enabled, true);
             EXPECT_EQ(h.pdf.header_left + h.pdf.header_center + h.pdf.header_right, "LCR");
             EXPECT_EQ(h.pdf.footer_enabled, true);
             EXPECT_EQ(h.pdf.footer_left + h.pdf.footer_center + h.pdf.footer_right, "lcr");
             EXPECT_EQ(h.pdf.css_print, "p.css");
             EXPECT_EQ(h.css_print, "q.css");
             EXPECT_EQ(h.css_cover, "c.css");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case parses its own text into fresh hints.
        c.check(parse_sidecar_render_hints(c.text));
    }
}

// Which parts each profile's page gets.
TEST(PrintPage, SwitchesPerProfile) {
    Document d;
    d.title = "T";
    d.metadata = {{"Author", "A"}};
    d.children.emplace_back(section("1", "One", 1));
    MemoryResolver r;
    // Renders the same document with the built-in templates and an empty resolver, under the given
    // hints and profile.
    auto page = [&](const SidecarRenderHints& h, RenderProfile profile) {
        return render_html_from_templates(d, Templates::builtin(), h, r, profile);
    };
    SidecarRenderHints h = default_path_hints();
    h.outline_enabled = true;
    h.header_enabled = true;
    std::string pdf = page(h, RenderProfile::Pdf);
    // Under the pdf profile, header, shell and intro are dropped even though the hints enable the
    // header and outline. Cover, table of contents and runtime are added, with the cover first.
    EXPECT_EQ(pdf.find("pwz-header"), std::string::npos);
    EXPECT_EQ(pdf.find("pwz-shell"), std::string::npos);
    EXPECT_EQ(pdf.find("pwz-doc-intro"), std::string::npos);
    EXPECT_NE(pdf.find("id=\"cover\""), std::string::npos);
    EXPECT_NE(pdf.find("<h1 class=\"pwz-pdf-toc-title\">Contents</h1>"), std::string::npos);
    EXPECT_NE(pdf.find("data-pwz-print-runtime"), std::string::npos);
    EXPECT_LT(pdf.find("id=\"cover\""), pdf.find("id=\"contents\""));
    std::string screen = page(h, RenderProfile::Screen);
    for (const char* absent : {"id=\"cover\"", "id=\"contents\"", "<script>"}) {
        EXPECT_EQ(screen.find(absent), std::string::npos) << absent;
    }
    // The screen page keeps the intro and gets no cover, table of contents or script.
    EXPECT_NE(screen.find("pwz-doc-intro"), std::string::npos);
    h.pdf.sticky_header = true;
    h.pdf.outline = true;
    h.cover_enabled = false;
    pdf = page(h, RenderProfile::Pdf);
    // pdf.sticky_header and pdf.outline bring the header and shell back into the PDF page.
    // cover_enabled = false drops the cover, but the table of contents stays.
    EXPECT_NE(pdf.find("<header class=\"pwz-header\""), std::string::npos);
    EXPECT_NE(pdf.find("pwz-shell"), std::string::npos);
    EXPECT_EQ(pdf.find("id=\"cover\""), std::string::npos);
    EXPECT_NE(pdf.find("id=\"contents\""), std::string::npos);
    // Components switch the parts off one by one; the table of contents stays.
    h.cover_enabled.reset();
    // Component switches turn these parts off under both profiles. The table of contents is not
    // among them, so it stays.
    h.components = {{"header", false}, {"outline", false}, {"cover", false}, {"document_intro", false}};
    pdf = page(h, RenderProfile::Pdf);
    screen = page(h, RenderProfile::Screen);
    for (const std::string* p : {&pdf, &screen}) {
        EXPECT_EQ(p->find("pwz-header"), std::string::npos);
        EXPECT_EQ(p->find("pwz-shell"), std::string::npos);
        EXPECT_EQ(p->find("id=\"cover\""), std::string::npos);
        EXPECT_EQ(p->find("pwz-doc-intro"), std::string::npos);
    }
    EXPECT_NE(pdf.find("id=\"contents\""), std::string::npos);
}

// The print style slot: the print styles of a base template without
// {CSS_PRINT} go before its </head>; one without </head> gets none.
TEST(PrintPage, PrintStylesInProjectBaseTemplates) {
    MemoryResolver r;
    r.files["p.css"] = "p{}";
    SidecarRenderHints h;
    h.css_print = "p.css";
    Templates t = Templates::builtin();
    t.base = "<head></head>{PROFILE_CLASS}";
    EXPECT_EQ(render_html_from_templates(Document{}, t, h, r, RenderProfile::Pdf),
              "<head>  <style>\np{}\n</style>\n</head>pwz-profile-pdf");
    t.base = "{PROFILE_CLASS}";
    // Without </head> the print styles have nowhere to go and are dropped.
    EXPECT_EQ(render_html_from_templates(Document{}, t, h, r, RenderProfile::Pdf), "pwz-profile-pdf");
}

}  // namespace
}  // namespace vf::docs
