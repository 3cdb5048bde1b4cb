/*
 * Holds the eleven built-in page templates, loads each one through the resolver with a built-in
 * fallback, and fills templates by single-pass placeholder replacement. load_with_resolver tries,
 * for each template, the path from the render hints, then the fixed SIDECAR/templates path or
 * paths, then the built-in text. tpl and append_tpl hand the template text to scan_template, which
 * copies plain runs and replacement values into one output string. css_tag wraps a readable style
 * sheet in a style element, and no call keeps state for the next.
 */
#include "docs/templates.hpp"

#include "docs/render_hints.hpp"

namespace vf::docs {

namespace builtin {

// The page frame: the CSS placeholders fill the head, and the cover, header, body and scripts fill
// the body, each on its own indented line.
const std::string_view kBase =
    "<!doctype html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "  <meta charset=\"utf-8\"/>\n"
    "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
    "  <title>{TITLE}</title>\n"
    "  {CSS_RESET}\n"
    "  {CSS_VARIABLES}\n"
    "  {CSS_LAYOUT}\n"
    "  {CSS_BLOCKS}\n"
    "  {CSS_HEADER}\n"
    "  {CSS_COVER}\n"
    "  {CSS_PRINT}\n"
    "</head>\n"
    "<body>\n"
    "  {COVER}\n"
    "  {HEADER}\n"
    "  {BODY}\n"
    "  {SCRIPTS}\n"
    "</body>\n"
    "</html>\n";

// tpl does no escaping, so the values given for {OUTLINE} and {CONTENT} are inserted as markup
// exactly as passed.
const std::string_view kLayout =
    "<div class=\"pwz-shell\">\n"
    "  <div class=\"pwz-layout\">\n"
    "    <aside class=\"pwz-outline\">\n"
    "      <div class=\"pwz-outline-title\">{OUTLINE_TITLE}</div>\n"
    "      <nav class=\"pwz-outline-nav\">\n"
    "        {OUTLINE}\n"
    "      </nav>\n"
    "    </aside>\n"
    "\n"
    "    <main class=\"pwz-content\">\n"
    "      {CONTENT}\n"
    "    </main>\n"
    "  </div>\n"
    "</div>";

const std::string_view kHeader =
    "<header class=\"pwz-header\" id=\"header\">\n"
    "  <div class=\"pwz-header-inner\">\n"
    "    <img class=\"pwz-header-logo\" src=\"{HEADER_SVG_SRC}\" alt=\"\"/>\n"
    "    <div class=\"pwz-header-text\">\n"
    "      <div class=\"pwz-header-left\">{HEADER_LEFT}</div>\n"
    "      <div class=\"pwz-header-center\">{HEADER_CENTER}</div>\n"
    "      <div class=\"pwz-header-right\">{HEADER_RIGHT}</div>\n"
    "    </div>\n"
    "  </div>\n"
    "</header>";

const std::string_view kCover =
    "<section class=\"pwz-cover pwz-print-cover pwz-print-page-break-after\" id=\"cover\" data-pwz-block=\"cover\">\n"
    "  <img class=\"pwz-cover-product\" src=\"{COVER_PRODUCT_SRC}\" alt=\"VellumForge\"/>\n"
    "\n"
    "  <div class=\"cover-title\">{TITLE}</div>\n"
    "  <div class=\"cover-subtitle\">{SUBTITLE}</div>\n"
    "  <dl class=\"cover-metadata\">\n"
    "    <div><dt>Author</dt><dd>{AUTHOR}</dd></div>\n"
    "    <div><dt>Version</dt><dd>{VERSION}</dd></div>\n"
    "    <div><dt>Language</dt><dd>{LANGUAGE}</dd></div>\n"
    "    <div><dt>Status</dt><dd>{STATUS}</dd></div>\n"
    "  </dl>\n"
    "</section>";

// {LEVEL} and {ANCHOR} occur several times and every occurrence is replaced. {HLEVEL} is a
// separate placeholder, so the heading tag number is set independently of the section level.
const std::string_view kSection =
    "<section class=\"pwz-section lvl-{LEVEL} pwz-print-block pwz-print-section pwz-print-section-lvl-{LEVEL}\" "
    "id=\"{ANCHOR}\" data-pwz-block=\"section\" data-pwz-level=\"{LEVEL}\" data-pwz-anchor=\"{ANCHOR}\" "
    "data-pwz-secnum=\"{SECNUM}\">\n"
    "  <h{HLEVEL} class=\"pwz-section-title\">\n"
    "    <span class=\"pwz-secnum\">{SECNUM}</span>\n"
    "    <span class=\"pwz-title\">{TITLE}</span>\n"
    "  </h{HLEVEL}>\n"
    "  <div class=\"pwz-section-body\">\n"
    "    {CONTENT}\n"
    "  </div>\n"
    "</section>";

const std::string_view kParagraph = "<p class=\"pwz-paragraph\">{TEXT}</p>";

// {TAG} appears in both the opening and the closing tag, so one value names both.
const std::string_view kList =
    "<{TAG} class=\"pwz-list {LIST_CLASS}\">\n"
    "{ITEMS}\n"
    "</{TAG}>";

// {WIDTH_ATTR} follows the alt attribute with no space in between, so a non-empty value has to
// start with its own space.
const std::string_view kFigure =
    "<figure class=\"pwz-figure\">\n"
    "  <img class=\"pwz-figure-img\" src=\"{SRC}\" alt=\"{ALT}\"{WIDTH_ATTR}/>\n"
    "  {CAPTION}\n"
    "</figure>";

const std::string_view kCodeBlock =
    "<div class=\"pwz-codeblock\">\n"
    "  {CAPTION}\n"
    "  <pre class=\"pwz-pre\"><code class=\"pwz-code language-{LANGUAGE}\">{CONTENT}</code></pre>\n"
    "</div>";

const std::string_view kAdmonition =
    "<aside class=\"pwz-admonition pwz-admonition-{LEVEL}\">\n"
    "  <div class=\"pwz-admonition-title\">{TITLE}</div>\n"
    "  <div class=\"pwz-admonition-body\">{CONTENT}</div>\n"
    "</aside>";

const std::string_view kTable =
    "<div class=\"pwz-table\">\n"
    "  {CAPTION}\n"
    "  <div class=\"pwz-table-scroll\">\n"
    "    {TABLE}\n"
    "  </div>\n"
    "</div>";

}  // namespace builtin

namespace {

// Returns the first text the resolver yields: the hint path, then each fixed path in order, then a
// copy of the built-in text. A read that yields an empty string still counts as found, so an
// existing empty file gives an empty template.
std::string read_template(const AssetResolver& resolver, const std::string& hint_path,
                          std::initializer_list<const char*> fixed_paths, std::string_view builtin_text) {
    if (auto text = resolver.read_text(hint_path)) return std::move(text).value();
    for (const char* path : fixed_paths) {
        if (auto text = resolver.read_text(path)) return std::move(text).value();
    }
    return std::string(builtin_text);
}

}  // namespace

// Copies each built-in view into an owned string; the aggregate initialiser depends on the member
// order of Templates.
Templates Templates::builtin() {
    using namespace builtin;
    return Templates{std::string(kBase),      std::string(kLayout),     std::string(kHeader), std::string(kCover),
                     std::string(kSection),   std::string(kParagraph),  std::string(kList),   std::string(kFigure),
                     std::string(kCodeBlock), std::string(kAdmonition), std::string(kTable)};
}

Templates Templates::load_with_resolver(const AssetResolver& resolver, const SidecarRenderHints& hints) {
    using namespace builtin;
    const AssetResolver& r = resolver;
    Templates t;
    t.base = read_template(r, hints.template_base, {"SIDECAR/templates/base.html"}, kBase);
    t.layout = read_template(r, hints.template_layout, {"SIDECAR/templates/layout.html"}, kLayout);
    t.header = read_template(r, hints.template_header, {"SIDECAR/templates/header.html"}, kHeader);
    t.cover = read_template(r, hints.template_cover, {"SIDECAR/templates/cover.html"}, kCover);
    t.section = read_template(r, hints.template_section, {"SIDECAR/templates/section.html"}, kSection);
    t.paragraph = read_template(r, hints.template_paragraph, {"SIDECAR/templates/paragraph.html"}, kParagraph);
    t.list = read_template(r, hints.template_list, {"SIDECAR/templates/list.html"}, kList);
    t.figure = read_template(r, hints.template_figure, {"SIDECAR/templates/figure.html"}, kFigure);
    // Only code_block has two fixed paths; the underscore spelling is tried before the hyphen
    // spelling.
    t.code_block =
        read_template(r, hints.template_code_block,
                      {"SIDECAR/templates/code_block.html", "SIDECAR/templates/code-block.html"}, kCodeBlock);
    t.admonition = read_template(r, hints.template_admonition, {"SIDECAR/templates/admonition.html"}, kAdmonition);
    t.table = read_template(r, hints.template_table, {"SIDECAR/templates/table.html"}, kTable);
    return t;
}

// Appends in place, so several filled templates can share one buffer without intermediate strings.
// Placeholder-like text that matches no pair is copied through as plain text.
void append_tpl(std::string& out, std::string_view text, std::span<const Replacement> pairs) {
    scan_template(
        text, pairs, [&out](std::string_view plain) { out.append(plain); },
        [&out](const Replacement& pair) { out.append(pair.second); });
}

// The reservation is an estimate of the template length plus one copy of each value. A placeholder
// used more than once makes the string grow past it, while the removed placeholder text leaves
// spare room.
std::string tpl(std::string_view text, std::span<const Replacement> pairs) {
    std::string out;
    std::size_t extra = 0;
    for (const Replacement& pair : pairs) extra += pair.second.size();
    out.reserve(text.size() + extra);
    append_tpl(out, text, pairs);
    return out;
}

// An unreadable path gives an empty string rather than an empty style element; a readable empty
// file still gets the wrapper.
std::string css_tag(const AssetResolver& resolver, const std::string& path) {
    auto text = resolver.read_text(path);
    if (!text) return {};
    std::string out = "<style>\n";
    out += *text;
    out += "\n</style>";
    return out;
}

}  // namespace vf::docs
