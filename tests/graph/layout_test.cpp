// Hierarchy and gravity layouts: row placement by containment depth, and the
// force simulation checked against one step worked out by hand.

#include "graph/layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/case_name.hpp"
#include "graph/svg_graph.hpp"

namespace vf::graph {
namespace {

// The kind defaults to module, and every other field keeps its default.
GraphNode node(std::string id, std::string kind = "module") {
    GraphNode n;
    n.id = std::move(id);
    n.kind = std::move(kind);
    return n;
}

// The edge id joins subject, predicate and object with hyphens, so each triple in these tests gets
// its own id.
GraphEdge edge(std::string subject, std::string predicate, std::string object) {
    return GraphEdge{subject + "-" + predicate + "-" + object, std::move(subject), std::move(predicate),
                     std::move(object)};
}

using Placement = std::vector<std::pair<std::string, std::pair<int, int>>>;

// Pairs each id with its integer coordinates in the order the layout returned the nodes, so
// comparisons pin both the positions and the output order.
Placement placement(const std::vector<PositionedNode>& nodes) {
    Placement out;
    for (const auto& n : nodes) out.push_back({n.id, {n.x, n.y}});
    return out;
}

// ---------------------------------------------------------------------------
// Hierarchy.

struct HierarchyCase {
    const char* name;
    std::vector<GraphNode> nodes;
    std::vector<GraphEdge> edges;
    Placement expected;
};

// Parameterized fixture. Each case supplies nodes, edges and the expected placement.
class HierarchyLayout : public ::testing::TestWithParam<HierarchyCase> {};

TEST_P(HierarchyLayout, PlacesEveryNodeOnceByRow) {
    GraphProjectionModel model;
    model.nodes = GetParam().nodes;
    model.edges = GetParam().edges;
    // Rows come from "contains" edges alone. Other predicates, such as "uses" in the five-node
    // case, leave nodes at depth 0.
    EXPECT_EQ(placement(layout_nodes_hierarchy(model)), GetParam().expected);
}

// Across the cases the margin is 48, columns lie 264 apart (48, 312, 576) and rows lie 160 apart
// (48, 208, 368, 528). A crowded row wraps onto the next row pitch, as c does in
// NarrowRowsAreCentred. Narrower rows are centred, as with a lone container at 180 over children
// at 48 and 312. Expected lists follow rows, not input order. Nodes that are all contained, as in
// the cycle, have no root to start from and stay at depth 0, and a "contains" edge naming a
// missing node changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, HierarchyLayout,
    ::testing::Values(
        HierarchyCase{"Empty", {}, {}, {}}, HierarchyCase{"OneNode", {node("a")}, {}, {{"a", {48, 48}}}},
        HierarchyCase{"SystemOverTwoModules",
                      {node("S", "system"), node("A"), node("B")},
                      {edge("S", "contains", "A"), edge("S", "contains", "B")},
                      {{"S", {180, 48}}, {"A", {48, 208}}, {"B", {312, 208}}}},
        HierarchyCase{"FiveUncontainedNodesFillThreeColumns",
                      {node("a"), node("b"), node("c"), node("d"), node("e")},
                      {edge("a", "uses", "b")},
                      {{"a", {48, 48}}, {"b", {312, 48}}, {"c", {576, 48}}, {"d", {48, 208}}, {"e", {312, 208}}}},
        HierarchyCase{"UnreachedCycleSharesRowZero",
                      {node("A"), node("B")},
                      {edge("A", "contains", "B"), edge("B", "contains", "A")},
                      {{"A", {48, 48}}, {"B", {312, 48}}}},
        HierarchyCase{"ContainmentOfAMissingNodeIsIgnored",
                      {node("a"), node("b")},
                      {edge("a", "contains", "ghost")},
                      {{"a", {48, 48}}, {"b", {312, 48}}}},
        // d is met first under a (depth 1) and again under c (depth 3); its
        // child e keeps the depth d had when it was taken from the queue.
        HierarchyCase{"LastContainerWinsWithoutRequeueing",
                      {node("a"), node("b"), node("c"), node("d"), node("e")},
                      {edge("a", "contains", "d"), edge("a", "contains", "b"), edge("b", "contains", "c"),
                       edge("c", "contains", "d"), edge("d", "contains", "e")},
                      {{"a", {180, 48}}, {"b", {180, 208}}, {"c", {48, 368}}, {"e", {312, 368}}, {"d", {180, 528}}}},
        // a contains c; b and c contain each other. c gets depth 1, b 2, then
        // c is moved to 3 and row 1 is left empty; it still takes a row pitch.
        HierarchyCase{"EmptyRowKeepsItsPitch",
                      {node("a"), node("b"), node("c")},
                      {edge("b", "contains", "c"), edge("c", "contains", "b"), edge("a", "contains", "c")},
                      {{"a", {48, 48}}, {"b", {48, 368}}, {"c", {48, 528}}}},
        HierarchyCase{"NarrowRowsAreCentred",
                      {node("r"), node("a"), node("b"), node("c")},
                      {edge("r", "contains", "a"), edge("r", "contains", "b"), edge("r", "contains", "c")},
                      {{"r", {180, 48}}, {"a", {48, 208}}, {"b", {312, 208}}, {"c", {48, 368}}}},
        HierarchyCase{"SharedIdsAreEachPlaced", {node("a"), node("a")}, {}, {{"a", {48, 48}}, {"a", {312, 48}}}}),
    vf::testing::CaseName{});

TEST(HierarchyLayout, CopiesTheNodesFields) {
    GraphProjectionModel model;
    GraphNode n = node("aggregate:type:Order", "type");
    n.name = "Order";
    n.multiplicity = 2;
    n.source_ids = {"a.Order", "b.Order"};
    n.provenance.push_back(GraphNodeProvenance{"a.Order", "a / Order", "src/a.rs", std::nullopt, "struct", "a::Order"});
    model.nodes.push_back(n);
    const auto placed = layout_nodes_hierarchy(model);
    ASSERT_EQ(placed.size(), 1u);
    // PositionedNode order: id, kind, name, multiplicity, source ids, provenance, then x and y.
    // Every graph field is copied unchanged.
    EXPECT_EQ(placed[0], (PositionedNode{n.id, n.kind, n.name, 2, n.source_ids, n.provenance, 48, 48}));
}

// ---------------------------------------------------------------------------
// Gravity.

TEST(GravityLayout, EmptyModelGivesNothing) { EXPECT_TRUE(layout_nodes_gravity(GraphProjectionModel{}).empty()); }

TEST(GravityLayout, SingleNodeEndsAtTheMargin) {
    // Whatever its kind, a lone node ends at (48, 48), because the final shift moves the smallest
    // coordinates onto the margin.
    for (const char* kind : {"system", "module", "test"}) {
        GraphProjectionModel model;
        model.nodes = {node("only", kind)};
        EXPECT_EQ(placement(layout_nodes_gravity(model)), (Placement{{"only", {48, 48}}})) << kind;
    }
    // A system node is not moved at all before the final shift.
    GraphProjectionModel model;
    model.nodes = {node("s", "system")};
    // A lone system starts at (958, 48). The centroid is the node itself, so centring is zero, and
    // its anchor (48 - 48) * 0.08 is zero, so 180 steps leave it in place.
    EXPECT_EQ(gravity_points(model, 180), (std::vector<GravityPoint>{{958, 48}}));
}

TEST(GravityLayout, StartPoints) {
    GraphProjectionModel model;
    for (int i = 0; i < 10; ++i) model.nodes.push_back(node("n" + std::to_string(i)));
    model.nodes[2].kind = "system";
    // n9 is contained even though its container is no node; n8 only "uses".
    model.edges = {edge("ghost", "contains", "n9"), edge("n0", "uses", "n8")};
    // The pinned points fit this rule. An uncontained non-system at index i sits at column i mod
    // 8, 260 apart, and row i / 8, 170 apart, plus the 48 margin, and being contained adds one
    // row. A system starts at (958, 48) whatever its index. n9 counts as contained although its
    // container is no node.
    EXPECT_EQ(initial_gravity_point(0, model.nodes[0], model), (GravityPoint{48, 48}));
    EXPECT_EQ(initial_gravity_point(2, model.nodes[2], model), (GravityPoint{958, 48}));
    EXPECT_EQ(initial_gravity_point(7, model.nodes[7], model), (GravityPoint{7 * 260 + 48, 48}));
    EXPECT_EQ(initial_gravity_point(8, model.nodes[8], model), (GravityPoint{48, 170 + 48}));
    EXPECT_EQ(initial_gravity_point(9, model.nodes[9], model), (GravityPoint{260 + 48, 2 * 170 + 48}));
    // Zero iterations return the start points unchanged.
    const auto points = gravity_points(model, 0);
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        EXPECT_EQ(points[i], initial_gravity_point(i, model.nodes[i], model)) << i;
    }
}

