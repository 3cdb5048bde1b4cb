// The text graph.

#include "graph/text_graph.hpp"

#include <gtest/gtest.h>

#include <string>

#include "graph/projector.hpp"

namespace vf::graph {
namespace {

// An empty model still yields the title, a blank line, the NODES heading, a blank line and the
// EDGES heading, so the two sections are written even when they have nothing in them.
TEST(TextGraph, EmptyModel) { EXPECT_EQ(render_text(GraphProjectionModel{}), "VFG SYSTEM GRAPH\n\nNODES\n\nEDGES\n"); }

TEST(TextGraph, NodeAndEdgeLines) {
    GraphProjectionModel model;
    // Each node shows its own rule. A missing label, or one equal to the id, is left out ("core",
    // "api"). "API2" differs only in case and is shown, so the comparison is case-sensitive. A
    // count of 0 or 1 adds no multiplier. With a distinct label the "× n" goes inside the
    // parentheses; with no shown label it follows the id. Ids and labels are copied as they are,
    // with no escaping of newlines or quotes.
    model.nodes = {
        GraphNode{"core", "module", std::nullopt, 1, {}, {}},
        GraphNode{"api", "interface", std::string("api"), 1, {}, {}},
        GraphNode{"api2", "interface", std::string("API2"), 1, {}, {}},
        GraphNode{"zero", "test", std::string("Zero"), 0, {}, {}},
        GraphNode{"aggregate:module:Core", "module", std::string("Core"), 3, {"a", "b", "c"}, {}},
        GraphNode{"m", "module", std::string("m"), 2, {"x", "y"}, {}},
        GraphNode{"we ird\nid", "type", std::string("Größe \"q\""), 1, {}, {}},
    };
    // Edges print as "subject --predicate--> object" in the order given. The first field of each
    // edge does not appear in the text, and an edge from a node to itself is allowed.
    model.edges = {GraphEdge{"r", "a", "depends-on", "b"}, GraphEdge{"s", "m", "contains", "m"}};
    EXPECT_EQ(render_text(model),
              "VFG SYSTEM GRAPH\n\nNODES\n"
              "[module] core\n"
              "[interface] api\n"
              "[interface] api2 (API2)\n"
              "[test] zero (Zero)\n"
              "[module] aggregate:module:Core (Core \u00d7 3)\n"
              "[module] m \u00d7 2\n"
              "[type] we ird\nid (Größe \"q\")\n"
              "\nEDGES\n"
              "a --depends-on--> b\n"
              "m --contains--> m\n");
}

TEST(TextGraph, PiecesGiveTheSameText) {
    GraphProjectionModel model;
    // 60000 nodes and edges make the text long enough that the sink is called more than once.
    for (int i = 0; i < 60000; ++i) {
        model.nodes.push_back(GraphNode{"node" + std::to_string(i), "module", std::string("N"), 1, {}, {}});
        model.edges.push_back(GraphEdge{"e", "node0", "uses", "node" + std::to_string(i)});
    }
    std::string joined;
    int pieces = 0;
    // The sink returns an empty Status to go on. The pieces joined in order must match render_text
    // byte for byte, so splitting never drops or changes text.
    ASSERT_TRUE(render_text_pieces(model, [&](std::string_view piece) -> Status {
                    joined += piece;
                    ++pieces;
                    return {};
                }).ok());
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(joined, render_text(model));
}

// A single Module element projects to a "[module]" node with no label and no edges, which is the
// same text as rendering the default projection.
TEST(TextGraph, ProjectTextUsesTheDefaultProjection) {
    model::CanonicalSystemModel m;
    model::CanonicalElement element;
    element.kind = model::ElementKind::Module;
    element.id = "core";
    m.elements.push_back(element);
    EXPECT_EQ(GraphProjector::project_text(m), "VFG SYSTEM GRAPH\n\nNODES\n[module] core\n\nEDGES\n");
}

}  // namespace
}  // namespace vf::graph
