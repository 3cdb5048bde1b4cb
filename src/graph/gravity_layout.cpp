// The gravity layout. Its positions are defined by the exact sequence of
// floating-point operations below, so this file is compiled without
// floating-point contraction (no fused multiply-add) and never with fast-math:
// every platform and build type must give the same positions.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graph/layout.hpp"

namespace vf::graph {

namespace {

constexpr int kIterations = 180;
constexpr double kRepulsion = 36000.0;
constexpr double kSmallestSquaredDistance = 1.0;
constexpr double kContainedOffset = 96.0;
constexpr double kContainedBoxHeight = 64.0;
constexpr double kContainmentBias = 0.035;
constexpr double kContainerReaction = -0.18;
constexpr double kVerticalCentring = 0.35;
constexpr double kSystemAnchorY = 48.0;
constexpr double kSystemAnchorStrength = 0.08;
constexpr double kStepLimit = 18.0;
constexpr double kCooling = 0.72;
constexpr double kFinalMargin = 48.0;

constexpr std::size_t kGridColumns = 8;
constexpr double kGridPitchX = 260.0;
constexpr double kGridPitchY = 170.0;
constexpr double kGridOrigin = 48.0;
constexpr GravityPoint kSystemStart{958.0, 48.0};

struct Spring {
    double length;
    double strength;
};

Spring spring_for(std::string_view predicate) {
    if (predicate == "contains") return {250.0, 0.018};
    if (predicate == "provides" || predicate == "implements" || predicate == "exposes") return {230.0, 0.013};
    if (predicate == "depends-on") return {280.0, 0.009};
    return {300.0, 0.006};
}

double centring_for(std::string_view kind) {
    if (kind == "system") return 0.0096;
    if (kind == "module" || kind == "subsystem") return 0.004;
    if (kind == "interface") return 0.0032;
    return 0.0022;
}

// The squared distance, at least 1 (a NaN gives 1).
double at_least_one(double squared) { return squared > kSmallestSquaredDistance ? squared : kSmallestSquaredDistance; }

GravityPoint start_point(std::size_t index, const GraphNode& node, bool is_contained) {
    if (node.kind == "system") return kSystemStart;
    const double column = static_cast<double>(index % kGridColumns);
    const double row = static_cast<double>(index / kGridColumns) + (is_contained ? 1.0 : 0.0);
    return {column * kGridPitchX + kGridOrigin, row * kGridPitchY + kGridOrigin};
}

// The repulsion push of node i on every node j > i:
// d = P[j] - P[i], q = max(|d|^2, 1), push = ((36000 / q) * d) / sqrt(q).
// Two nodes at a time where SSE2 is at hand: the same correctly rounded
// operations in the same order, so the same values as one at a time.
void repulsion_pushes(const std::vector<double>& xs, const std::vector<double>& ys, std::size_t i,
                      std::vector<double>& push_x, std::vector<double>& push_y) {
    const std::size_t n = xs.size();
    const double xi = xs[i];
    const double yi = ys[i];
    std::size_t j = i + 1;
#if defined(__SSE2__)
    const __m128d vxi = _mm_set1_pd(xi);
    const __m128d vyi = _mm_set1_pd(yi);
    const __m128d one = _mm_set1_pd(kSmallestSquaredDistance);
    const __m128d repulsion = _mm_set1_pd(kRepulsion);
    for (; j + 2 <= n; j += 2) {
        const __m128d dx = _mm_sub_pd(_mm_loadu_pd(&xs[j]), vxi);
        const __m128d dy = _mm_sub_pd(_mm_loadu_pd(&ys[j]), vyi);
        // maxpd returns its second operand when the first is NaN.
        const __m128d q = _mm_max_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), one);
        const __m128d f = _mm_div_pd(repulsion, q);
        const __m128d root = _mm_sqrt_pd(q);
        _mm_storeu_pd(&push_x[j], _mm_div_pd(_mm_mul_pd(f, dx), root));
        _mm_storeu_pd(&push_y[j], _mm_div_pd(_mm_mul_pd(f, dy), root));
    }
#endif
    for (; j < n; ++j) {
        const double dx = xs[j] - xi;
        const double dy = ys[j] - yi;
        const double q = at_least_one(dx * dx + dy * dy);
        const double f = kRepulsion / q;
        const double root = std::sqrt(q);
        push_x[j] = (f * dx) / root;
        push_y[j] = (f * dy) / root;
    }
}

// An edge reduced to its node indices and spring.
struct SpringEdge {
    std::size_t subject;
    std::size_t object;
    Spring spring;
    bool contains;
};

}  // namespace

GravityPoint initial_gravity_point(std::size_t index, const GraphNode& node, const GraphProjectionModel& model) {
    const bool is_contained = std::any_of(model.edges.begin(), model.edges.end(), [&node](const GraphEdge& edge) {
        return edge.predicate == "contains" && edge.object == node.id;
    });
    return start_point(index, node, is_contained);
}

