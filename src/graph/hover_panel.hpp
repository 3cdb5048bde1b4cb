#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/layout.hpp"
#include "graph/projection.hpp"

namespace vf::graph {

// How a hover panel's source line links to the evidence's file.
enum class SvgSourceLinks { None, File, Vscode };

inline constexpr std::int32_t kPanelWidth = 720;

// The lines of a node's hover panel, the title first: the node's identity and,
// per provenance record, where the element came from. Not escaped.
std::vector<std::string> node_tooltip_panel_lines(const PositionedNode& node);

// The "path", "source", "span" and "evidence" lines of one record.
void push_provenance_lines(std::vector<std::string>& lines, const GraphNodeProvenance& record);

// Line count x 20 + 32.
std::int32_t node_tooltip_panel_height(const PositionedNode& node);
std::int32_t panel_height_for_lines(std::size_t line_count);

// The link target of a record's source line: "file://<path>" or
// "vscode://file<path>:<line>:<column>", the file joined onto the root.
std::string source_link_href(const std::optional<std::string>& root, SvgSourceLinks mode,
                             const GraphNodeProvenance& record);

// Escapes space, "#", "%" and "?" of a link path; nothing else.
std::string uri_path_escape(std::string_view text);

}  // namespace vf::graph
