/*
 * Renders a graph projection model as a standalone SVG document with hover tooltips. render lays
 * out the nodes with the gravity or hierarchy layout and sizes the canvas from the furthest box
 * and the tallest tooltip panel. It then writes, in order, the header, the fixed styles and arrow
 * marker, the edges when they are enabled, the node shapes, a layer of hover targets and the hover
 * script. Every writer appends to one output string through the small Line helper. A flush
 * callback runs after each edge, node and hover target: it does nothing on the whole-string path,
 * hands full pieces to a sink in render_svg_pieces, and stops the render once it returns false.
 */
#include "graph/svg_graph.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph/layout.hpp"
#include "graph/svg_text.hpp"

namespace vf::graph {

namespace {

// The canvas is at least 816 by 160. Otherwise it spans the rightmost box's left edge plus 248 and
// the lowest box's top plus 112, and its height is also at least the tallest tooltip panel plus
// 96.
constexpr std::int64_t kCanvasMinWidth = 816;
constexpr std::int64_t kCanvasMinHeight = 160;
constexpr std::int64_t kCanvasRightMargin = 248;
constexpr std::int64_t kCanvasBottomMargin = 112;
constexpr std::int64_t kCanvasPanelMargin = 96;
// The first non-containment edge between an ordered pair bends 32 units, and each further one
// bends 24 more, so parallel edges do not overlap; labels sit 10 units above the control point.
constexpr std::int64_t kFirstBend = 32;
constexpr std::int64_t kBendStep = 24;
constexpr std::int64_t kLabelRise = 10;

// Written once per document: the arrowhead marker that the edge class uses and the CSS classes
// that the writers below emit; the tooltip rules show a panel only while its target carries the
// is-active class that the script toggles.
constexpr std::string_view kFixedBlock =
    "  <defs>\n"
    "    <marker id=\"vfg-arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
    "orient=\"auto-start-reverse\">\n"
    "      <path d=\"M 0 0 L 10 5 L 0 10 z\" fill=\"currentColor\"/>\n"
    "    </marker>\n"
    "  </defs>\n"
    "  <style>\n"
    "    .vfg-edge { fill: none; stroke: #5f6b7a; stroke-width: 1.5; color: #5f6b7a; marker-end: url(#vfg-arrow); "
    "}\n"
    "    .vfg-edge-contains { stroke-width: 2; }\n"
    "    .vfg-edge-label { font: 12px sans-serif; fill: #404b59; text-anchor: middle; dominant-baseline: central; "
    "}\n"
    "    .vfg-node-shape { fill: #ffffff; stroke: #273444; stroke-width: 1.5; }\n"
    "    .vfg-node-hitbox { fill: #ffffff; fill-opacity: 0.001; stroke: none; pointer-events: all; }\n"
    "    .vfg-node-kind { font: 12px sans-serif; fill: #65758b; text-anchor: middle; }\n"
    "    .vfg-node-id { font: 600 14px sans-serif; fill: #18212f; text-anchor: middle; }\n"
    "    .vfg-hover-target .vfg-tooltip-panel { opacity: 0; visibility: hidden; transition: opacity 60ms linear; "
    "pointer-events: none; }\n"
    "    .vfg-hover-target.is-active .vfg-tooltip-panel { opacity: 1; visibility: visible; pointer-events: auto; }\n"
    "    .vfg-tooltip-box { fill: #ffffff; stroke: #273444; stroke-width: 1; rx: 8; filter: drop-shadow(0 4px 10px "
    "rgba(0, 0, 0, 0.18)); }\n"
    "    .vfg-tooltip-title { font: 600 16px sans-serif; fill: #18212f; }\n"
    "    .vfg-tooltip-line { font: 14px sans-serif; fill: #404b59; }\n"
    "    .vfg-source-link .vfg-tooltip-line { fill: #2457a6; text-decoration: underline; cursor: pointer; }\n"
    "  </style>\n";

// Shows a node's panel while the pointer rests on the node or on the panel,
// placed below the pointer (above it when there is no room) inside the view box.
constexpr std::string_view kScriptBody = R"js(    (function () {
      var GAP = 12;
      var MARGIN = 8;
      var HIDE_DELAY_MS = 180;
      var root = document.documentElement;
      var hideTimer = null;
      var activeTarget = null;

      function cancelHide() {
        if (hideTimer !== null) {
          clearTimeout(hideTimer);
          hideTimer = null;
        }
      }