// One step of a system s containing a module m, worked out by hand.
//   start: s = (958, 48) (system), m = (1 * 260 + 48, (0 + 1) * 170 + 48) = (308, 218)
//   d = m - s = (-650, 170), q = 422500 + 28900 = 451400, r = sqrt(q) = 671.863081289633
//   repulsion: f = 36000 / q = 0.0797518830305716, v = f * d / r = (-0.0771566788137, 0.0201794390744)
//   spring "contains" (L 250, k 0.018): (r - 250) * 0.018 = 7.59353546321339,
//     v = d * 7.5935... / r = (-7.34643439793492, 1.92137515022913)
//   bias: b = (48 + 96 + 64 - 218) * 0.035 = -0.35; m.y += b, s.y += -0.18 * b = 0.063
//   centring: c = (633, 133); s: x (633 - 958) * 0.0096 = -3.12, y ((133 - 48) * 0.0096) * 0.35 = 0.2856,
//     anchor (48 - 48) * 0.08 = 0; m: x (633 - 308) * 0.004 = 1.3, y ((133 - 218) * 0.004) * 0.35 = -0.119
//   F(s) = (0.0771567 - 7.3464344 - 3.12, -0.0201794 + 1.9213752 + 0.063 + 0.2856) = (-10.3892777, 2.2497957)
//   F(m) = (-0.0771567 + 7.3464344 + 1.3, 0.0201794 - 1.9213752 - 0.35 - 0.119) = (8.5692777, -2.3701957)
//   g = (0 / -180) * 0.72 + 1 = 1, no force beyond 18: P += F.
TEST(GravityLayout, OneStepMatchesTheHandComputation) {
    GraphProjectionModel model;
    model.nodes = {node("s", "system"), node("m", "module")};
    model.edges = {edge("s", "contains", "m")};
    const auto points = gravity_points(model, 1);
    ASSERT_EQ(points.size(), 2u);
    // A tolerance of 1e-12 against the hand values; the exact bits are pinned below.
    EXPECT_NEAR(points[0].x, 958 - 10.389277719121184, 1e-12);
    EXPECT_NEAR(points[0].y, 48 + 2.249795711154771, 1e-12);
    EXPECT_NEAR(points[1].x, 308 + 8.569277719121185, 1e-12);
    EXPECT_NEAR(points[1].y, 218 - 2.3701957111547713, 1e-12);
    // The same operations in the same order give the same bits.
    EXPECT_EQ(points[0].x, 947.6107222808788);
    EXPECT_EQ(points[0].y, 50.24979571115477);
    EXPECT_EQ(points[1].x, 316.5692777191212);
    EXPECT_EQ(points[1].y, 215.62980428884524);
}

