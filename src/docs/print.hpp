#pragma once

#include <string>
#include <vector>

#include "docs/assets.hpp"
#include "docs/render_hints.hpp"
#include "narrative_ast/document.hpp"

namespace vf::docs {

// The parts that only the print profile's page carries. Page assembly calls
// them at their places; their print layout (style sheet, chapter breaks,
// margin boxes, table of contents, runtime script) is laid out here.

// The text of {CSS_PRINT} in the print profile.
std::string render_print_styles(const narrative::Document& document, const SidecarRenderHints& hints,
                                const AssetResolver& resolver);

// The print table of contents placed after the cover.
std::string render_pdf_toc(const std::vector<narrative::Node>& nodes, const SidecarRenderHints& hints);

// The script element of {SCRIPTS} in the print profile.
std::string render_print_runtime_script();

}  // namespace vf::docs