      function hideLater(target) {
        cancelHide();
        hideTimer = setTimeout(function () {
          hideTimer = null;
          target.classList.remove("is-active");
          if (activeTarget === target) {
            activeTarget = null;
          }
        }, HIDE_DELAY_MS);
      }

      function pointerInUserUnits(event) {
        var matrix = root.getScreenCTM ? root.getScreenCTM() : null;
        if (!matrix) {
          return { x: event.clientX, y: event.clientY };
        }
        var point = root.createSVGPoint();
        point.x = event.clientX;
        point.y = event.clientY;
        return point.matrixTransform(matrix.inverse());
      }

      function numberAttribute(element, name) {
        var value = Number(element.getAttribute(name));
        return isFinite(value) ? value : 0;
      }

      function show(target, panel, event) {
        cancelHide();
        if (activeTarget !== null && activeTarget !== target) {
          activeTarget.classList.remove("is-active");
        }
        var pointer = pointerInUserUnits(event);
        var width = numberAttribute(panel, "data-width");
        var height = numberAttribute(panel, "data-height");
        var view = root.viewBox.baseVal;
        var x = pointer.x - width / 2;
        x = Math.max(view.x + MARGIN, Math.min(x, view.x + view.width - width - MARGIN));
        var y = pointer.y + GAP;
        if (y + height > view.y + view.height - MARGIN) {
          y = pointer.y - height - GAP;
        }
        y = Math.max(view.y + MARGIN, Math.min(y, view.y + view.height - height - MARGIN));
        panel.setAttribute("transform", "translate(" + x + " " + y + ")");
        // Later targets are drawn over earlier ones: raise this one so that no
        // other node's hit box lies over its panel and links. The targets after
        // it move in front of it instead: taking the element under the pointer
        // out of the document and back loses it to the browser, which then
        // never tells that the pointer left it, and the panel would stay open.
        var parent = target.parentNode;
        while (parent && target.nextElementSibling) {
          parent.insertBefore(target.nextElementSibling, target);
        }
        target.classList.add("is-active");
        activeTarget = target;
      }

      var targets = root.querySelectorAll(".vfg-hover-target");
      Array.prototype.forEach.call(targets, function (target) {
        var hitbox = target.querySelector(".vfg-node-hitbox");
        var panel = target.querySelector(".vfg-tooltip-panel");
        if (!hitbox || !panel) {
          return;
        }
        hitbox.addEventListener("pointerenter", function (event) {
          show(target, panel, event);
        });
        hitbox.addEventListener("pointerleave", function () {
          hideLater(target);
        });
        panel.addEventListener("pointerenter", cancelHide);
        panel.addEventListener("pointerleave", function () {
          hideLater(target);
        });
      });
    })();
)js";

