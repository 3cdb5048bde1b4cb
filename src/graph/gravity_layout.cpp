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

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graph/layout.hpp"

namespace vf::graph {

namespace {

// Caps the number of steps and is also the divisor of the cooling ramp; the step factor is 1 at t
// = 0, 0.64 at t = 90 and about 0.284 at t = 179.
constexpr int kIterations = 180;
constexpr double kRepulsion = 36000.0;
constexpr double kSmallestSquaredDistance = 1.0;
// A contained node is pulled toward 96 + 64 = 160 below its container's y; see the bias step in
// simulate.
constexpr double kContainedOffset = 96.0;
constexpr double kContainedBoxHeight = 64.0;
constexpr double kContainmentBias = 0.035;
constexpr double kContainerReaction = -0.18;
// Vertical centring is 35% of the horizontal pull, so layouts spread wider than tall.
constexpr double kVerticalCentring = 0.35;
// Each system node is also pulled toward y = 48 with 8% of its distance per step.
constexpr double kSystemAnchorY = 48.0;
constexpr double kSystemAnchorStrength = 0.08;
// No node moves more than 18 on either axis in one step, whatever the force.
constexpr double kStepLimit = 18.0;
constexpr double kCooling = 0.72;
// After simulation the smallest x and smallest y are shifted to land on 48.
constexpr double kFinalMargin = 48.0;

constexpr std::size_t kGridColumns = 8;
constexpr double kGridPitchX = 260.0;
constexpr double kGridPitchY = 170.0;
constexpr double kGridOrigin = 48.0;
// Every system node starts here, whatever its index, so several systems start on the same point.
constexpr GravityPoint kSystemStart{958.0, 48.0};

struct Spring {
    double length;
    double strength;
};

// Rest length and stiffness per edge predicate: "contains" is the stiffest, and unknown predicates
// get the longest and weakest spring.
Spring spring_for(std::string_view predicate) {
    if (predicate == "contains") return {250.0, 0.018};
    if (predicate == "provides" || predicate == "implements" || predicate == "exposes") return {230.0, 0.013};
    if (predicate == "depends-on") return {280.0, 0.009};
    return {300.0, 0.006};
}

// Strength of the pull toward the mean position per node kind; systems pull hardest and unlisted
// kinds least.
double centring_for(std::string_view kind) {
    if (kind == "system") return 0.0096;
    if (kind == "module" || kind == "subsystem") return 0.004;
    if (kind == "interface") return 0.0032;
    return 0.0022;
}

// The squared distance, at least 1 (a NaN gives 1).
double at_least_one(double squared) { return squared > kSmallestSquaredDistance ? squared : kSmallestSquaredDistance; }

// Non-system nodes start on an 8-column grid by index, and contained nodes start one row lower.
// For example, index 10 gives column 2 and row 1, so (568, 218), or (568, 388) when contained.
GravityPoint start_point(std::size_t index, const GraphNode& node, bool is_contained) {
    if (node.kind == "system") return kSystemStart;
    const double column = static_cast<double>(index % kGridColumns);
    const double row = static_cast<double>(index / kGridColumns) + (is_contained ? 1.0 : 0.0);
    return {column * kGridPitchX + kGridOrigin, row * kGridPitchY + kGridOrigin};
}

// The repulsion step in three builds of one kernel: eight, four and two lanes
// (AVX-512, AVX2, SSE2), or one lane elsewhere. Each lane does the same
// correctly rounded operations in the same order as the scalar formulas (no
// fused multiply-add in any of them), so every build gives the same bits and
// the widest one the processor has is taken at run time.
#define KERNEL_TARGET
#if defined(__SSE2__)
namespace baseline {
constexpr std::size_t Lanes = 2;
using V = __m128d;
inline V load(const double* p) { return _mm_loadu_pd(p); }
inline void store(double* p, V v) { _mm_storeu_pd(p, v); }
inline V broadcast(double v) { return _mm_set1_pd(v); }
inline V add(V a, V b) { return _mm_add_pd(a, b); }
inline V sub(V a, V b) { return _mm_sub_pd(a, b); }
inline V mul(V a, V b) { return _mm_mul_pd(a, b); }
inline V div(V a, V b) { return _mm_div_pd(a, b); }
inline V sqrt(V a) { return _mm_sqrt_pd(a); }
inline V max(V a, V b) { return _mm_max_pd(a, b); }
// Transposes a 2x2 block: {a0,a1},{b0,b1} becomes {a0,b0},{a1,b1}. low is kept aside because v[0]
// is still read when v[1] is written.
inline void transpose(V (&v)[Lanes]) {
    const V low = _mm_unpacklo_pd(v[0], v[1]);
    v[1] = _mm_unpackhi_pd(v[0], v[1]);
    v[0] = low;
}
#include "graph/repulsion_kernel.inc"
}  // namespace baseline
#else
namespace baseline {
// The one-lane build for targets without SSE2; each operation is the plain scalar one.
constexpr std::size_t Lanes = 1;
using V = double;
inline V load(const double* p) { return *p; }
inline void store(double* p, V v) { *p = v; }
inline V broadcast(double v) { return v; }
inline V add(V a, V b) { return a + b; }
inline V sub(V a, V b) { return a - b; }
inline V mul(V a, V b) { return a * b; }
inline V div(V a, V b) { return a / b; }
inline V sqrt(V a) { return __builtin_sqrt(a); }
inline V max(V a, V b) { return a > b ? a : b; }
// A one-lane block is its own transpose, so nothing is done.
inline void transpose(V (&)[Lanes]) {}
#include "graph/repulsion_kernel.inc"
}  // namespace baseline
#endif
#undef KERNEL_TARGET

#if defined(__x86_64__)
// The target attribute lets these functions use AVX2 even when the file's base target lacks it, so
// they must only run after the run-time check in repulsion_in_lanes.
#define KERNEL_TARGET __attribute__((target("avx2")))
namespace avx2 {
constexpr std::size_t Lanes = 4;
using V = __m256d;
KERNEL_TARGET inline V load(const double* p) { return _mm256_loadu_pd(p); }
KERNEL_TARGET inline void store(double* p, V v) { _mm256_storeu_pd(p, v); }
KERNEL_TARGET inline V broadcast(double v) { return _mm256_set1_pd(v); }
KERNEL_TARGET inline V add(V a, V b) { return _mm256_add_pd(a, b); }
KERNEL_TARGET inline V sub(V a, V b) { return _mm256_sub_pd(a, b); }
KERNEL_TARGET inline V mul(V a, V b) { return _mm256_mul_pd(a, b); }
KERNEL_TARGET inline V div(V a, V b) { return _mm256_div_pd(a, b); }
KERNEL_TARGET inline V sqrt(V a) { return _mm256_sqrt_pd(a); }
KERNEL_TARGET inline V max(V a, V b) { return _mm256_max_pd(a, b); }
// Unpacking pairs inside each 128-bit half, then recombining the halves of the temporaries, turns
// four rows of four lanes into four columns.
KERNEL_TARGET inline void transpose(V (&v)[Lanes]) {
    const V t0 = _mm256_unpacklo_pd(v[0], v[1]);
    const V t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const V t2 = _mm256_unpacklo_pd(v[2], v[3]);
    const V t3 = _mm256_unpackhi_pd(v[2], v[3]);
    v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}
#include "graph/repulsion_kernel.inc"
}  // namespace avx2
#undef KERNEL_TARGET

// Same pattern as the AVX2 build, gated at run time on avx512f.
#define KERNEL_TARGET __attribute__((target("avx512f")))
namespace avx512 {
constexpr std::size_t Lanes = 8;
using V = __m512d;
KERNEL_TARGET inline V load(const double* p) { return _mm512_loadu_pd(p); }
KERNEL_TARGET inline void store(double* p, V v) { _mm512_storeu_pd(p, v); }
KERNEL_TARGET inline V broadcast(double v) { return _mm512_set1_pd(v); }
KERNEL_TARGET inline V add(V a, V b) { return _mm512_add_pd(a, b); }
KERNEL_TARGET inline V sub(V a, V b) { return _mm512_sub_pd(a, b); }
KERNEL_TARGET inline V mul(V a, V b) { return _mm512_mul_pd(a, b); }
KERNEL_TARGET inline V div(V a, V b) { return _mm512_div_pd(a, b); }
// Here and in transpose, the merge-masked forms with every lane set: the same
// instructions, without the undefined pass-through operand g++ 12 warns about.
KERNEL_TARGET inline V sqrt(V a) { return _mm512_mask_sqrt_pd(a, 0xff, a); }
KERNEL_TARGET inline V max(V a, V b) { return _mm512_mask_max_pd(a, 0xff, a, b); }
// Pairs of lanes, then pairs of 128-bit quarters twice.
KERNEL_TARGET inline void transpose(V (&v)[Lanes]) {
    V t[Lanes];
    for (std::size_t k = 0; k < Lanes; k += 2) {
        t[k] = _mm512_mask_unpacklo_pd(v[k], 0xff, v[k], v[k + 1]);
        t[k + 1] = _mm512_mask_unpackhi_pd(v[k], 0xff, v[k], v[k + 1]);
    }
    V u[Lanes];
    for (std::size_t k = 0; k < Lanes; k += 4) {
        u[k] = _mm512_mask_shuffle_f64x2(t[k], 0xff, t[k], t[k + 2], 0x88);
        u[k + 1] = _mm512_mask_shuffle_f64x2(t[k + 1], 0xff, t[k + 1], t[k + 3], 0x88);
        u[k + 2] = _mm512_mask_shuffle_f64x2(t[k], 0xff, t[k], t[k + 2], 0xdd);
        u[k + 3] = _mm512_mask_shuffle_f64x2(t[k + 1], 0xff, t[k + 1], t[k + 3], 0xdd);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        v[k] = _mm512_mask_shuffle_f64x2(u[k], 0xff, u[k], u[k + 4], 0x88);
        v[k + 4] = _mm512_mask_shuffle_f64x2(u[k], 0xff, u[k], u[k + 4], 0xdd);
    }
}
#include "graph/repulsion_kernel.inc"
}  // namespace avx512
#undef KERNEL_TARGET
#endif

using RepulsionForces = void (*)(const double*, const double*, std::size_t, double*, double*);

// The build of `lanes` lanes, when this processor runs it.
RepulsionForces repulsion_in_lanes(std::size_t lanes) {
#if defined(__x86_64__)
    // Fills in the processor feature data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    // Null when the processor lacks the extension. A count that matches no build, such as 3, also
    // ends in null at the last line.
    if (lanes == avx512::Lanes) return __builtin_cpu_supports("avx512f") ? avx512::repulsion_forces : nullptr;
    if (lanes == avx2::Lanes) return __builtin_cpu_supports("avx2") ? avx2::repulsion_forces : nullptr;
#endif
    return lanes == baseline::Lanes ? baseline::repulsion_forces : nullptr;
}

// Tries 8, 4 and 2 lanes in that order. When the baseline was built without SSE2 its lane count is
// 1, so the 2 request is null too and the loop falls through to the one-lane baseline.
RepulsionForces widest_repulsion() {
    for (const std::size_t lanes : {8, 4, 2}) {
        if (const RepulsionForces build = repulsion_in_lanes(lanes)) return build;
    }
    return baseline::repulsion_forces;
}

// An edge reduced to its node indices and spring.
struct SpringEdge {
    std::size_t subject;
    std::size_t object;
    Spring spring;
    // Set only for "contains" edges, which also get the vertical containment bias.
    bool contains;
};

}  // namespace

// Recomputes, for the node at this index, the start point simulate gives it. It scans every edge
// per call, so calling it for every node costs nodes times edges.
GravityPoint initial_gravity_point(std::size_t index, const GraphNode& node, const GraphProjectionModel& model) {
    const bool is_contained = std::any_of(model.edges.begin(), model.edges.end(), [&node](const GraphEdge& edge) {
        return edge.predicate == "contains" && edge.object == node.id;
    });
    return start_point(index, node, is_contained);
}

namespace {

// The start points moved through `iterations` steps, the repulsion computed by
// `repulsion_forces`.
std::vector<GravityPoint> simulate(const GraphProjectionModel& model, int iterations,
                                   RepulsionForces repulsion_forces) {
    const std::size_t n = model.nodes.size();
    std::vector<GravityPoint> points;
    // An empty model gives no points; layout_nodes_gravity then returns no nodes.
    if (n == 0) return points;

    // The sets and maps hold string_views into the model, so the model must outlive this call.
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

    // Kind-based values are worked out once here, so the step loop compares no strings.
    std::vector<double> centring(n);
    std::vector<char> is_system(n);
    for (std::size_t i = 0; i < n; ++i) {
        centring[i] = centring_for(model.nodes[i].kind);
        is_system[i] = model.nodes[i].kind == "system" ? 1 : 0;
    }

    // force gathers the three kinds of force per node. xs, ys, fx and fy are the per-axis arrays
    // the lane kernels read and write.
    std::vector<GravityPoint> force(n);
    std::vector<double> xs(n);
    std::vector<double> ys(n);
    std::vector<double> fx(n);
    std::vector<double> fy(n);
    const double count = static_cast<double>(n);
    // A negative count runs no steps and returns the start points; counts above 180 are cut to
    // 180.
    const int steps = std::clamp(iterations, 0, kIterations);
    for (int t = 0; t < steps; ++t) {
        // Repulsion between every pair, on coordinates laid out per axis.
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = points[i].x;
            ys[i] = points[i].y;
        }
        std::fill(fx.begin(), fx.end(), 0.0);
        std::fill(fy.begin(), fy.end(), 0.0);
        repulsion_forces(xs.data(), ys.data(), n, fx.data(), fy.data());
        for (std::size_t i = 0; i < n; ++i) force[i] = GravityPoint{fx[i], fy[i]};

        // Springs along the edges, with the containment bias.
        for (const SpringEdge& edge : springs) {
            // Forces read positions from the start of the step; points change only in the move
            // loop below.
            const GravityPoint& s = points[edge.subject];
            const GravityPoint& o = points[edge.object];
            const double dx = o.x - s.x;
            const double dy = o.y - s.y;
            // r is at least 1, so ends on the same point do not divide by zero; for them dx and dy
            // are 0, so the spring adds nothing.
            const double q = at_least_one(dx * dx + dy * dy);
            const double r = std::sqrt(q);
            // A stretched spring pulls its ends together. For a "contains" edge with dx = 300 and
            // dy = 400, r = 500 and pull = 250 x 0.018 = 4.5, so vx = 2.7 and vy = 3.6 go to the
            // subject and are taken from the object.
            const double pull = (r - edge.spring.length) * edge.spring.strength;
            const double vx = (dx * pull) / r;
            const double vy = (dy * pull) / r;
            force[edge.subject].x += vx;
            force[edge.subject].y += vy;
            force[edge.object].x -= vx;
            force[edge.object].y -= vy;
            if (edge.contains) {
                // For a container at y = 48 and a child at y = 100, bias = (48 + 160 - 100) x
                // 0.035 = 3.78 downward on the child, and the container gets -0.18 x 3.78 =
                // -0.6804.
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
        // The mean is taken over every node, systems included, before any node moves this step.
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
            // Each axis is clamped on its own. A force of 50 at cooling 0.5 gives 25, which is cut
            // to 18.
            points[i].x += std::clamp(force[i].x * cooling, -kStepLimit, kStepLimit);
            points[i].y += std::clamp(force[i].y * cooling, -kStepLimit, kStepLimit);
        }
    }
    return points;
}

}  // namespace

std::vector<GravityPoint> gravity_points(const GraphProjectionModel& model, int iterations) {
    // The build is chosen once, on the first call, and reused by every later call.
    static const RepulsionForces widest = widest_repulsion();
    return simulate(model, iterations, widest);
}

std::optional<std::vector<GravityPoint>> gravity_points_in_lanes(const GraphProjectionModel& model, int iterations,
                                                                 std::size_t lanes) {
    // Runs one named build, or gives nullopt when this processor or build has none with that many
    // lanes; every build gives the same positions.
    const RepulsionForces build = repulsion_in_lanes(lanes);
    if (build == nullptr) return std::nullopt;
    return simulate(model, iterations, build);
}

// NaN gives 0. Other values round half away from zero and saturate: 2.5 gives 3, -2.5 gives -3 and
// 3e9 gives 2147483647.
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
    // Shifts so the leftmost and topmost points land on the margin. A minimum x of -120 gives a
    // shift of 168.
    const double shift_x = kFinalMargin - min_x;
    const double shift_y = kFinalMargin - min_y;
    placed.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // points[i] belongs to model.nodes[i], so the output keeps the model's node order.
        placed.push_back(positioned_from_graph_node(model.nodes[i], round_to_int32(points[i].x + shift_x),
                                                    round_to_int32(points[i].y + shift_y)));
    }
    return placed;
}

}  // namespace vf::graph
