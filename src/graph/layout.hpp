#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/projection.hpp"

namespace vf::graph {

// Every node is drawn as a box of this size; a position is its top-left corner.
inline constexpr std::int32_t kNodeWidth = 200;
inline constexpr std::int32_t kNodeHeight = 64;

// A node ready for drawing: owned copies of the graph node's fields and the
// integer top-left corner of its box.
struct PositionedNode {
    std::string id;
    std::string kind;
    std::optional<std::string> name;
    std::uint64_t multiplicity = 1;
    std::vector<std::string> source_ids;
    std::vector<GraphNodeProvenance> provenance;
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const PositionedNode&, const PositionedNode&) = default;
};

// A node's position while the gravity layout runs.
struct GravityPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const GravityPoint&, const GravityPoint&) = default;
};

PositionedNode positioned_from_graph_node(const GraphNode& node, std::int32_t x, std::int32_t y);

// Rows by containment depth (roots first), each row a near-square grid centred
// on the widest row. Every node once, by row and then in model order.
std::vector<PositionedNode> layout_nodes_hierarchy(const GraphProjectionModel& model);

// A fixed-length force simulation over all edges, then shifted so the leftmost
// and topmost boxes start at 48. Every node once, in model order.
std::vector<PositionedNode> layout_nodes_gravity(const GraphProjectionModel& model);

// The start point of node `index` of the model: systems at the top, every other
// node in an 8-column grid, one row lower when something contains it.
GravityPoint initial_gravity_point(std::size_t index, const GraphNode& node, const GraphProjectionModel& model);

// The gravity simulation itself: the start points moved through the first
// `iterations` steps (of 180), before the final shift and rounding.
std::vector<GravityPoint> gravity_points(const GraphProjectionModel& model, int iterations);

// The same with the repulsion computed `lanes` pairs at a time (8, 4, 2 or 1),
// for comparing the vector builds; empty when this processor or build has no
// such width.
std::optional<std::vector<GravityPoint>> gravity_points_in_lanes(const GraphProjectionModel& model, int iterations,
                                                                 std::size_t lanes);

// Nearest integer, halves away from zero, saturating at the int32 limits; NaN
// gives 0.
std::int32_t round_to_int32(double value);

}  // namespace vf::graph
