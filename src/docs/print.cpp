/*
 * Builds the parts that only the print page carries: the print style sheet tag with a
 * chapter-break rule and @page margin boxes, a flat table of contents, and a script that marks the
 * root element for printing. Header and footer settings are resolved through resolve_placeholder
 * and then passed to css_content_expr. That function turns {page} and {pages} into CSS page
 * counters and quotes every other run through css_string_escape, so setting text reaches the style
 * element only as escaped strings. The table of contents lists the sections gathered by
 * collect_flat_sections, cut to a depth limit. render_print_styles appends the margin-box CSS to
 * its output, so both read the same hints.
 */
#include "docs/print.hpp"

#include <utility>

#include "docs/blocks.hpp"
#include "docs/inline.hpp"
#include "docs/navigation.hpp"
#include "docs/templates.hpp"
#include "support/utf8.hpp"

namespace vf::docs {

namespace {

using namespace narrative;

// Used unresolved when footer_right is empty; css_content_expr makes it "Page " counter(page) " /
// " counter(pages).
constexpr std::string_view kDefaultFooterRight = "Page {page} / {pages}";

// `value` is pasted in unquoted, so it must already be a full CSS content value: quoted strings,
// counters or none. Top boxes align to their bottom edge and bottom boxes to their top edge,
// keeping the text next to the page body.
void append_margin_box(std::string& out, std::string_view box, const std::string& value, bool top) {
    out += "  @";
    out += box;
    out += " { content: ";
    out += value;
    out += top ? "; font-size: 8.5pt; color: #666; vertical-align: bottom; padding-bottom: 3mm; }\n"
               : "; font-size: 8.5pt; color: #666; vertical-align: top; padding-top: 3mm; }\n";
}

}  // namespace

std::string css_string_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
            case '\r':
                out += ' ';
                break;
            default: {
                // "<" and ">" (so that no text closes the style element) and
                // the control characters other than the line breaks above (a
                // form feed ends a CSS string as a line feed does) go as hex
                // escapes. A hex escape ends at
                // the one space after it, so "\3C " is a plain "<" however the
                // text goes on.
                const auto byte = static_cast<unsigned char>(c);
                // The test uses the unsigned byte, so UTF-8 bytes at 0x80 and above pass through
                // unchanged. A high nibble of zero is left out, so a form feed (0x0C) becomes "\C
                // " and an escape character (0x1B) becomes "\1B ".
                if (byte < 0x20 || byte == 0x7F || c == '<' || c == '>') {
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    out += '\\';
                    if (byte >= 0x10) out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                    out += ' ';
                } else {
                    out += c;
                }
            }
        }
    }
    return out;
}

std::string css_content_expr(std::string_view text) {
    // Only a text that is blank after trimming gives none; any other text keeps its outer spaces
    // inside the quoted parts.
    if (utf8::trim(text).empty()) return "none";
    std::string out;
    auto part = [&out](std::string_view piece) {
        if (!out.empty()) out += ' ';
        out += piece;
    };
    std::string_view rest = text;
    for (;;) {
        // "{page}" never matches inside "{pages}", because the two differ right after "{page".
        // Trace for "Page {page} / {pages}": page=5 and pages=14, so the string "Page " and
        // counter(page) are emitted and 11 characters removed. In the rest " / {pages}", page is
        // npos and pages=3, so " / " and counter(pages) follow, and the empty rest ends the loop.
        const std::size_t page = rest.find("{page}");
        const std::size_t pages = rest.find("{pages}");
        if (page == std::string_view::npos && pages == std::string_view::npos) {
            if (!rest.empty()) part("\"" + css_string_escape(rest) + "\"");
            break;
        }
        // The earlier placeholder wins when both are found, and the only one found wins otherwise.
        const bool is_page = pages == std::string_view::npos || (page != std::string_view::npos && page < pages);
        const std::size_t at = is_page ? page : pages;
        if (at > 0) part("\"" + css_string_escape(rest.substr(0, at)) + "\"");
        part(is_page ? "counter(page)" : "counter(pages)");
        // Skips the text before the placeholder and the placeholder itself; 6 and 7 are the
        // lengths of "{page}" and "{pages}".
        rest.remove_prefix(at + (is_page ? 6 : 7));
    }
    return out;
}

std::string render_pdf_margin_boxes_css(const Document& document, const SidecarRenderHints& hints) {
    const PdfRenderHints& pdf = hints.pdf;
    const bool header = pdf.header_enabled.value_or(false);
    const bool footer = pdf.footer_enabled.value_or(false);
    // An unset flag counts as off, so the boxes appear only when a flag is explicitly true.
    if (!header && !footer) return {};
    // An empty setting falls back to `fallback` before resolution.
    auto resolved = [&](const std::string& value, std::string_view fallback) {
        return resolve_placeholder(value.empty() ? fallback : std::string_view(value), document, hints);
    };
    // Slots 0 to 2 are the top boxes and 3 to 5 the bottom boxes, in kBoxes order. A side that is
    // switched off keeps empty texts, which become none, so all six boxes are always written.
    std::string texts[6];
    if (header) {
        texts[0] = resolved(pdf.header_left, "{metadata.author}");
        texts[1] = resolved(pdf.header_center, "{metadata.title}");
        texts[2] = resolved(pdf.header_right, "{metadata.version}");
    }
    if (footer) {
        texts[3] = resolved(pdf.footer_left, "");
        texts[4] = resolved(pdf.footer_center, "");
        // A set footer_right is resolved with no fallback.
        texts[5] = pdf.footer_right.empty() ? std::string(kDefaultFooterRight) : resolved(pdf.footer_right, "");
    }
    std::string out =
        "\n<style>\n"
        "/* Stage-D: Chrome/Chromium @page margin-box header/footer.\n"
        "   The cover page suppresses all margin boxes. */\n"
        "@page {\n";
    static constexpr std::string_view kBoxes[6] = {"top-left",    "top-center",    "top-right",
                                                   "bottom-left", "bottom-center", "bottom-right"};
    for (std::size_t i = 0; i < 6; ++i) append_margin_box(out, kBoxes[i], css_content_expr(texts[i]), i < 3);
    out +=
        "}\n"
        "@page :first {\n"
        "  @top-left { content: none; }\n"
        "  @top-center { content: none; }\n"
        "  @top-right { content: none; }\n"
        "  @bottom-left { content: none; }\n"
        "  @bottom-center { content: none; }\n"
        "  @bottom-right { content: none; }\n"
        "}\n"
        "</style>";
    return out;
}

