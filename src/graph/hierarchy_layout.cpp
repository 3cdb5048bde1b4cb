/*
 * Places graph nodes in rows by containment depth. Nodes that no valid "contains" edge targets are
 * roots at depth 0, and a breadth-first walk gives every reached child a depth. Each depth becomes
 * a block of near-square columns centred under the widest block. Blocks stack down from the
 * margin, and coordinates are worked out in 64 bits and saturated to 32 bits.
 * positioned_from_graph_node, also used by the gravity layout, copies a node's fields together
 * with its position.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graph/layout.hpp"

namespace vf::graph {

namespace {

constexpr std::int64_t kMargin = 48;
constexpr std::int64_t kColumnPitch = 264;
constexpr std::int64_t kRowPitch = 160;
// The space between adjacent columns; a block's width is columns x pitch minus one gap, so the
// last column adds no trailing gap.
constexpr std::int64_t kColumnGap = kColumnPitch - kNodeWidth;

// Clamps to the int32 range instead of wrapping.
std::int32_t saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The smallest k >= 1 with k * k >= count.
std::int64_t square_columns(std::int64_t count) {
    // Doubles k until k x k reaches count, then binary-searches between k/2 + 1 and k. For 10,
    // doubling stops at 4 and the search gives 4; for 9 it gives 3; 0 and 1 give 1.
    if (count < 2) return 1;
    std::int64_t k = 1;
    while (k * k < count) k *= 2;
    std::int64_t low = k / 2 + 1;
    while (low < k) {
        const std::int64_t mid = low + (k - low) / 2;
        if (mid * mid >= count) {
            k = mid;
        } else {
            low = mid + 1;
        }
    }
    return k;
}

}  // namespace

PositionedNode positioned_from_graph_node(const GraphNode& node, std::int32_t x, std::int32_t y) {
    return PositionedNode{node.id, node.kind, node.name, node.multiplicity, node.source_ids, node.provenance, x, y};
}

std::vector<PositionedNode> layout_nodes_hierarchy(const GraphProjectionModel& model) {
    std::unordered_set<std::string_view> ids;
    for (const auto& node : model.nodes) ids.insert(node.id);

    // Containment among the nodes, in edge order; duplicates are kept.
    std::unordered_map<std::string_view, std::vector<std::string_view>> children;
    std::unordered_set<std::string_view> contained;
    for (const auto& edge : model.edges) {
        // Edges with an end that is no node are ignored. A node that contains itself counts as
        // contained, so it is not a root.
        if (edge.predicate != "contains" || !ids.contains(edge.subject) || !ids.contains(edge.object)) continue;
        children[edge.subject].push_back(edge.object);
        contained.insert(edge.object);
    }

    // Breadth-first from the roots. A node met again takes the newer depth but
    // is not queued again, so cycles end and every node is taken at most once.
    std::unordered_map<std::string_view, std::int64_t> depth;
    std::vector<std::string_view> queue;
    for (const auto& node : model.nodes) {
        if (contained.contains(node.id)) continue;
        queue.push_back(node.id);
        depth[node.id] = 0;
    }
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const std::string_view parent = queue[i];
        const auto found_depth = depth.find(parent);
        const std::int64_t d = found_depth == depth.end() ? 0 : found_depth->second;
        const auto found = children.find(parent);
        if (found == children.end()) continue;
        for (const std::string_view child : found->second) {
            const auto [entry, inserted] = depth.try_emplace(child, d + 1);
            if (inserted) {
                queue.push_back(child);
            } else {
                // The new depth does not flow on to children already given one. If root A lists B
                // then C and C contains B, then B and C both get 1, B's children get 2, and B is
                // later moved to 2 when C is handled.
                entry->second = d + 1;
            }
        }
    }

    // Rows by depth; nodes on cycles that no root reaches stay in row 0.
    std::vector<std::vector<const GraphNode*>> rows(1);
    std::vector<std::int64_t> node_depth;
    node_depth.reserve(model.nodes.size());
    std::int64_t deepest = 0;
    for (const auto& node : model.nodes) {
        const auto found = depth.find(node.id);
        const std::int64_t d = found == depth.end() ? 0 : found->second;
        node_depth.push_back(d);
        deepest = std::max(deepest, d);
    }
    rows.resize(static_cast<std::size_t>(deepest) + 1);
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        rows[static_cast<std::size_t>(node_depth[i])].push_back(&model.nodes[i]);
    }

    struct RowShape {
        std::int64_t columns;
        std::int64_t lines;
        std::int64_t width;
    };
    std::vector<RowShape> shapes;
    shapes.reserve(rows.size());
    std::int64_t widest = 0;
    for (const auto& row : rows) {
        const auto count = static_cast<std::int64_t>(row.size());
        const std::int64_t columns = square_columns(count);
        // Rounds up: 10 nodes in 4 columns take 3 lines.
        const std::int64_t lines = (count + columns - 1) / columns;
        const std::int64_t width = columns * kColumnPitch - kColumnGap;
        shapes.push_back({columns, lines, width});
        widest = std::max(widest, width);
    }

    std::vector<PositionedNode> placed;
    placed.reserve(model.nodes.size());
    std::int64_t y_row = kMargin;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const RowShape& shape = shapes[r];
        // Centres each block under the widest. A 1-column row under a 4-column one is (3 x 264) /
        // 2 + 48 = 444 from the left.
        const std::int64_t x0 = (widest - shape.width) / 2 + kMargin;
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            const auto index = static_cast<std::int64_t>(k);
            // Nodes fill a line left to right, then wrap to the next line of the same block.
            const std::int64_t x = (index % shape.columns) * kColumnPitch + x0;
            const std::int64_t y = (index / shape.columns) * kRowPitch + y_row;
            placed.push_back(positioned_from_graph_node(*rows[r][k], saturate(x), saturate(y)));
        }
        // A row with no nodes still takes one row pitch.
        y_row += std::max<std::int64_t>(shape.lines, 1) * kRowPitch;
    }
    return placed;
}

}  // namespace vf::graph
