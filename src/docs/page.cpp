/*
 * Assembles a whole HTML page from a narrative document as a list of string views rather than one
 * string, so that a large page can be streamed to a sink. render_page_parts renders the
 * introduction or cover, the blocks, the optional outline layout, the header, style links and
 * print extras, keeps each rendered string alive in PageParts::owned, and splices them into the
 * base template through fill_pieces. The render_html* entry points differ in where hints and
 * templates come from (sidecar file, defaults or built-ins) and in which resolver they pass; all
 * but render_html_profile_parts join the pieces into one string.
 */
#include "docs/page.hpp"

#include <utility>

#include "docs/blocks.hpp"
#include "docs/inline.hpp"
#include "docs/navigation.hpp"
#include "docs/print.hpp"
#include "support/utf8.hpp"

namespace vf::docs {

namespace {

using namespace narrative;

// An unset flag counts as on for not_false and as off for is_true, so switches read with not_false
// default to shown, while those read with is_true (the print header and outline) must be set
// explicitly.
bool not_false(const std::optional<bool>& flag) { return !flag || *flag; }
bool is_true(const std::optional<bool>& flag) { return flag && *flag; }

// Exact-key lookup in the map chosen by document_metadata_map, unlike doc_metadata_value, which
// tries case variants; header keys therefore match only as spelled, e.g. "HeaderLeft".
std::optional<std::string> metadata(const Document& document, const char* key) {
    const TextMap& map = document_metadata_map(document);
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// Returns an empty string when all four slots are empty, so the page then has no header markup at
// all.
std::string render_header(const Document& document, const Templates& templates, const SidecarRenderHints& hints,
                          const AssetResolver& resolver) {
    // A non-empty hint wins and has its placeholders resolved; otherwise the first metadata key
    // present is used as it stands, without placeholder resolution. Escaping happens later for
    // both.
    auto setting = [&](const std::string& value, std::initializer_list<const char*> keys) -> std::string {
        if (!value.empty()) return resolve_placeholder(value, document, hints);
        for (const char* key : keys) {
            if (auto v = metadata(document, key)) return *v;
        }
        return {};
    };
    const std::string left = setting(hints.header_left, {"HeaderLeft"});
    std::string center = setting(hints.header_center, {"HeaderCenter"});
    // Center falls back further than the other slots: with no hint and no HeaderCenter key it
    // takes the cover title when a cover with a non-empty title exists, else the document title.
    if (hints.header_center.empty() && !metadata(document, "HeaderCenter")) {
        center = document.cover && !document.cover->title.empty() ? document.cover->title : document.title;
    }
    // Right tries HeaderRight, then Version: metadata holding only Version 2.1 gives a right slot
    // of 2.1.
    const std::string right = setting(hints.header_right, {"HeaderRight", "Version"});
    std::string logo = hints.header_logo;
    if (logo.empty()) logo = metadata(document, "HeaderSvgSrc").value_or(std::string());
    if (left.empty() && center.empty() && right.empty() && logo.empty()) return {};
    const std::string logo_src = escape_html(maybe_embed_src(logo, resolver));
    const std::string l = escape_html(left);
    const std::string c = escape_html(center);
    const std::string r = escape_html(right);
    return tpl(templates.header,
               {{"{HEADER_SVG_SRC}", logo_src}, {"{HEADER_LEFT}", l}, {"{HEADER_CENTER}", c}, {"{HEADER_RIGHT}", r}});
}

// Title and subtitle default to the {metadata.title} and {metadata.subtitle} placeholders, so a
// hint can replace them with any text, itself resolved; the other fields come straight from
// metadata by lower-case key.
std::string render_cover(const Document& document, const Templates& templates, const SidecarRenderHints& hints,
                         const AssetResolver& resolver) {
    const std::string title = escape_html(
        resolve_placeholder(hints.cover_title.empty() ? "{metadata.title}" : hints.cover_title, document, hints));
    const std::string subtitle = escape_html(resolve_placeholder(
        hints.cover_subtitle.empty() ? "{metadata.subtitle}" : hints.cover_subtitle, document, hints));
    auto meta = [&document](const char* key) {
        return escape_html(doc_metadata_value(document, key).value_or(std::string()));
    };
    const std::string author = meta("author");
    const std::string version = meta("version");
    const std::string language = meta("language");
    const std::string status = meta("status");
    const std::string product = escape_html(maybe_embed_src(
        hints.cover_product_image.empty() ? std::string("SIDECAR/assets/imgs/product.jpg") : hints.cover_product_image,
        resolver));
    return tpl(templates.cover, {{"{TITLE}", title},
                                 {"{SUBTITLE}", subtitle},
                                 {"{AUTHOR}", author},
                                 {"{VERSION}", version},
                                 {"{LANGUAGE}", language},
                                 {"{STATUS}", status},
                                 {"{COVER_PRODUCT_SRC}", product}});
}

}  // namespace

std::optional<RenderProfile> parse_render_profile(std::string_view text) {
    const std::string word = utf8::ascii_lower(utf8::trim(text));
    if (word == "html" || word == "screen" || word == "web") return RenderProfile::Screen;
    if (word == "pdf" || word == "print") return RenderProfile::Pdf;
    return std::nullopt;
}

namespace {

using PieceList = std::vector<std::string_view>;

// tpl over pieces: one pass over the template text, each placeholder replaced
// by the pieces of its value, which are never scanned.
void fill_pieces(std::string_view text, const std::vector<std::pair<std::string_view, PieceList>>& pairs,
                 PieceList& out) {
    // Plain runs become views into `text` itself, so the template text must outlive the output
    // pieces.
    scan_template(
        text, pairs, [&out](std::string_view plain) { out.push_back(plain); },
        [&out](const std::pair<std::string_view, PieceList>& pair) {
            out.insert(out.end(), pair.second.begin(), pair.second.end());
        });
}

}  // namespace

std::string PageParts::join() const {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (const std::string_view piece : pieces) out.append(piece);
    return out;
}

// Stops at the first failing sink call and returns its status; earlier text has already been
// delivered. An empty page makes no sink call and succeeds.
Status PageParts::write(const TextSink& sink) const {
    // Small pieces are gathered so that the sink sees blocks of about 1 MiB.
    std::string buffer;
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    for (const std::string_view piece : pieces) {
        // A piece of at least one block goes to the sink directly, after the gathered buffer is
        // flushed so that order is kept: pieces of 10 bytes and 2 MiB give two calls, 10 bytes
        // then 2 MiB.
        if (piece.size() >= kBlock) {
            if (!buffer.empty()) {
                if (auto s = sink(buffer); !s) return s;
                buffer.clear();
            }
            if (auto s = sink(piece); !s) return s;
            continue;
        }
        buffer.append(piece);
        if (buffer.size() >= kBlock) {
            if (auto s = sink(buffer); !s) return s;
            buffer.clear();
        }
    }
    if (!buffer.empty()) return sink(buffer);
    return {};
}

PageParts render_page_parts(const Document& document, const Templates& templates, const SidecarRenderHints& hints,
                            const AssetResolver& resolver, RenderProfile profile) {
    PageParts page;
    // Stores a string in page.owned and returns a view of it; std::deque::emplace_back leaves
    // existing elements in place, so earlier views stay valid as more strings are added.
    auto own = [&page](std::string text) -> std::string_view { return page.owned.emplace_back(std::move(text)); };
    const bool pdf = profile == RenderProfile::Pdf;
    // Which components the profile and the hints switch on.
    const bool header_on = not_false(hints.header_enabled) && is_component_enabled(hints, "header") &&
                           (!pdf || is_true(hints.pdf.sticky_header));
    const bool outline_on = not_false(hints.outline_enabled) && is_component_enabled(hints, "outline") &&
                            (!pdf || is_true(hints.pdf.outline));
    const bool intro_on = !pdf && not_false(hints.cover_enabled) && is_component_enabled(hints, "document_intro");
    const bool cover_on = pdf && not_false(hints.cover_enabled) && is_component_enabled(hints, "cover");

    // The document introduction, then the blocks.
    PieceList body;
    if (intro_on) body.push_back(own(render_document_intro(document)));
    const BlockContext context{templates, hints, resolver};
    // The blocks go into chunks of about 1 MiB, each reserved once.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string chunk;
    for (const Node& node : document.children) {
        // A fresh chunk reserves 1.25 MiB (1,310,720 bytes), a quarter above the threshold; after
        // a full chunk is handed over, std::exchange leaves an empty string and the next node
        // reserves again. The threshold is checked only between nodes, so one node may overshoot
        // it by any amount.
        if (chunk.capacity() < kChunk) chunk.reserve(kChunk + kChunk / 4);
        append_node(chunk, node, context);
        if (chunk.size() >= kChunk) body.push_back(own(std::exchange(chunk, std::string())));
    }
    if (!chunk.empty()) body.push_back(own(std::move(chunk)));

    // The outline wraps the content in the layout template.
    if (outline_on) {
        const std::string_view outline = own(render_outline(document.children, hints.outline_max_depth));
        const std::string_view title = own(hints.outline_title.empty() ? std::string("Outline") : hints.outline_title);
        PieceList laid_out;
        // The body pieces fill {CONTENT} and the layout's {BODY} is emptied; the result replaces
        // body, so the base template's {BODY} later receives the laid-out page.
        fill_pieces(templates.layout,
                    {{"{OUTLINE_TITLE}", {title}}, {"{OUTLINE}", {outline}}, {"{CONTENT}", body}, {"{BODY}", {}}},
                    laid_out);
        body = std::move(laid_out);
    }

    // The sticky header.
    const std::string_view header =
        own(header_on ? render_header(document, templates, hints, resolver) : std::string());

    // Style sheet links, and the print styles for the print profile.
    const std::string_view css_reset = own(css_tag(resolver, hints.css_reset));
    const std::string_view css_variables = own(css_tag(resolver, hints.css_variables));
    const std::string_view css_layout = own(css_tag(resolver, hints.css_layout));
    const std::string_view css_blocks = own(css_tag(resolver, hints.css_blocks));
    const std::string_view css_header = own(css_tag(resolver, hints.css_header));
    // Unlike the other sheets, the cover link is omitted entirely when its hint path is empty.
    const std::string_view css_cover =
        own(hints.css_cover.empty() ? std::string() : css_tag(resolver, hints.css_cover));
    const std::string_view css_print = own(pdf ? render_print_styles(document, hints, resolver) : std::string());

    // A base template without {CSS_PRINT} gets it before its </head>.
    std::string base = templates.base;
    // The placeholder goes in front of every "</head>", and 7 is that tag's length, so copying
    // resumes after it: "<head>x</head>" becomes "<head>x  {CSS_PRINT}", a newline, then
    // "</head>". A template without "</head>" is copied unchanged.
    if (base.find("{CSS_PRINT}") == std::string::npos) {
        std::string prepared;
        std::size_t from = 0;
        for (std::size_t at = base.find("</head>"); at != std::string::npos; at = base.find("</head>", from)) {
            prepared.append(base, from, at - from);
            prepared += "  {CSS_PRINT}\n</head>";
            from = at + 7;
        }
        prepared.append(base, from);
        base = std::move(prepared);
    }
    const std::string_view base_text = own(std::move(base));

    // Cover, table of contents and the print runtime script (print profile).
    std::string cover = cover_on ? render_cover(document, templates, hints, resolver) : std::string();
    // The PDF table of contents is added for print even when the cover itself is switched off.
    if (pdf) cover += render_pdf_toc(document.children, hints);
    const std::string_view cover_text = own(std::move(cover));
    const std::string_view scripts = own(pdf ? render_print_runtime_script() : std::string());

    // Fill the base template.
    const std::string_view title = own(escape_html(document.title));
    // Slots mapped to `none` are removed from the page: the PDF header and footer and the
    // per-block CSS slots receive no text.
    const PieceList none;
    fill_pieces(base_text,
                {{"{TITLE}", {title}},
                 {"{HEADER}", {header}},
                 {"{BODY}", body},
                 {"{PDF_HEADER}", none},
                 {"{PDF_FOOTER}", none},
                 {"{COVER}", {cover_text}},
                 {"{CSS_RESET}", {css_reset}},
                 {"{CSS_VARIABLES}", {css_variables}},
                 {"{CSS_LAYOUT}", {css_layout}},
                 {"{CSS_BLOCKS}", {css_blocks}},
                 {"{CSS_HEADER}", {css_header}},
                 {"{CSS_COVER}", {css_cover}},
                 {"{CSS_PRINT}", {css_print}},
                 {"{PROFILE_CLASS}", {pdf ? "pwz-profile-pdf" : "pwz-profile-screen"}},
                 {"{CSS}", none},
                 {"{HEADER_SVG_CSS}", none},
                 {"{LAYOUT_CSS}", none},
                 {"{COVER_CSS}", none},
                 {"{SECTION_CSS}", none},
                 {"{PARAGRAPH_CSS}", none},
                 {"{LIST_CSS}", none},
                 {"{FIGURE_CSS}", none},
                 {"{CODE_BLOCK_CSS}", none},
                 {"{ADMONITION_CSS}", none},
                 {"{TABLE_CSS}", none},
                 {"{SCRIPTS}", {scripts}}},
                page.pieces);
    return page;
}

std::string render_html_from_templates(const Document& document, const Templates& templates,
                                       const SidecarRenderHints& hints, const AssetResolver& resolver,
                                       RenderProfile profile) {
    return render_page_parts(document, templates, hints, resolver, profile).join();
}

namespace {

// Hints come from SIDECAR/sidecar.yaml when the resolver can read it; otherwise the default path
// hints are used, with SIDECAR/css/print.css as the print sheet.
SidecarRenderHints page_hints(const AssetResolver& resolver) {
    if (auto text = resolver.read_text("SIDECAR/sidecar.yaml")) return parse_sidecar_render_hints(*text);
    SidecarRenderHints hints = default_path_hints();
    hints.css_print = "SIDECAR/css/print.css";
    return hints;
}

}  // namespace

// Templates are handed back through the out-parameter because the returned pieces point into their
// texts; the caller keeps it alive while using the page.
PageParts render_html_profile_parts(const Document& document, RenderProfile profile, Templates& templates) {
    const FsAssetResolver resolver;
    const SidecarRenderHints hints = page_hints(resolver);
    templates = Templates::load_with_resolver(resolver, hints);
    return render_page_parts(document, templates, hints, resolver, profile);
}

std::string render_html_with_resolver_profile(const Document& document, const AssetResolver& resolver,
                                              RenderProfile profile) {
    const SidecarRenderHints hints = page_hints(resolver);
    const Templates templates = Templates::load_with_resolver(resolver, hints);
    return render_html_from_templates(document, templates, hints, resolver, profile);
}

std::string render_html_profile(const Document& document, RenderProfile profile) {
    return render_html_with_resolver_profile(document, FsAssetResolver(), profile);
}

std::string render_html(const Document& document) { return render_html_profile(document, RenderProfile::Screen); }

std::string render_html_embedded_profile(const Document& document, const std::filesystem::path& root,
                                         RenderProfile profile) {
    return render_html_with_resolver_profile(document, RootedAssetResolver(root), profile);
}

std::string render_html_embedded(const Document& document, const std::filesystem::path& root) {
    return render_html_embedded_profile(document, root, RenderProfile::Screen);
}

// Built-in templates and default-constructed hints; SIDECAR/sidecar.yaml is never read here.
std::string render_html_fallback_embedded(const Document& document, const AssetResolver& resolver) {
    return render_html_from_templates(document, Templates::builtin(), SidecarRenderHints{}, resolver,
                                      RenderProfile::Screen);
}

std::string render_html_fallback(const Document& document) {
    return render_html_fallback_embedded(document, FsAssetResolver());
}

}  // namespace vf::docs
