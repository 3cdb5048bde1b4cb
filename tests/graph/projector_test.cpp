// The graph projector: visibility of kinds and predicates, name aggregation and
// edge de-duplication, each case shown as the text graph of its projection.

#include "graph/projector.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/case_name.hpp"
#include "graph/text_graph.hpp"

namespace vf::graph {
namespace {

using model::ElementKind;
using model::RelationshipPredicate;

// Labels are chosen to collide: m.a and m.b are named Core, and the unnamed element with id "Core"
// is labelled by its id. t1 to t3 share "smoke" while t4 stands alone, so aggregation has one
// group of each kind to merge and one node to leave.
model::CanonicalSystemModel shared_model() {
    model::CanonicalSystemModel m;
    const auto element = [&m](ElementKind kind, const char* id, std::optional<std::string> name) {
        model::CanonicalElement e;
        e.kind = kind;
        e.id = id;
        e.name = std::move(name);
        m.elements.push_back(std::move(e));
    };
    element(ElementKind::System, "sys", "Shop");
    element(ElementKind::Module, "m.a", "Core");
    element(ElementKind::Module, "m.b", "Core");
    element(ElementKind::Module, "Core", std::nullopt);  // its label is its id: joins the Core modules
    element(ElementKind::Interface, "api", "Core");      // another kind: never joins them
    element(ElementKind::Test, "t1", "smoke");
    element(ElementKind::Test, "t2", "smoke");
    element(ElementKind::Test, "t3", "smoke");
    element(ElementKind::Test, "t4", "load");
    // A Relationship-kind element is absent from kAllNodes, so it never becomes a node.
    element(ElementKind::Relationship, "rel-1", std::nullopt);
    element(ElementKind::Function, "f", "f");

    const auto relationship = [&m](const char* id, RelationshipPredicate predicate, const char* subject,
                                   const char* object) {
        model::CanonicalRelationship r;
        r.id = id;
        r.predicate = predicate;
        r.subject_id = subject;
        r.object_id = object;
        m.relationships.push_back(std::move(r));
    };
    relationship("c1", RelationshipPredicate::Contains, "sys", "m.a");
    relationship("c2", RelationshipPredicate::Contains, "sys", "m.b");
    relationship("c3", RelationshipPredicate::Contains, "sys", "Core");
    relationship("c4", RelationshipPredicate::Contains, "sys", "api");
    relationship("d1", RelationshipPredicate::DependsOn, "m.a", "m.b");
    relationship("d2", RelationshipPredicate::DependsOn, "m.a", "m.b");  // same triple as d1
    relationship("u1", RelationshipPredicate::Uses, "m.a", "t1");
    relationship("u2", RelationshipPredicate::Uses, "m.a", "t2");
    relationship("u3", RelationshipPredicate::Uses, "m.a", "t3");
    relationship("u4", RelationshipPredicate::Uses, "m.a", "t4");
    relationship("x1", RelationshipPredicate::Exposes, "api", "f");
    relationship("c5", RelationshipPredicate::Contains, "api", "f");
    relationship("ref1", RelationshipPredicate::References, "sys", "rel-1");  // to a relationship: no node
    // The object id has no element, so this edge is missing from every expected edge list.
    relationship("ref2", RelationshipPredicate::References, "t4", "missing");
    return m;
}

// name becomes the test case's name through the generator passed to INSTANTIATE_TEST_SUITE_P.
// nodes and edges are the expected text lines, each ending in a newline, or empty when nothing
// survives.
struct ProjectionCase {
    const char* name;
    GraphProjectionOptions options;
    std::string nodes;
    std::string edges;
};

class GraphProjectorCases : public ::testing::TestWithParam<ProjectionCase> {};

// render_text gives a header, a blank line, NODES and the node lines, then a blank line, EDGES and
// the edge lines. Each case supplies only the two line blocks.
TEST_P(GraphProjectorCases, ProjectsAsExpected) {
    const auto& c = GetParam();
    const auto projection = GraphProjector::project_with_options(shared_model(), c.options);
    EXPECT_EQ(render_text(projection), "VFG SYSTEM GRAPH\n\nNODES\n" + c.nodes + "\nEDGES\n" + c.edges);
}

// Arguments are positional: shown kinds, hidden kinds, shown predicates, hidden predicates, then
// the aggregate flag. An empty show set leaves every kind or predicate shown.
GraphProjectionOptions options(std::set<std::string> show, std::set<std::string> hide,
                               std::set<std::string> show_relationships = {},
                               std::set<std::string> hide_relationships = {}, bool aggregate = false) {
    return GraphProjectionOptions{std::move(show), std::move(hide), std::move(show_relationships),
                                  std::move(hide_relationships), aggregate};
}

// Without aggregation, nodes keep the element order of shared_model. A line is "[kind] id (name)",
// and the bracketed name is dropped when absent ("Core") or equal to the id: f is named "f" and
// prints as "[function] f".
const std::string kAllNodes =
    "[system] sys (Shop)\n"
    "[module] m.a (Core)\n"
    "[module] m.b (Core)\n"
    "[module] Core\n"
    "[interface] api (Core)\n"
    "[test] t1 (smoke)\n"
    "[test] t2 (smoke)\n"
    "[test] t3 (smoke)\n"
    "[test] t4 (load)\n"
    "[function] f\n";

// Edges keep relationship order. d2 is dropped because it repeats d1's subject, predicate and
// object; ref1 (to a relationship) and ref2 (to a missing id) are dropped because they lack an
// endpoint node.
const std::string kAllEdges =
    "sys --contains--> m.a\n"
    "sys --contains--> m.b\n"
    "sys --contains--> Core\n"
    "sys --contains--> api\n"
    "m.a --depends-on--> m.b\n"
    "m.a --uses--> t1\n"
    "m.a --uses--> t2\n"
    "m.a --uses--> t3\n"
    "m.a --uses--> t4\n"
    "api --exposes--> f\n"
    "api --contains--> f\n";

// Kind and predicate names match exactly: "System", " module" and "depends_on" match nothing. An
// edge survives only with both ends visible. Aggregation sorts by kind name, then label ("load"
// before "smoke"), and rewrites endpoints to aggregate ids. So d1 becomes a self-loop on
// aggregate:module:Core, u1 to u3 collapse into one edge, and c1 to c3 into another.
INSTANTIATE_TEST_SUITE_P(
    Options, GraphProjectorCases,
    ::testing::Values(ProjectionCase{"Defaults", {}, kAllNodes, kAllEdges},
                      ProjectionCase{"HideWinsOverShow", options({"module"}, {"module"}), "", ""},
                      ProjectionCase{"KindNamesAreExact", options({"System", " module", "relationship"}, {}), "", ""},
                      ProjectionCase{"ShowTwoKinds", options({"system", "interface"}, {}),
                                     "[system] sys (Shop)\n[interface] api (Core)\n", "sys --contains--> api\n"},
                      ProjectionCase{"HideDropsTheEdgesOfHiddenNodes", options({}, {"test", "module"}),
                                     "[system] sys (Shop)\n[interface] api (Core)\n[function] f\n",
                                     "sys --contains--> api\napi --exposes--> f\napi --contains--> f\n"},
                      ProjectionCase{"PredicateNamesAreExact", options({}, {}, {"depends_on"}), kAllNodes, ""},
                      ProjectionCase{"ShowPredicates", options({}, {}, {"depends-on", "exposes"}), kAllNodes,
                                     "m.a --depends-on--> m.b\napi --exposes--> f\n"},
                      ProjectionCase{"HidePredicateWins", options({}, {}, {"depends-on", "exposes"}, {"depends-on"}),
                                     kAllNodes, "api --exposes--> f\n"},
                      ProjectionCase{"HidePredicates", options({}, {}, {}, {"contains", "uses"}), kAllNodes,
                                     "m.a --depends-on--> m.b\napi --exposes--> f\n"},
                      ProjectionCase{"AggregateSortsByKindThenLabel", options({}, {}, {}, {}, true),
                                     "[function] f\n"
                                     "[interface] api (Core)\n"
                                     "[module] aggregate:module:Core (Core \u00d7 3)\n"
                                     "[system] sys (Shop)\n"
                                     "[test] t4 (load)\n"
                                     "[test] aggregate:test:smoke (smoke \u00d7 3)\n",
                                     "sys --contains--> aggregate:module:Core\n"
                                     "sys --contains--> api\n"
                                     "aggregate:module:Core --depends-on--> aggregate:module:Core\n"
                                     "aggregate:module:Core --uses--> aggregate:test:smoke\n"
                                     "aggregate:module:Core --uses--> t4\n"
                                     "api --exposes--> f\n"
                                     "api --contains--> f\n"},
                      ProjectionCase{"AggregateOnlyTests", options({"test"}, {}, {}, {}, true),
                                     "[test] t4 (load)\n[test] aggregate:test:smoke (smoke \u00d7 3)\n", ""},
                      ProjectionCase{"AggregateWithoutSharedLabelsOnlySorts",
                                     options({"system", "interface", "function"}, {}, {}, {}, true),
                                     "[function] f\n[interface] api (Core)\n[system] sys (Shop)\n",
                                     "sys --contains--> api\napi --exposes--> f\napi --contains--> f\n"}),
    vf::testing::CaseName{});

// With module and test visible, the order is the module aggregate, t4, then the test aggregate, so
// nodes[1] is t4 with no members. source_ids follow element order. Each merged edge keeps the id
// of its first relationship: d1 over d2, u1 over u2 and u3. The contains edges vanish because sys
// is hidden.
TEST(GraphProjector, AggregatedNodeRecordsItsMembersAndTheFirstRelationship) {
    const auto projection =
        GraphProjector::project_with_options(shared_model(), options({"module", "test"}, {}, {}, {}, true));
    ASSERT_EQ(projection.nodes.size(), 3u);
    const GraphNode& modules = projection.nodes[0];
    EXPECT_EQ(modules.id, "aggregate:module:Core");
    EXPECT_EQ(modules.multiplicity, 3u);
    EXPECT_EQ(modules.source_ids, (std::vector<std::string>{"m.a", "m.b", "Core"}));
    EXPECT_EQ(projection.nodes[2].source_ids, (std::vector<std::string>{"t1", "t2", "t3"}));
    EXPECT_TRUE(projection.nodes[1].source_ids.empty());
    ASSERT_EQ(projection.edges.size(), 3u);
    EXPECT_EQ(projection.edges[0].id, "d1");
    EXPECT_EQ(projection.edges[1].id, "u1");
    EXPECT_EQ(projection.edges[2].id, "u4");
}

// Even an empty projection carries the type tag.
TEST(GraphProjector, EmptyModel) {
    const auto projection = GraphProjector::project(model::CanonicalSystemModel{});
    EXPECT_EQ(projection.type, "vfg_graph_projection_model");
    EXPECT_TRUE(projection.nodes.empty());
    EXPECT_TRUE(projection.edges.empty());
}

// Arguments are kind, show set and hide set. A kind is visible when the show set is empty or holds
// it exactly, and the hide set does not hold it. Prefixes ("modul") and other case ("Module") do
// not match, and hide wins over show.
TEST(GraphProjector, KindIsVisible) {
    EXPECT_TRUE(GraphProjector::kind_is_visible("module", {}, {}));
    EXPECT_TRUE(GraphProjector::kind_is_visible("module", {"module", "test"}, {"test"}));
    EXPECT_FALSE(GraphProjector::kind_is_visible("module", {"module"}, {"module"}));
    EXPECT_FALSE(GraphProjector::kind_is_visible("module", {"modul"}, {}));
    EXPECT_FALSE(GraphProjector::kind_is_visible("module", {"Module"}, {}));
    EXPECT_FALSE(GraphProjector::kind_is_visible("module", {}, {"module"}));
}

// An aggregated node's id may also be the id of an element: edges are still
// told apart by their node ids' texts.
TEST(GraphProjector, EdgesAreOneTripleOfNodeIdTexts) {
    model::CanonicalSystemModel m;
    const auto element = [&m](const char* id, const char* name) {
        model::CanonicalElement e;
        e.kind = ElementKind::Test;
        e.id = id;
        e.name = name;
        m.elements.push_back(std::move(e));
    };
    element("a", "smoke");
    element("b", "smoke");
    element("aggregate:test:smoke", "other");
    element("src", "src");
    const auto relationship = [&m](const char* id, const char* object) {
        model::CanonicalRelationship r;
        r.id = id;
        r.predicate = RelationshipPredicate::Uses;
        r.subject_id = "src";
        r.object_id = object;
        m.relationships.push_back(std::move(r));
    };
    // r1 targets the element whose own id is "aggregate:test:smoke", and r2 targets a, which is
    // rewritten to the aggregate of a and b. Both become "src uses aggregate:test:smoke", one text
    // triple, so one edge is kept. Nodes sort by label: "other", "smoke", "src".
    relationship("r1", "aggregate:test:smoke");
    relationship("r2", "a");
    auto with = options({}, {}, {}, {}, true);
    EXPECT_EQ(render_text(GraphProjector::project_with_options(m, with)),
              "VFG SYSTEM GRAPH\n\nNODES\n"
              "[test] aggregate:test:smoke (other)\n"
              "[test] aggregate:test:smoke (smoke \u00d7 2)\n"
              "[test] src\n"
              "\nEDGES\n"
              "src --uses--> aggregate:test:smoke\n");
}

}  // namespace
}  // namespace vf::graph