std::vector<GravityPoint> gravity_points(const GraphProjectionModel& model, int iterations) {
    const std::size_t n = model.nodes.size();
    std::vector<GravityPoint> points;
    if (n == 0) return points;

    std::unordered_set<std::string_view> contained;
    for (const auto& edge : model.edges) {
        if (edge.predicate == "contains") contained.insert(edge.object);
    }
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        points.push_back(start_point(i, model.nodes[i], contained.contains(model.nodes[i].id)));
    }

    // Ids to indices, the later of two equal ids winning; edges with an end
    // that is no node are dropped once here instead of in every iteration.
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(n);
    for (std::size_t i = 0; i < n; ++i) index[model.nodes[i].id] = i;
    std::vector<SpringEdge> springs;
    springs.reserve(model.edges.size());
    for (const auto& edge : model.edges) {
        const auto subject = index.find(edge.subject);
        const auto object = index.find(edge.object);
        if (subject == index.end() || object == index.end()) continue;
        springs.push_back({subject->second, object->second, spring_for(edge.predicate), edge.predicate == "contains"});
    }

    std::vector<double> centring(n);
    std::vector<char> is_system(n);
    for (std::size_t i = 0; i < n; ++i) {
        centring[i] = centring_for(model.nodes[i].kind);
        is_system[i] = model.nodes[i].kind == "system" ? 1 : 0;
    }

    std::vector<GravityPoint> force(n);
    std::vector<double> push_x(n);
    std::vector<double> push_y(n);
    std::vector<double> xs(n);
    std::vector<double> ys(n);
    const double count = static_cast<double>(n);
    const int steps = std::clamp(iterations, 0, kIterations);
    for (int t = 0; t < steps; ++t) {
        std::fill(force.begin(), force.end(), GravityPoint{});

        // Repulsion between every pair. For one i the pushes on all j > i are
        // independent and computed in one pass; they are then added to the j
        // and subtracted from i in ascending j, the order of the pair loop.
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = points[i].x;
            ys[i] = points[i].y;
        }
        for (std::size_t i = 0; i < n; ++i) {
            repulsion_pushes(xs, ys, i, push_x, push_y);
            double fx = force[i].x;
            double fy = force[i].y;
            for (std::size_t j = i + 1; j < n; ++j) {
                fx -= push_x[j];
                fy -= push_y[j];
                force[j].x += push_x[j];
                force[j].y += push_y[j];
            }
            force[i].x = fx;
            force[i].y = fy;
        }

        // Springs along the edges, with the containment bias.
        for (const SpringEdge& edge : springs) {
            const GravityPoint& s = points[edge.subject];
            const GravityPoint& o = points[edge.object];
            const double dx = o.x - s.x;
            const double dy = o.y - s.y;
            const double q = at_least_one(dx * dx + dy * dy);
            const double r = std::sqrt(q);
            const double pull = (r - edge.spring.length) * edge.spring.strength;
            const double vx = (dx * pull) / r;
            const double vy = (dy * pull) / r;
            force[edge.subject].x += vx;
            force[edge.subject].y += vy;
            force[edge.object].x -= vx;
            force[edge.object].y -= vy;
            if (edge.contains) {
                const double bias = (s.y + kContainedOffset + kContainedBoxHeight - o.y) * kContainmentBias;
                force[edge.object].y += bias;
                force[edge.subject].y += kContainerReaction * bias;
            }
        }

        // Centring on the mean position; systems are also held near the top.
        double sum_x = 0;
        double sum_y = 0;
        for (const auto& p : points) {
            sum_x += p.x;
            sum_y += p.y;
        }
        const double cx = sum_x / count;
        const double cy = sum_y / count;
        for (std::size_t i = 0; i < n; ++i) {
            const double k = centring[i];
            force[i].x += (cx - points[i].x) * k;
            force[i].y += ((cy - points[i].y) * k) * kVerticalCentring;
            if (is_system[i]) force[i].y += (kSystemAnchorY - points[i].y) * kSystemAnchorStrength;
        }

        // Move, cooled and limited per axis.
        const double cooling = (static_cast<double>(t) / -static_cast<double>(kIterations)) * kCooling + 1.0;
        for (std::size_t i = 0; i < n; ++i) {
            points[i].x += std::clamp(force[i].x * cooling, -kStepLimit, kStepLimit);
            points[i].y += std::clamp(force[i].y * cooling, -kStepLimit, kStepLimit);
        }
    }
    return points;
}

std::int32_t round_to_int32(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(rounded);
}

std::vector<PositionedNode> layout_nodes_gravity(const GraphProjectionModel& model) {
    std::vector<GravityPoint> points = gravity_points(model, kIterations);
    std::vector<PositionedNode> placed;
    if (points.empty()) return placed;
    double min_x = points.front().x;
    double min_y = points.front().y;
    for (const auto& p : points) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
    }
    const double shift_x = kFinalMargin - min_x;
    const double shift_y = kFinalMargin - min_y;
    placed.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        placed.push_back(positioned_from_graph_node(model.nodes[i], round_to_int32(points[i].x + shift_x),
                                                    round_to_int32(points[i].y + shift_y)));
    }
    return placed;
}

}  // namespace vf::graph
