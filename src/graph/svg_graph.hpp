#pragma once

#include <optional>
#include <string>

#include "graph/hover_panel.hpp"
#include "graph/projection.hpp"
#include "support/error.hpp"
#include "support/json_pieces.hpp"

namespace vf::graph {

enum class SvgLayout { Hierarchy, Gravity };
// Auto draws edges under the gravity layout only.
enum class SvgEdges { Auto, On, Off };

struct SvgRenderOptions {
    // The directory that recovery evidence paths are relative to; hover-panel
    // source links are made only when it is present.
    std::optional<std::string> source_root;
    SvgLayout layout = SvgLayout::Hierarchy;
    bool edge_labels = true;
    SvgEdges edges = SvgEdges::Auto;
    SvgSourceLinks source_links = SvgSourceLinks::None;
};

// The whole SVG graph: a self-contained document with node shapes, optional
// edges, hover panels and the small script that places them. Every line ends
// with a line feed.
std::string render_svg_with_options(const GraphProjectionModel& model, const SvgRenderOptions& options);
std::string render_svg(const GraphProjectionModel& model);

// The same text handed to `sink` in pieces, for large graphs.
Status render_svg_pieces(const GraphProjectionModel& model, const SvgRenderOptions& options, const TextSink& sink);

// The lines between "  <script><![CDATA[" and "  ]]></script>".
const std::string& hover_script_body();

}  // namespace vf::graph