// Two test nodes side by side: d = (260, 0), repulsion 36000 / 67600 along x
// only, and centring pulls each 130 * 0.0022 inward.
TEST(GravityLayout, RepulsionAndCentringOfAPair) {
    // Both nodes share y = 48, so d has no y part and the centroid's y equals theirs, which leaves
    // y untouched.
    GraphProjectionModel model;
    model.nodes = {node("a", "test"), node("b", "test")};
    const auto first = gravity_points(model, 1);
    EXPECT_DOUBLE_EQ(first[0].x, 48 - 36000.0 / 67600 + 130 * 0.0022);
    EXPECT_DOUBLE_EQ(first[1].x, 308 + 36000.0 / 67600 - 130 * 0.0022);
    EXPECT_DOUBLE_EQ(first[0].y, 48);
}

// A long "contains" edge pulls far beyond 18; the step is limited per axis,
// and a later step is cooled by (t / -180) * 0.72 + 1 before the limit.
TEST(GravityLayout, StepsAreLimitedPerAxis) {
    GraphProjectionModel model;
    // n63 starts many columns right of n0 and a row lower. On x, the "contains" spring alone
    // exceeds 18, so the clamp gives exactly +18 for n0 and -18 for n63.
    for (int i = 0; i < 64; ++i) model.nodes.push_back(node("n" + std::to_string(i), "test"));
    model.edges = {edge("n0", "contains", "n63")};
    const auto start = gravity_points(model, 0);
    const auto moved = gravity_points(model, 1);
    EXPECT_EQ(moved[0].x, start[0].x + 18.0);
    EXPECT_EQ(moved[63].x, start[63].x - 18.0);
    // The limit holds for every node, including those moved only by repulsion and centring.
    for (std::size_t i = 0; i < moved.size(); ++i) {
        EXPECT_LE(std::fabs(moved[i].x - start[i].x), 18.0);
        EXPECT_LE(std::fabs(moved[i].y - start[i].y), 18.0);
    }
}