// Any int64 needs at most 20 characters in decimal, sign included, so the 24-byte buffer always
// suffices and the error code of to_chars is not checked.
void append_number(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Appends the pieces in order: texts as they are, numbers in decimal.
class Line {
public:
    // Keeps a reference to the output, so a Line must not outlive the string it writes to; several
    // Lines on one string simply append in turn.
    explicit Line(std::string& out) : out_(out) {}
    Line& operator<<(std::string_view text) {
        out_ += text;
        return *this;
    }
    Line& operator<<(std::int64_t value) {
        append_number(out_, value);
        return *this;
    }
    // Widens 32-bit values so they print through the same decimal path as int64.
    Line& operator<<(std::int32_t value) { return *this << static_cast<std::int64_t>(value); }
    // Escaped text.
    struct Escaped {
        std::string_view text;
    };
    Line& operator<<(Escaped escaped) {
        // Ids, names and titles go through append_xml_escaped, while literal markup uses the plain
        // text overload.
        append_xml_escaped(out_, escaped.text);
        return *this;
    }

private:
    std::string& out_;
};

Line::Escaped esc(std::string_view text) { return Line::Escaped{text}; }

struct Point {
    std::int64_t x;
    std::int64_t y;
};

// Auto draws edges only with the gravity layout, so with the hierarchy layout edges appear only
// when set to On.
bool edges_drawn(const SvgRenderOptions& options) {
    return options.edges == SvgEdges::On || (options.edges == SvgEdges::Auto && options.layout == SvgLayout::Gravity);
}

void write_edges(const GraphProjectionModel& model, const std::unordered_map<std::string_view, Point>& positions,
                 const SvgRenderOptions& options, std::string& out, auto&& flush) {
    // Counts the curved edges drawn so far for each ordered subject and object pair; the keys view
    // strings in `model`'s edges.
    std::map<std::pair<std::string_view, std::string_view>, std::int64_t> curves;
    for (const auto& edge : model.edges) {
        const auto subject = positions.find(edge.subject);
        const auto object = positions.find(edge.object);
        // Edges whose ends have no laid-out node are skipped without output.
        if (subject == positions.end() || object == positions.end()) continue;
        // Edges leave the bottom centre of the subject box and enter the top centre of the object
        // box; for example, a subject at (48, 48) starts its edge at (148, 112).
        const std::int64_t x1 = subject->second.x + kNodeWidth / 2;
        const std::int64_t y1 = subject->second.y + kNodeHeight;
        const std::int64_t x2 = object->second.x + kNodeWidth / 2;
        const std::int64_t y2 = object->second.y;
        Line line(out);
        Point label{};
        // Containment edges are straight, carry their label at the midpoint and take no part in
        // the bend counting.
        if (edge.predicate == "contains") {
            line << "  <path class=\"vfg-edge vfg-edge-contains\" data-vfg-edge=\"" << esc(edge.id) << "\" d=\"M " << x1
                 << " " << y1 << " L " << x2 << " " << y2 << "\">\n";
            label = {(x2 + x1) / 2, (y2 + y1) / 2};
        } else {
            // Example: the second non-containment edge from A to B bends 1*24+32 = 56. The control
            // point moves right of the midpoint unless the edge runs right to left, so B to A,
            // counted under its own key, bows to the other side.
            std::int64_t& earlier = curves[{edge.subject, edge.object}];
            const std::int64_t bend = earlier * kBendStep + kFirstBend;
            ++earlier;
            const std::int64_t mx = (x2 + x1) / 2;
            const std::int64_t cx = x2 < x1 ? mx - bend : mx + bend;
            const std::int64_t cy = (y2 + y1) / 2;
            line << "  <path class=\"vfg-edge\" data-vfg-edge=\"" << esc(edge.id) << "\" d=\"M " << x1 << " " << y1
                 << " Q " << cx << " " << cy << " " << x2 << " " << y2 << "\">\n";
            label = {cx, cy - kLabelRise};
        }
        // The tooltip title has three lines: the predicate, the subject → object pair, and the
        // edge id.
        const std::string title = edge.predicate + "\n" + edge.subject + " \u2192 " + edge.object + "\nID: " + edge.id;
        line << "    <title>" << esc(title) << "</title>\n";
        line << "  </path>\n";
        if (options.edge_labels) {
            line << "  <text class=\"vfg-edge-label\" x=\"" << label.x << "\" y=\"" << label.y << "\">"
                 << esc(edge.predicate) << "</text>\n";
        }
        // Stops as soon as the flush callback fails; render sees the same result through `going`.
        if (!flush()) return;
    }
}

// The size 200 by 64 written here is kNodeWidth by kNodeHeight; each kind picks an outline inside
// that box, and unlisted kinds get a plain rectangle.
void write_shape(Line& line, const PositionedNode& node) {
    const std::int64_t x = node.x;
    const std::int64_t y = node.y;
    const auto point = [&line](std::int64_t px, std::int64_t py) -> Line& { return line << px << "," << py; };
    if (node.kind == "test") {
        line << "    <rect class=\"vfg-node-shape vfg-shape-rounded-rectangle\" x=\"" << x << "\" y=\"" << y
             << "\" width=\"200\" height=\"64\" rx=\"10\"/>\n";
    } else if (node.kind == "function") {
        line << "    <rect class=\"vfg-node-shape vfg-shape-pill\" x=\"" << x << "\" y=\"" << y
             << "\" width=\"200\" height=\"64\" rx=\"32\"/>\n";
    } else if (node.kind == "interface") {
        line << "    <polygon class=\"vfg-node-shape vfg-shape-hexagon\" points=\"";
        // The hexagon's corners are cut 22 units in from each side, and its side points meet at
        // the vertical middle, y+32.
        point(x + 22, y) << " ";
        point(x + 178, y) << " ";
        point(x + 200, y + 32) << " ";
        point(x + 178, y + 64) << " ";
        point(x + 22, y + 64) << " ";
        point(x, y + 32) << "\"/>\n";
    } else if (node.kind == "type") {
        line << "    <polygon class=\"vfg-node-shape vfg-shape-parallelogram\" points=\"";
        point(x + 18, y) << " ";
        point(x + 200, y) << " ";
        point(x + 182, y + 64) << " ";
        point(x, y + 64) << "\"/>\n";
    } else if (node.kind == "requirement" || node.kind == "constraint") {
        line << "    <polygon class=\"vfg-node-shape vfg-shape-diamond\" points=\"";
        // The diamond's vertices are the midpoints of the box's four sides.
        point(x + 100, y) << " ";
        point(x + 200, y + 32) << " ";
        point(x + 100, y + 64) << " ";
        point(x, y + 32) << "\"/>\n";
    } else {
        line << "    <rect class=\"vfg-node-shape vfg-shape-rectangle\" x=\"" << x << "\" y=\"" << y
             << "\" width=\"200\" height=\"64\"/>\n";
    }
}

void write_node(const PositionedNode& node, std::string& out) {
    const std::string& label = node.name && *node.name != node.id ? *node.name : node.id;
    const std::string multiplicity = std::to_string(node.multiplicity);
    std::string description;
    std::string caption;
    // A multiplicity below 2 counts as a single element, and the description gives its id. An
    // aggregated node lists its source ids instead, and its caption gets a × count, for example
    // "Parser × 3".
    if (node.multiplicity < 2) {
        description = node.kind + ": " + label + "\nID: " + node.id;
        caption = label;
    } else {
        description = node.kind + ": " + label + " \u00d7 " + multiplicity + "\n\nCanonical elements:";
        for (const auto& id : node.source_ids) {
            description += "\n\u2022 ";
            description += id;
        }
        caption = label + " \u00d7 " + multiplicity;
    }
    const std::int64_t x = node.x;
    const std::int64_t y = node.y;
    Line line(out);
    // The id attribute takes svg_id of the node id, while data-vfg-id carries the node id itself,
    // XML-escaped.
    line << "  <g class=\"vfg-node\" id=\"vfg-node-" << svg_id(node.id) << "\" data-vfg-id=\"" << esc(node.id)
         << "\" data-vfg-kind=\"" << esc(node.kind) << "\">\n";
    line << "    <desc>" << esc(description) << "</desc>\n";
    write_shape(line, node);
    // Both texts are centred at x+100; the kind sits at y+21 and the caption at y+44 inside the
    // 64-unit box.
    line << "    <text class=\"vfg-node-kind\" x=\"" << x + 100 << "\" y=\"" << y + 21 << "\">" << esc(node.kind)
         << "</text>\n";
    line << "    <text class=\"vfg-node-id\" x=\"" << x + 100 << "\" y=\"" << y + 44 << "\">" << esc(caption)
         << "</text>\n";
    line << "  </g>\n";
}

void write_hover_target(const PositionedNode& node, const SvgRenderOptions& options, std::string& out) {
    const std::vector<std::string> lines = node_tooltip_panel_lines(node);
    // The panel height is derived from the line count and written as data-height, which the script
    // reads to keep the panel inside the view box.
    const std::int32_t height = panel_height_for_lines(lines.size());
    // Links need both a source root and a link mode other than None; otherwise source lines stay
    // plain text.
    const bool links = options.source_root.has_value() && options.source_links != SvgSourceLinks::None;
    Line line(out);
    line << "    <g class=\"vfg-hover-target\" data-vfg-hover-for=\"" << esc(node.id) << "\">\n";
    line << "      <rect class=\"vfg-node-hitbox\" x=\"" << node.x << "\" y=\"" << node.y
         << "\" width=\"200\" height=\"64\"/>\n";
    line << "      <g class=\"vfg-tooltip-panel\" data-width=\"" << kPanelWidth << "\" data-height=\"" << height
         << "\">\n";
    line << "        <rect class=\"vfg-tooltip-box\" x=\"0\" y=\"0\" width=\"" << kPanelWidth << "\" height=\""
         << height << "\"/>\n";
    std::size_t source_lines = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = lines[i];
        bool linked = false;
        // The k-th line starting with "source: " links to the k-th provenance entry; source lines
        // beyond the number of provenance entries stay unlinked.
        if (text.compare(0, 8, "source: ") == 0) {
            const std::size_t k = source_lines++;
            if (links && k < node.provenance.size()) {
                linked = true;
                line << "        <a class=\"vfg-source-link\" href=\""
                     << esc(source_link_href(options.source_root, options.source_links, node.provenance[k])) << "\">\n";
            }
        }
        // The first line is the title, and lines are 20 units apart from y=32; for example, the
        // third line (i = 2) sits at 72.
        line << "        <text class=\"" << (i == 0 ? "vfg-tooltip-title" : "vfg-tooltip-line") << "\" x=\"16\" y=\""
             << static_cast<std::int64_t>(i) * 20 + 32 << "\">" << esc(text) << "</text>\n";
        if (linked) line << "        </a>\n";
    }
    line << "      </g>\n";
    line << "    </g>\n";
}

