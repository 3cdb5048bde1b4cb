#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "docs/assets.hpp"
#include "docs/render_hints.hpp"
#include "narrative_ast/document.hpp"

namespace vf::docs {

// The parts that only the print profile's page carries. Page assembly calls
// them at their places.

// The text of {CSS_PRINT} in the print profile: the print style sheet, the
// chapter-break rule and the page margin boxes. Empty when no print style
// sheet path is set at all.
std::string render_print_styles(const narrative::Document& document, const SidecarRenderHints& hints,
                                const AssetResolver& resolver);

// The @page margin boxes (running header and footer, none on the first page),
// or the empty text when neither header nor footer is switched on.
std::string render_pdf_margin_boxes_css(const narrative::Document& document, const SidecarRenderHints& hints);

// A CSS `content` value: quoted string parts with {page} and {pages} as page
// counters; `none` for a blank text.
std::string css_content_expr(std::string_view text);

// A text made safe inside a double-quoted CSS string: backslash and double
// quote escaped, line breaks as spaces, and < and > as CSS hex escapes so that
// no text can close the surrounding style element.
std::string css_string_escape(std::string_view text);

// One entry of the print table of contents.
struct FlatSectionItem {
    std::string number;
    std::string title;
    std::string anchor;
    unsigned level = 1;
};

// Every section of `nodes`, depth first (a section, then the sections among
// its children), appended to `list`.
void collect_flat_sections(const std::vector<narrative::Node>& nodes, std::vector<FlatSectionItem>& list);

// The print table of contents placed after the cover, or the empty text when
// it is switched off.
std::string render_pdf_toc(const std::vector<narrative::Node>& nodes, const SidecarRenderHints& hints);

// The script element of {SCRIPTS} in the print profile: marks the root element
// "ready" on load and "prepared" when printing starts.
std::string render_print_runtime_script();

}  // namespace vf::docs