TEST(GravityLayout, DanglingAndSelfEdgesExertNoSpring) {
    GraphProjectionModel plain;
    plain.nodes = {node("a", "test"), node("b", "type")};
    GraphProjectionModel dangling = plain;
    // Edges naming ghost are skipped because one end is no node. The self-edge has d = 0, so its
    // spring is 0 * ... / 1 = 0, and as "uses" it adds no bias. Over 180 steps both models give
    // the same bits.
    dangling.edges = {edge("a", "uses", "ghost"), edge("ghost", "depends-on", "b"), edge("a", "uses", "a")};
    EXPECT_EQ(gravity_points(dangling, 180), gravity_points(plain, 180));
}

TEST(GravityLayout, SpringsFollowThePredicate) {
    // A 2-node pair at distance 260: only the spring differs between predicates.
    const auto first_x = [](const char* predicate) {
        GraphProjectionModel model;
        model.nodes = {node("a", "test"), node("b", "test")};
        model.edges = {edge("a", predicate, "b")};
        return gravity_points(model, 1)[0].x;
    };
    const double base = 48 - 36000.0 / 67600 + 130 * 0.0022;
    EXPECT_DOUBLE_EQ(first_x("depends-on"), base + (260 - 280) * 0.009);
    EXPECT_DOUBLE_EQ(first_x("uses"), base + (260 - 300) * 0.006);
    EXPECT_DOUBLE_EQ(first_x("exposes"), base + (260 - 230) * 0.013);
    // "references" has no spring of its own and falls to the default of 300 and 0.006, the same as
    // "uses".
    EXPECT_DOUBLE_EQ(first_x("references"), first_x("uses"));
}

TEST(GravityLayout, SharedIdsTakeEdgesOnTheLaterNode) {
    GraphProjectionModel model;
    // Two nodes share the id "a". Edges attach to the later one, so renaming the first gives
    // identical points, and both are still placed with their ids.
    model.nodes = {node("a", "test"), node("a", "test"), node("b", "test")};
    model.edges = {edge("a", "depends-on", "b")};
    GraphProjectionModel later = model;
    later.nodes[0].id = "first";
    EXPECT_EQ(gravity_points(model, 180), gravity_points(later, 180));
    const auto placed = layout_nodes_gravity(model);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].id, "a");
    EXPECT_EQ(placed[1].id, "a");
}

// The whole layout of a small system, as a regression of the 180 steps.
TEST(GravityLayout, SmallSystem) {
    GraphProjectionModel model;
    model.nodes = {node("shop", "system"), node("orders"), node("billing"), node("Order", "type"),
                   node("Repo", "interface")};
    model.edges = {edge("shop", "contains", "orders"), edge("shop", "contains", "billing"),
                   edge("orders", "contains", "Order"), edge("Order", "implements", "Repo"),
                   edge("billing", "depends-on", "orders")};
    const auto placed = layout_nodes_gravity(model);
    // The final shift puts both minima on the margin, and a second run gives the same placement.
    std::int32_t min_x = std::numeric_limits<std::int32_t>::max();
    std::int32_t min_y = min_x;
    for (const auto& n : placed) {
        min_x = std::min(min_x, n.x);
        min_y = std::min(min_y, n.y);
    }
    EXPECT_EQ(min_x, 48);
    EXPECT_EQ(min_y, 48);
    EXPECT_EQ(placement(placed), placement(layout_nodes_gravity(model))) << "deterministic";
}

