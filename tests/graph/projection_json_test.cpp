// The graph projection model's JSON form.

#include <gtest/gtest.h>

#include <string>

#include "graph/projection.hpp"

namespace vf::graph {
namespace {

// The empty model still writes the type tag first; nodes and edges then appear as empty arrays on
// one line each. Indentation is two spaces per level, and the text has no trailing newline.
TEST(GraphProjectionJson, EmptyModelHasEmptyLists) {
    EXPECT_EQ(to_json_text(GraphProjectionModel{}),
              "{\n  \"type\": \"vfg_graph_projection_model\",\n  \"nodes\": [],\n  \"edges\": []\n}");
}

// Optional members are written only when they carry something: "core" has no name and multiplicity
// 1, so only id and kind appear, while "merged" also writes multiplicity 3, source_ids and
// provenance. The first provenance entry has no span, so its source_span member is left out rather
// than written as null. Members keep one fixed order around that gap.
TEST(GraphProjectionJson, OptionalMembersOnlyWhenTheyCarrySomething) {
    GraphProjectionModel model;
    model.nodes.push_back(GraphNode{"core", "module", std::nullopt, 1, {}, {}});
    model.nodes.push_back(GraphNode{"api", "interface", std::string("api"), 1, {}, {}});
    GraphNode merged{"aggregate:test:smoke", "test", std::string("smoke"), 3, {"t1", "t2", "t3"}, {}};
    merged.provenance.push_back(GraphNodeProvenance{"t2", "a / b", "src/a.rs", std::nullopt, "free_function", "a::b"});
    merged.provenance.push_back(GraphNodeProvenance{"t3", "c", "src/c.rs", GraphSourceSpan{5, 1, 5, 4}, "struct", "c"});
    model.nodes.push_back(merged);
    model.edges.push_back(GraphEdge{"r1", "core", "depends-on", "api"});
    EXPECT_EQ(to_json_text(model), R"({
  "type": "vfg_graph_projection_model",
  "nodes": [
    {
      "id": "core",
      "kind": "module"
    },
    {
      "id": "api",
      "kind": "interface",
      "name": "api"
    },
    {
      "id": "aggregate:test:smoke",
      "kind": "test",
      "name": "smoke",
      "multiplicity": 3,
      "source_ids": [
        "t1",
        "t2",
        "t3"
      ],
      "provenance": [
        {
          "canonical_id": "t2",
          "readable_path": "a / b",
          "source_file": "src/a.rs",
          "evidence_kind": "free_function",
          "rust_path": "a::b"
        },
        {
          "canonical_id": "t3",
          "readable_path": "c",
          "source_file": "src/c.rs",
          "source_span": {
            "start_line": 5,
            "start_column": 1,
            "end_line": 5,
            "end_column": 4
          },
          "evidence_kind": "struct",
          "rust_path": "c"
        }
      ]
    }
  ],
  "edges": [
    {
      "id": "r1",
      "subject": "core",
      "predicate": "depends-on",
      "object": "api"
    }
  ]
})");
}

TEST(GraphProjectionJson, TextsAreEscapedOnlyWhereJsonNeedsIt) {
    GraphProjectionModel model;
    model.nodes.push_back(GraphNode{"q\"b\\s/", "module", std::string("line\nbreak\x01\x1f\u00e9"), 0, {}, {}});
    EXPECT_EQ(to_json_text(model), R"({
  "type": "vfg_graph_projection_model",
  "nodes": [
    {
      "id": "q\"b\\s/",
      "kind": "module",
      "name": "line\nbreak\u0001\u001fé",
      "multiplicity": 0
    }
  ],
  "edges": []
})");
}

// 20000 nodes and 20000 edges make the text long enough that write_json_pieces must call the sink
// more than once. The concatenated pieces must equal to_json_text byte for byte.
TEST(GraphProjectionJson, PiecesGiveTheSameText) {
    GraphProjectionModel model;
    for (int i = 0; i < 20000; ++i) {
        model.nodes.push_back(GraphNode{"n" + std::to_string(i), "module", std::nullopt, 1, {}, {}});
        model.edges.push_back(GraphEdge{"e" + std::to_string(i), "n0", "uses", "n" + std::to_string(i)});
    }
    std::string joined;
    int pieces = 0;
    // The sink appends each piece and counts it, returning a default Status, and the whole call is
    // asserted to end ok.
    ASSERT_TRUE(write_json_pieces(model, [&](std::string_view piece) -> Status {
                    joined += piece;
                    ++pieces;
                    return {};
                }).ok());
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(joined, to_json_text(model));
}

}  // namespace
}  // namespace vf::graph
