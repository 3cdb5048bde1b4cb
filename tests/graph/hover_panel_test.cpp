// Hover panel lines, heights and source link targets.

#include "graph/hover_panel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vf::graph {
namespace {

// The remaining fields keep their defaults. The panel lines show this as multiplicity 1 and no
// provenance.
PositionedNode module_node() {
    PositionedNode n;
    n.id = "core";
    n.kind = "module";
    return n;
}

// Field order: id, path, source file, optional span, evidence kind and symbol. Every record shares
// the same path, file and evidence.
GraphNodeProvenance record(std::string id, std::optional<GraphSourceSpan> span = std::nullopt) {
    return GraphNodeProvenance{id, "demo / model / Order", "src/lib.rs", span, "struct", "demo::model::Order"};
}

TEST(HoverPanel, NodeWithoutEvidence) {
    const PositionedNode n = module_node();
    // With no provenance the panel has seven lines: id, kind and multiplicity, then four
    // placeholders.
    EXPECT_EQ(node_tooltip_panel_lines(n),
              (std::vector<std::string>{"Canonical ID: core", "Kind: module", "Multiplicity: 1", "path: not recorded",
                                        "source: not recorded", "span: not recorded", "evidence: not attached"}));
    // The pinned heights, 172 for seven lines and 272 for twelve, both fit 32 plus 20 per line.
    EXPECT_EQ(node_tooltip_panel_height(n), 172);
}

TEST(HoverPanel, AggregatedNodeShowsItsOwnId) {
    // An aggregate id is shown as it stands, and multiplicity comes from the field.
    PositionedNode n = module_node();
    n.id = "aggregate:module:Core";
    n.multiplicity = 3;
    const auto lines = node_tooltip_panel_lines(n);
    EXPECT_EQ(lines[0], "Canonical ID: aggregate:module:Core");
    EXPECT_EQ(lines[2], "Multiplicity: 3");
}

TEST(HoverPanel, RecordsAddTheirEvidence) {
    PositionedNode n = module_node();
    // The first record's id replaces the node's id in the header. Each later record adds its own
    // Canonical ID line and four more lines. A span reads start line:column, an en dash, then end
    // line:column. Evidence joins kind and symbol with a middle dot.
    n.provenance = {record("demo.Order", GraphSourceSpan{12, 5, 14, 1}), record("demo.Other")};
    EXPECT_EQ(node_tooltip_panel_lines(n),
              (std::vector<std::string>{"Canonical ID: demo.Order", "Kind: module", "Multiplicity: 1",
                                        "path: demo / model / Order", "source: src/lib.rs", "span: 12:5\u201314:1",
                                        "evidence: struct \u00b7 demo::model::Order", "Canonical ID: demo.Other",
                                        "path: demo / model / Order", "source: src/lib.rs", "span: not recorded",
                                        "evidence: struct \u00b7 demo::model::Order"}));
    EXPECT_EQ(node_tooltip_panel_height(n), 272);
    // A single record gives seven lines again, so its height equals that of a node without
    // records.
    n.provenance.resize(1);
    EXPECT_EQ(node_tooltip_panel_height(n), 172);
}

TEST(SourceLinks, FileAndVscodeTargets) {
    const std::optional<std::string> root = "/work/demo";
    // A file link ignores the span. A vscode link appends the span's start line:column, or 1:1
    // when there is none. The absolute root yields three slashes after "file:".
    EXPECT_EQ(source_link_href(root, SvgSourceLinks::File, record("x")), "file:///work/demo/src/lib.rs");
    EXPECT_EQ(source_link_href(root, SvgSourceLinks::Vscode, record("x", GraphSourceSpan{12, 5, 14, 1})),
              "vscode://file/work/demo/src/lib.rs:12:5");
    EXPECT_EQ(source_link_href(root, SvgSourceLinks::Vscode, record("x")), "vscode://file/work/demo/src/lib.rs:1:1");
}

TEST(SourceLinks, PathsAreJoinedAndEscaped) {
    // The space and '#' in the root are escaped.
    EXPECT_EQ(source_link_href(std::string("/work/my demo#1"), SvgSourceLinks::File, record("x")),
              "file:///work/my%20demo%231/src/lib.rs");
    GraphNodeProvenance absolute = record("x");
    // An absolute source file replaces the root entirely, and its '?' and '%' are escaped.
    absolute.source_file = "/elsewhere/a?b%c.rs";
    EXPECT_EQ(source_link_href(std::string("/work/demo"), SvgSourceLinks::File, absolute),
              "file:///elsewhere/a%3Fb%25c.rs");
    GraphNodeProvenance windows = record("x");
    // Backslashes become slashes, and the drive path does not count as absolute, so it is joined
    // under the relative root, which gains a leading slash.
    windows.source_file = "C:\\work\\x.rs";
    EXPECT_EQ(source_link_href(std::string("relative"), SvgSourceLinks::File, windows),
              "file:///relative/C:/work/x.rs");
}

TEST(SourceLinks, UriPathEscapeTouchesOnlyFourCharacters) {
    // Only space, '#', '%' and '?' are escaped; '&' and the non-ASCII é pass through. Since '%' is
    // escaped again, an existing escape such as "%25" is not taken as already encoded.
    EXPECT_EQ(uri_path_escape("a b#c%d?e&f\u00e9"), "a%20b%23c%25d%3Fe&f\u00e9");
    EXPECT_EQ(uri_path_escape("%25"), "%2525");
}

}  // namespace
}  // namespace vf::graph