// The formulas transcribed one to one, pair by pair: the layout's faster
// arrangement of the same operations must give the same bits.
std::vector<GravityPoint> reference_gravity(const GraphProjectionModel& model, int iterations) {
    // Each step sums every force from the positions at the step's start and moves the points only
    // afterwards, so within a step no node sees another's new position.
    const std::size_t n = model.nodes.size();
    std::vector<GravityPoint> p;
    for (std::size_t i = 0; i < n; ++i) p.push_back(initial_gravity_point(i, model.nodes[i], model));
    std::map<std::string, std::size_t> index;
    // Later duplicates overwrite earlier ones, so an id maps to its last node, as
    // SharedIdsTakeEdgesOnTheLaterNode expects.
    for (std::size_t i = 0; i < n; ++i) index[model.nodes[i].id] = i;
    for (int t = 0; t < iterations; ++t) {
        std::vector<GravityPoint> f(n);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                const double dx = p[j].x - p[i].x;
                const double dy = p[j].y - p[i].y;
                // q is floored at 1 so coincident nodes never divide by zero. Repulsion 36000 / q
                // acts along the unit direction and pushes i away from j.
                const double q = std::max(dx * dx + dy * dy, 1.0);
                const double force = 36000 / q;
                const double vx = (force * dx) / std::sqrt(q);
                const double vy = (force * dy) / std::sqrt(q);
                // Equal and opposite: i receives -v and j receives +v.
                f[i].x -= vx;
                f[i].y -= vy;
                f[j].x += vx;
                f[j].y += vy;
            }
        }
        for (const auto& e : model.edges) {
            // Edges with either end missing from the nodes exert nothing.
            if (!index.contains(e.subject) || !index.contains(e.object)) continue;
            const std::size_t s = index[e.subject];
            const std::size_t o = index[e.object];
            const double dx = p[o].x - p[s].x;
            const double dy = p[o].y - p[s].y;
            const double q = std::max(dx * dx + dy * dy, 1.0);
            const double r = std::sqrt(q);
            // The default spring, used for every other predicate such as "uses", "references" and
            // "verifies".
            double length = 300;
            double k = 0.006;
            if (e.predicate == "contains") {
                length = 250;
                k = 0.018;
            } else if (e.predicate == "provides" || e.predicate == "implements" || e.predicate == "exposes") {
                length = 230;
                k = 0.013;
            } else if (e.predicate == "depends-on") {
                length = 280;
                k = 0.009;
            }
            // Positive when the edge is longer than its rest length, pulling the ends together,
            // and negative when shorter.
            const double vx = (dx * ((r - length) * k)) / r;
            const double vy = (dy * ((r - length) * k)) / r;
            f[s].x += vx;
            f[s].y += vy;
            f[o].x -= vx;
            f[o].y -= vy;
            if (e.predicate == "contains") {
                // The contains bias pulls the child down until it sits 96 + 64 = 160 below its
                // container and nudges the container the opposite way by 0.18 of that. In the hand
                // example b = -0.35, since m is 170 below s.
                const double b = (p[s].y + 96 + 64 - p[o].y) * 0.035;
                f[o].y += b;
                f[s].y += -0.18 * b;
            }
        }
        double sx = 0;
        double sy = 0;
        for (const auto& point : p) {
            sx += point.x;
            sy += point.y;
        }
        // The centroid comes from the start positions once per step and is shared by all nodes.
        const double cx = sx / static_cast<double>(n);
        const double cy = sy / static_cast<double>(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& kind = model.nodes[i].kind;
            // The centring weight depends on kind, its y part is scaled by 0.35, and systems are
            // also pulled toward y = 48 with a weight of 0.08.
            const double k = kind == "system"                          ? 0.0096
                             : kind == "module" || kind == "subsystem" ? 0.004
                             : kind == "interface"                     ? 0.0032
                                                                       : 0.0022;
            f[i].x += (cx - p[i].x) * k;
            f[i].y += ((cy - p[i].y) * k) * 0.35;
            if (kind == "system") f[i].y += (48 - p[i].y) * 0.08;
        }
        // Cooling: g is 1 at t = 0 and falls linearly to 1 - 0.72 * 179 / 180 = 0.284 at the last
        // of 180 steps. The scaled force is then clamped to ±18 per axis.
        const double g = (static_cast<double>(t) / -180) * 0.72 + 1;
        for (std::size_t i = 0; i < n; ++i) {
            p[i].x += std::clamp(f[i].x * g, -18.0, 18.0);
            p[i].y += std::clamp(f[i].y * g, -18.0, 18.0);
        }
    }
    // Unrounded doubles, compared with gravity_points bit for bit.
    return p;
}