std::string render_print_styles(const Document& document, const SidecarRenderHints& hints,
                                const AssetResolver& resolver) {
    // pdf.css_print takes precedence over hints.css_print. With neither set, the chapter-break
    // rule and the margin boxes are dropped as well, even when header or footer is enabled.
    const std::string& path = hints.pdf.css_print.empty() ? hints.css_print : hints.pdf.css_print;
    if (path.empty()) return {};
    std::string out = css_tag(resolver, path);
    // Example: a level of 2 emits a page break before each `.pwz-section.lvl-2`.
    if (hints.pdf.chapter_break_level) {
        out += "\n<style>\n@media print { .pwz-section.lvl-";
        out += std::to_string(static_cast<unsigned>(*hints.pdf.chapter_break_level));
        out += " { break-before: page; page-break-before: always; } }\n</style>";
    }
    out += render_pdf_margin_boxes_css(document, hints);
    return out;
}

void collect_flat_sections(const std::vector<Node>& nodes, std::vector<FlatSectionItem>& list) {
    // Depth first with an explicit stack of (node list, next position).
    std::vector<std::pair<const std::vector<Node>*, std::size_t>> stack{{&nodes, 0}};
    while (!stack.empty()) {
        // `position` is advanced before a child list is pushed, so when the child list is used up
        // the parent resumes after that section. Only the children of sections are searched; other
        // nodes are skipped together with anything they contain.
        auto& [current, position] = stack.back();
        if (position == current->size()) {
            stack.pop_back();
            continue;
        }
        const Node& node = (*current)[position++];
        const auto* s = node.get_if<SectionNode>();
        if (s == nullptr) continue;
        // A level of 0 is stored as 1, so the depth limit in render_pdf_toc treats it as top
        // level.
        list.push_back(FlatSectionItem{s->number, s->title, section_anchor(*s), s->level == 0 ? 1u : s->level});
        if (!s->children.empty()) stack.emplace_back(&s->children, 0);
    }
}

std::string render_pdf_toc(const std::vector<Node>& nodes, const SidecarRenderHints& hints) {
    const PdfRenderHints& pdf = hints.pdf;
    // Compares against the optional's value, so an unset toc_enabled keeps the contents on.
    if (pdf.toc_enabled == false) return {};
    std::vector<FlatSectionItem> list;
    collect_flat_sections(nodes, list);
    // Unset gives 3 and 0 gives 1; otherwise the given depth is used. With max_depth 2, only
    // levels 1 and 2 are listed.
    const unsigned limit = pdf.toc_max_depth ? (*pdf.toc_max_depth == 0 ? 1u : *pdf.toc_max_depth) : 3u;
    std::string out =
        "<nav class=\"pwz-pdf-toc pwz-print-page-break-after\" id=\"contents\" data-pwz-block=\"toc\">"
        "<h1 class=\"pwz-pdf-toc-title\">";
    append_escaped(out, pdf.toc_title.empty() ? std::string_view("Contents") : std::string_view(pdf.toc_title));
    out += "</h1><ul class=\"pwz-pdf-toc-list\">";
    for (const FlatSectionItem& item : list) {
        if (item.level > limit) continue;
        const std::string level = std::to_string(item.level);
        // Escaped once and used both in data-pwz-anchor and in the href fragment.
        const std::string anchor = escape_html(item.anchor);
        out += "<li class=\"pwz-pdf-toc-item lvl-";
        out += level;
        out += "\" data-pwz-level=\"";
        out += level;
        out += "\" data-pwz-anchor=\"";
        out += anchor;
        out += "\"><a class=\"pwz-pdf-toc-link\" href=\"#";
        out += anchor;
        out += "\"><span class=\"pwz-pdf-toc-secnum\">";
        append_escaped(out, item.number);
        out += "</span> <span class=\"pwz-pdf-toc-text\">";
        append_escaped(out, item.title);
        out += "</span></a></li>";
    }
    out += "</ul></nav>";
    return out;
}

std::string render_print_runtime_script() {
    // Sets "ready" when the script runs and "prepared" on beforeprint or when the print media
    // query starts matching; if both fire, the same value is just set again.
    return "<script>\n"
           "(function () {\n"
           "  'use strict';\n"
           "  var root = document.documentElement;\n"
           "  root.setAttribute('data-pwz-print-runtime', 'ready');\n"
           "  function preparePrint() {\n"
           "    root.setAttribute('data-pwz-print-runtime', 'prepared');\n"
           "  }\n"
           "  if (window.matchMedia) {\n"
           "    var query = window.matchMedia('print');\n"
           "    if (query && typeof query.addEventListener === 'function') {\n"
           "      query.addEventListener('change', function (event) {\n"
           "        if (event.matches) preparePrint();\n"
           "      });\n"
           "    }\n"
           "  }\n"
           "  window.addEventListener('beforeprint', preparePrint);\n"
           "})();\n"
           "</script>";
}

}  // namespace vf::docs
