#pragma once

#include <string>
#include <string_view>

#include "docs/assets.hpp"
#include "docs/render_hints.hpp"
#include "docs/templates.hpp"
#include "narrative_ast/document.hpp"

namespace vf::docs {

// What every block renderer reads: the page's templates, its render hints
// (for the component switches) and the resolver that figure images go through.
struct BlockContext {
    const Templates& templates;
    const SidecarRenderHints& hints;
    const AssetResolver& resolver;
};

// Appends the HTML of one node (and everything below it). Nesting is walked
// with an explicit stack, so a deep tree costs no call stack.
void append_node(std::string& out, const narrative::Node& node, const BlockContext& context);
std::string render_node(const narrative::Node& node, const BlockContext& context);

std::string render_paragraph(const narrative::ParagraphNode& paragraph, const Templates& templates);
std::string render_list_item(const narrative::ListItemNode& item, bool emphasis);
void append_list_item(std::string& out, const narrative::ListItemNode& item, bool emphasis);
std::string render_code_block(const narrative::CodeBlockNode& block, const Templates& templates);
std::string admonition_title(const narrative::AdmonitionNode& admonition);

// The table template filled with the caption, the HTML table of the node's
// two-space-separated data (under its columns when it has them) and the
// escaped data text.
std::string render_table(const narrative::TableNode& table, const Templates& templates);

std::string section_anchor(const narrative::SectionNode& section);
std::string sanitize_id(std::string_view text);

// A readable local image as a data URI; data:, http:// and https:// sources
// and unreadable paths unchanged.
std::string maybe_embed_src(const std::string& src, const AssetResolver& resolver);
std::string mime_from_path(std::string_view path);

// Full Unicode lower-casing.
std::string unicode_lower(std::string_view text);

}  // namespace vf::docs
