#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docs/render_hints.hpp"
#include "narrative_ast/document.hpp"

namespace vf::docs {

// The metadata map that header, cover and placeholders read: the cover
// block's when it holds any entry, else the document's own.
const narrative::TextMap& document_metadata_map(const narrative::Document& document);

// A metadata value by a lower-case key: tried as "Key", "key", then "KEY".
std::optional<std::string> doc_metadata_value(const narrative::Document& document, std::string_view key);

// The collapsible outline of the top-level sections: `<ul class="pwz-outline-tree">...</ul>`.
// `max_depth` only decides which groups start open.
std::string render_outline(const std::vector<narrative::Node>& nodes, std::optional<std::uint8_t> max_depth);

// The screen page's introduction: title, subtitle, description, metadata.
std::string render_document_intro(const narrative::Document& document);

// Replaces the {metadata.*} placeholders of a header, footer or cover text
// in one pass; no escaping.
std::string resolve_placeholder(std::string_view text, const narrative::Document& document,
                                const SidecarRenderHints& hints);

}  // namespace vf::docs