template <class Flush>
void render(const GraphProjectionModel& model, const SvgRenderOptions& options, std::string& out, Flush&& flush) {
    // Every layout option other than Gravity uses the hierarchy layout.
    const std::vector<PositionedNode> nodes =
        options.layout == SvgLayout::Gravity ? layout_nodes_gravity(model) : layout_nodes_hierarchy(model);
    std::unordered_map<std::string_view, Point> positions;
    positions.reserve(nodes.size());
    std::int64_t width = kCanvasMinWidth;
    std::int64_t height = kCanvasMinHeight;
    if (!nodes.empty()) {
        // right and bottom track the largest top-left corner rather than box edges; the margins
        // below add room for the box itself.
        std::int64_t right = nodes.front().x;
        std::int64_t bottom = nodes.front().y;
        std::int64_t panel = 0;
        for (const auto& node : nodes) {
            // With insert_or_assign, edges attach to the last node when several nodes share an id.
            positions.insert_or_assign(node.id, Point{node.x, node.y});
            right = std::max<std::int64_t>(right, node.x);
            bottom = std::max<std::int64_t>(bottom, node.y);
            panel = std::max<std::int64_t>(panel, node_tooltip_panel_height(node));
        }
        width = std::max(right + kCanvasRightMargin, kCanvasMinWidth);
        // Example: a lowest box at y=400 with a tallest panel of 200 gives a height of max(512,
        // 296) = 512; with no nodes at all the canvas stays 816 by 160.
        height = std::max(bottom + kCanvasBottomMargin, panel + kCanvasPanelMargin);
    }

    Line line(out);
    line << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    line << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
         << "\" viewBox=\"0 0 " << width << " " << height << "\" role=\"img\" aria-label=\"VFG system graph\">\n";
    line << kFixedBlock;
    // Edges are written before the nodes, so the node shapes paint over the edge lines.
    if (edges_drawn(options)) {
        bool going = true;
        // The lambda records the last flush result, so render can stop once write_edges has given
        // up.
        write_edges(model, positions, options, out, [&] { return going = flush(); });
        if (!going) return;
    }
    for (const auto& node : nodes) {
        write_node(node, out);
        if (!flush()) return;
    }
    // Hover targets come after every node shape, so their hit boxes and panels lie above all the
    // drawn nodes.
    line << "  <g class=\"vfg-tooltip-layer\">\n";
    for (const auto& node : nodes) {
        write_hover_target(node, options, out);
        if (!flush()) return;
    }
    line << "  </g>\n";
    // CDATA keeps characters in the script from being read as XML markup.
    line << "  <script><![CDATA[\n" << kScriptBody << "  ]]></script>\n";
    line << "</svg>\n";
}

}  // namespace

const std::string& hover_script_body() {
    // Built once on the first call and then shared, with the same text as the script embedded in
    // each document.
    static const std::string body(kScriptBody);
    return body;
}

std::string render_svg_with_options(const GraphProjectionModel& model, const SvgRenderOptions& options) {
    std::string out;
    // The flush callback always succeeds, so the whole document builds up in `out`.
    render(model, options, out, [] { return true; });
    return out;
}

std::string render_svg(const GraphProjectionModel& model) { return render_svg_with_options(model, {}); }

Status render_svg_pieces(const GraphProjectionModel& model, const SvgRenderOptions& options, const TextSink& sink) {
    TextPieces pieces(sink);
    // render writes into the pieces' buffer, and flush_if_full decides after each element whether
    // to pass a piece to the sink; the status returned is the one from finish.
    render(model, options, pieces.buffer(), [&] { return pieces.flush_if_full(); });
    return pieces.finish();
}

}  // namespace vf::graph
