#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "docs/assets.hpp"
#include "docs/render_hints.hpp"
#include "docs/templates.hpp"
#include "narrative_ast/document.hpp"
#include "support/error.hpp"
#include "support/json_pieces.hpp"

namespace vf::docs {

enum class RenderProfile { Screen, Pdf };

// Trims Unicode white space, lower-cases ASCII letters: html, screen, web give
// Screen; pdf, print give Pdf; anything else none.
std::optional<RenderProfile> parse_render_profile(std::string_view text);

// One whole page from a narrative document. The file-system variants read
// relative paths against the working directory (the caller sets it to the
// project directory).
std::string render_html_profile(const narrative::Document& document, RenderProfile profile);
std::string render_html(const narrative::Document& document);
std::string render_html_embedded_profile(const narrative::Document& document, const std::filesystem::path& root,
                                         RenderProfile profile);
std::string render_html_embedded(const narrative::Document& document, const std::filesystem::path& root);

// Render hints from SIDECAR/sidecar.yaml, the templates, then the assembly.
std::string render_html_with_resolver_profile(const narrative::Document& document, const AssetResolver& resolver,
                                              RenderProfile profile);

// The built-in templates and default hints, screen profile, no file read
// except figure images.
std::string render_html_fallback(const narrative::Document& document);
std::string render_html_fallback_embedded(const narrative::Document& document, const AssetResolver& resolver);

// A page as the consecutive pieces of its text, so that a large page is
// written without being joined first. The pieces point into `owned` and into
// the templates' texts, which must outlive them.
struct PageParts {
    std::deque<std::string> owned;
    std::vector<std::string_view> pieces;

    std::string join() const;
    Status write(const TextSink& sink) const;
};

PageParts render_page_parts(const narrative::Document& document, const Templates& templates,
                            const SidecarRenderHints& hints, const AssetResolver& resolver, RenderProfile profile);

// A whole page with the file-system resolver, as pieces (its templates are
// kept in `templates`).
PageParts render_html_profile_parts(const narrative::Document& document, RenderProfile profile, Templates& templates);

// The assembly proper.
std::string render_html_from_templates(const narrative::Document& document, const Templates& templates,
                                       const SidecarRenderHints& hints, const AssetResolver& resolver,
                                       RenderProfile profile);

}  // namespace vf::docs