TEST(GravityLayout, SameBitsAsThePlainFormulas) {
    GraphProjectionModel model;
    const char* const kinds[] = {"system", "module", "interface", "type", "function", "subsystem", "test"};
    // (i * 5) % 7 runs through all seven kinds, since 5 and 7 are coprime.
    for (int i = 0; i < 37; ++i) model.nodes.push_back(node("n" + std::to_string(i), kinds[(i * 5) % 7]));
    const char* const predicates[] = {"contains", "uses", "depends-on", "implements", "exposes", "verifies"};
    for (int i = 1; i < 37; ++i) {
        // (i * 7) % i is 0 for every i, so n0 is the subject of each edge and n1 to n36 are the
        // objects. Predicates cycle through six, "verifies" taking the default spring.
        model.edges.push_back(edge("n" + std::to_string((i * 7) % i), predicates[i % 6], "n" + std::to_string(i)));
    }
    // One dangling edge checks that the skip matches too.
    model.edges.push_back(edge("n3", "uses", "ghost"));
    // One and two steps check the first moves, and 180 covers the whole cooling schedule, all
    // compared with exact equality.
    for (const int iterations : {1, 2, 180}) {
        const auto expected = reference_gravity(model, iterations);
        const auto actual = gravity_points(model, iterations);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].x, expected[i].x) << iterations << " " << i;
            EXPECT_EQ(actual[i].y, expected[i].y) << iterations << " " << i;
        }
    }
}

// Generated graphs of many sizes: a system over modules of about 20 elements,
// each contained by its module, every third using an element of the next.
GraphProjectionModel generated_graph(std::size_t nodes) {
    static const char* const kKinds[] = {"type", "function", "interface", "constant", "test", "requirement"};
    GraphProjectionModel model;
    // Zero nodes give an empty model. Otherwise node 0 is the system sys.
    if (nodes == 0) return model;
    model.nodes.push_back(node("sys", "system"));
    std::string module;
    std::size_t module_index = 0;
    for (std::size_t i = 1; i < nodes; ++i) {
        // Indices 1, 21, 41 and so on start modules m0, m1, …, each contained by sys. Every other
        // index becomes an element of the current module, its kind cycling with i % 6.
        if (i % 20 == 1) {
            module = "sys.m" + std::to_string(module_index++);
            model.nodes.push_back(node(module, "module"));
            model.edges.push_back(edge("sys", "contains", module));
            continue;
        }
        const std::string id = module + ".e" + std::to_string(i);
        model.nodes.push_back(node(id, kKinds[i % 6]));
        model.edges.push_back(edge(module, "contains", id));
        // Every third element uses element i + 20, which always lies in the next module, since
        // module_index has already advanced past the current one. Example: i = 3 under sys.m0
        // targets sys.m1.e23. The check i + 20 < nodes keeps the target among the nodes.
        if (i % 3 == 0 && i + 20 < nodes) {
            model.edges.push_back(
                edge(id, "uses", "sys.m" + std::to_string(module_index) + ".e" + std::to_string(i + 20)));
        }
    }
    return model;
}

// FNV-1a over the bits of every coordinate, x then y, in node order.
std::uint64_t position_bits_hash(const std::vector<GravityPoint>& points) {
    // The 64-bit FNV-1a offset basis, with the matching prime below.
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto& p : points) {
        for (const double v : {p.x, p.y}) {
            std::uint64_t bits = 0;
            // memcpy reads the raw bit pattern, so the hash separates values that compare equal,
            // such as 0.0 and -0.0, and is stricter than ==.
            std::memcpy(&bits, &v, sizeof bits);
            for (int b = 0; b < 8; ++b) {
                // Bytes are taken from the least significant up by shifting, so the hash does not
                // depend on the host's byte order.
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

// Every size up to three blocks of any vector width, with every remainder,
// against the formulas transcribed pair by pair.
TEST(GravityLayout, SameBitsAsThePlainFormulasAtEverySmallSize) {
    // Generated graphs of 1 to 53 nodes, each run for 1 and 7 steps, must hash the same as the
    // reference.
    for (std::size_t n = 1; n <= 53; ++n) {
        const auto model = generated_graph(n);
        for (const int iterations : {1, 7}) {
            EXPECT_EQ(position_bits_hash(gravity_points(model, iterations)),
                      position_bits_hash(reference_gravity(model, iterations)))
                << n << " nodes, " << iterations << " steps";
        }
    }
}

// Every vector build this processor runs gives the bits of the plain formulas,
// at sizes around each width's blocks.
TEST(GravityLayout, EveryVectorWidthGivesTheSameBits) {
    std::size_t builds = 0;
    for (const std::size_t lanes : {8u, 4u, 2u, 1u}) {
        for (const std::size_t n : {1u, 7u, 8u, 9u, 17u, 31u, 40u, 67u}) {
            const auto model = generated_graph(n);
            // An empty result means this build or processor cannot run that width, and the break
            // moves on to the next width.
            const auto points = gravity_points_in_lanes(model, 5, lanes);
            if (!points) break;
            // A width is counted once, at its first size. At least one must run, so the test
            // cannot pass with every width skipped.
            if (n == 1) ++builds;
            EXPECT_EQ(position_bits_hash(*points), position_bits_hash(reference_gravity(model, 5)))
                << lanes << " lanes, " << n << " nodes";
        }
    }
    EXPECT_GE(builds, 1u);
}

// The exact positions of whole layouts, as computed by the first
// implementation: any faster arrangement must keep every bit.
TEST(GravityLayout, PinnedPositionBits) {
    // Hashes of the positions after 180 steps on generated graphs, pinned for five sizes.
    const std::pair<std::size_t, std::uint64_t> cases[] = {
        {2, 0xa3898181539ac148ull},   {9, 0x1380039523af6ae5ull},   {61, 0xdb63d67fbc4fa2d8ull},
        {203, 0x3babac469032c04eull}, {503, 0x3e34faa04351b07bull},
    };
    for (const auto& [nodes, expected] : cases) {
        const auto points = gravity_points(generated_graph(nodes), 180);
        EXPECT_EQ(position_bits_hash(points), expected) << nodes << " nodes";
    }
    // The drawn document of a mid-sized layout, byte for byte.
    SvgRenderOptions options;
    options.layout = SvgLayout::Gravity;
    options.edges = SvgEdges::On;
    // An SVG drawn with the gravity layout and edges on, hashed byte by byte with the same FNV-1a
    // constants. Its length is pinned as well.
    const std::string svg = render_svg_with_options(generated_graph(77), options);
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : svg) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    EXPECT_EQ(svg.size(), 126451u);
    EXPECT_EQ(hash, 0x93cce3bc4a2c202bull);
}

TEST(GravityLayout, RoundsHalvesAwayFromZeroAndSaturates) {
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3. Values beyond the int32 range saturate
    // at its bounds, NaN gives 0 and +infinity gives the maximum.
    EXPECT_EQ(round_to_int32(2.5), 3);
    EXPECT_EQ(round_to_int32(-2.5), -3);
    EXPECT_EQ(round_to_int32(2.4999), 2);
    EXPECT_EQ(round_to_int32(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(round_to_int32(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(round_to_int32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(round_to_int32(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace vf::graph
