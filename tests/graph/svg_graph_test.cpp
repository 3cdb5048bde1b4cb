// The SVG graph: whole documents compared with golden files (the hover
// script's body is replaced by a mark; its text is checked once on its own),
// and the geometry rules that are easiest to get wrong.

#include "graph/svg_graph.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graph/svg_text.hpp"

namespace vf::graph {
namespace {

namespace fs = std::filesystem;

// The directory comes from the build's VF_FIXTURES_DIR definition, and golden files live in its
// graph subdirectory.
const fs::path kFixtures = fs::path(VF_FIXTURES_DIR) / "graph";
// The golden files hold this mark in place of the hover script, so editing the script changes only
// ScriptHasNoCdataEnd and the EmptyModel expectation.
constexpr std::string_view kScriptMark = "    (hover script)\n";

// Binary mode compares line endings byte for byte. A missing file reads as empty text, so the
// comparison fails instead of aborting.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The document with the script body replaced by a one-line mark.
std::string without_script(std::string svg) {
    // Only the first occurrence is replaced. If the body is absent, the expectation fails and the
    // document is returned unchanged.
    const std::string& body = hover_script_body();
    const auto at = svg.find(body);
    EXPECT_NE(at, std::string::npos) << "the script body is in the document";
    if (at != std::string::npos) svg.replace(at, body.size(), kScriptMark);
    return svg;
}

// Compares with a golden file; with VF_UPDATE_GOLDEN set, rewrites it instead.
void expect_golden(const std::string& name, const std::string& svg) {
    const fs::path path = kFixtures / name;
    const std::string actual = without_script(svg);
    // The file is written before the comparison, so an updating run compares against the text it
    // just wrote and passes.
    if (std::getenv("VF_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
    }
    EXPECT_EQ(actual, read_file(path)) << "golden file " << path;
}

// Multiplicity, source_ids and provenance keep their default values.
GraphNode node(std::string id, std::string kind, std::optional<std::string> name = std::nullopt) {
    GraphNode n;
    n.id = std::move(id);
    n.kind = std::move(kind);
    n.name = std::move(name);
    return n;
}

GraphEdge edge(std::string id, std::string subject, std::string predicate, std::string object) {
    return GraphEdge{std::move(id), std::move(subject), std::move(predicate), std::move(object)};
}

SvgRenderOptions options(SvgLayout layout, SvgEdges edges, bool labels = true) {
    SvgRenderOptions o;
    o.layout = layout;
    o.edges = edges;
    o.edge_labels = labels;
    return o;
}

// The search resumes one byte past each match, so overlapping occurrences are counted too.
std::size_t count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Every shape, under a system that contains them all.
GraphProjectionModel shapes_model() {
    GraphProjectionModel model;
    model.nodes.push_back(node("shop", "system", "shop"));
    // i numbers the contains edges rel0 to rel8, one per kind. With rel-v and rel-i, the model has
    // eleven edges.
    int i = 0;
    for (const char* kind :
         {"test", "function", "interface", "type", "requirement", "constraint", "module", "subsystem", "deployment"}) {
        const std::string id = std::string("shop.") + kind;
        model.nodes.push_back(node(id, kind, kind));
        model.edges.push_back(edge("rel" + std::to_string(i++), "shop", "contains", id));
    }
    model.edges.push_back(edge("rel-v", "shop.test", "verifies", "shop.requirement"));
    model.edges.push_back(edge("rel-i", "shop.type", "implements", "shop.interface"));
    return model;
}

// ---------------------------------------------------------------------------
// Whole documents.

TEST(SvgGraph, EmptyModel) {
    // The twenty fixed lines from the fixture sit between the svg opening tag and the empty
    // tooltip layer. With nothing to place, the canvas is 816 by 160, and Gravity with edges on
    // gives the same text as the defaults.
    const std::string fixed = read_file(kFixtures / "fixed_block.txt");
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"816\" height=\"160\" viewBox=\"0 0 816 160\" "
        "role=\"img\" aria-label=\"VFG system graph\">\n" +
        fixed + "  <g class=\"vfg-tooltip-layer\">\n  </g>\n  <script><![CDATA[\n" + hover_script_body() +
        "  ]]></script>\n</svg>\n";
    EXPECT_EQ(render_svg(GraphProjectionModel{}), expected);
    EXPECT_EQ(render_svg_with_options(GraphProjectionModel{}, options(SvgLayout::Gravity, SvgEdges::On)), expected);
}

// This guards the fixture itself, since EmptyModel splices it in whole.
TEST(SvgGraph, FixedBlockIsTwentyLines) { EXPECT_EQ(count(read_file(kFixtures / "fixed_block.txt"), "\n"), 20u); }

TEST(SvgGraph, HierarchyWithEveryShapeAndEdges) {
    expect_golden("shapes.hierarchy.svg",
                  render_svg_with_options(shapes_model(), options(SvgLayout::Hierarchy, SvgEdges::On)));
}

// The model has parallel and opposite edges between orders and billing (e5, e6, e7), so the golden
// file pins how Auto draws several curves for one pair under Gravity.
TEST(SvgGraph, GravityDrawsEdgesOnAuto) {
    GraphProjectionModel model;
    model.nodes = {node("shop", "system"), node("orders", "module"), node("billing", "module"), node("Order", "type"),
                   node("Repo", "interface")};
    model.edges = {edge("e1", "shop", "contains", "orders"),      edge("e2", "shop", "contains", "billing"),
                   edge("e3", "orders", "contains", "Order"),     edge("e4", "Order", "implements", "Repo"),
                   edge("e5", "billing", "depends-on", "orders"), edge("e6", "orders", "uses", "billing"),
                   edge("e7", "billing", "uses", "orders")};
    expect_golden("edges.gravity.svg", render_svg_with_options(model, options(SvgLayout::Gravity, SvgEdges::Auto)));
}

// The golden file pins how an aggregated node with three members is drawn. It also pins how markup
// characters, control bytes, NUL and the U+FFFE bytes in ids and names reach the document.
TEST(SvgGraph, AggregatedNodesAndEscaping) {
    GraphProjectionModel model;
    GraphNode core = node("aggregate:module:Core", "module", "Core");
    core.multiplicity = 3;
    core.source_ids = {"a", "b", "c"};
    model.nodes.push_back(core);
    model.nodes.push_back(node("a<b", "type", "\"Q\" & 'A' <tag>"));
    model.nodes.push_back(node("mod.core:api", "interface", "mod.core:api"));
    model.nodes.push_back(node("ctl\x01\x1f", "test", std::string("tab\tnul") + '\0' + "\xef\xbf\xbe"));
    model.edges.push_back(edge("r&1", "a<b", "uses", "mod.core:api"));
    expect_golden("aggregated_escaping.svg",
                  render_svg_with_options(model, options(SvgLayout::Hierarchy, SvgEdges::On)));
}

// Order has one provenance entry with a span. The aggregate has two: one with a span, and one
// without a span whose file name holds a space and '#', characters a link must encode.
GraphProjectionModel recovered_model() {
    GraphProjectionModel model;
    GraphNode order = node("shop.orders.Order", "type", "Order");
    order.provenance.push_back(GraphNodeProvenance{"shop.orders.Order", "shop / orders / Order", "src/orders.rs",
                                                   GraphSourceSpan{3, 1, 5, 2}, "struct", "shop::orders::Order"});
    GraphNode agg = node("aggregate:interface:Repo", "interface", "Repo");
    agg.multiplicity = 2;
    agg.source_ids = {"shop.Repo", "shop.billing.Repo"};
    agg.provenance.push_back(GraphNodeProvenance{"shop.Repo", "shop / Repo", "src/lib.rs", GraphSourceSpan{4, 1, 6, 2},
                                                 "trait", "shop::Repo"});
    agg.provenance.push_back(GraphNodeProvenance{"shop.billing.Repo", "shop / billing / Repo", "src/my bill#.rs",
                                                 std::nullopt, "trait", "shop::billing::Repo"});
    model.nodes = {node("shop", "system"), order, agg};
    model.edges = {edge("e1", "shop", "contains", "shop.orders.Order"),
                   edge("e2", "shop.orders.Order", "implements", "aggregate:interface:Repo")};
    return model;
}

TEST(SvgGraph, PanelsWithVscodeLinks) {
    SvgRenderOptions o = options(SvgLayout::Hierarchy, SvgEdges::Off);
    o.source_root = "/work/shop";
    o.source_links = SvgSourceLinks::Vscode;
    expect_golden("panels.vscode.svg", render_svg_with_options(recovered_model(), o));
}

TEST(SvgGraph, PanelsWithFileLinks) {
    SvgRenderOptions o = options(SvgLayout::Hierarchy, SvgEdges::Off);
    o.source_root = "/work/shop";
    o.source_links = SvgSourceLinks::File;
    const std::string svg = render_svg_with_options(recovered_model(), o);
    EXPECT_EQ(count(svg, "<a class=\"vfg-source-link\""), 3u);
    EXPECT_NE(svg.find("        <a class=\"vfg-source-link\" href=\"file:///work/shop/src/orders.rs\">\n"
                       "        <text class=\"vfg-tooltip-line\" x=\"16\" y=\"112\">source: src/orders.rs</text>\n"
                       "        </a>\n"),
              std::string::npos);
    // The space and '#' are percent-encoded as %20 and %23.
    EXPECT_NE(svg.find("href=\"file:///work/shop/src/my%20bill%23.rs\""), std::string::npos);
    // Without a root, or with links off, the panels are the same minus the links.
    SvgRenderOptions no_root = o;
    no_root.source_root.reset();
    SvgRenderOptions no_links = o;
    no_links.source_links = SvgSourceLinks::None;
    // Removing the root alone removes every link, and the result matches turning links off.
    const std::string plain = render_svg_with_options(recovered_model(), no_root);
    EXPECT_EQ(count(plain, "vfg-source-link\""), 0u);
    EXPECT_EQ(plain, render_svg_with_options(recovered_model(), no_links));
}

// ---------------------------------------------------------------------------
// Geometry.

TEST(SvgGraph, DefaultOptionsDrawNoEdges) {
    // render_svg draws no edge paths or labels, and neither do explicit Off options.
    const std::string svg = render_svg(shapes_model());
    EXPECT_EQ(count(svg, "<path class=\"vfg-edge"), 0u);
    EXPECT_EQ(count(svg, "vfg-edge-label\" x="), 0u);
    const std::string off = render_svg_with_options(shapes_model(), options(SvgLayout::Gravity, SvgEdges::Off));
    EXPECT_EQ(count(off, "<path class=\"vfg-edge"), 0u);
}

// S spans x 180 to 380, so the edge runs from its bottom centre (280, 112) to A's top centre (148,
// 208). The label sits at their midpoint: (280 + 148) / 2 = 214 and (112 + 208) / 2 = 160.
TEST(SvgGraph, ContainsEdgeIsStraight) {
    GraphProjectionModel model;
    model.nodes = {node("S", "system"), node("A", "module"), node("B", "module")};
    model.edges = {edge("e1", "S", "contains", "A"), edge("e2", "S", "contains", "B")};
    const std::string svg = render_svg_with_options(model, options(SvgLayout::Hierarchy, SvgEdges::On));
    EXPECT_NE(svg.find("  <path class=\"vfg-edge vfg-edge-contains\" data-vfg-edge=\"e1\" d=\"M 280 112 L 148 208\">\n"
                       "    <title>contains\nS \u2192 A\nID: e1</title>\n"
                       "  </path>\n"
                       "  <text class=\"vfg-edge-label\" x=\"214\" y=\"160\">contains</text>\n"),
              std::string::npos);
    // Canvas: width max(312 + 248, 816), height max(208 + 112, 172 + 96).
    EXPECT_NE(svg.find("width=\"816\" height=\"320\" viewBox=\"0 0 816 320\""), std::string::npos);
}

// The bend grows by 24 per earlier curve of the same ordered pair: u1 at 32, u2 at 56, u3 at 80.
// The straight contains edge c1 is not counted. The references label takes the control point's x
// and sits 10 above its y, at 228 and 150. The edge to ghost has no node and is not drawn.
TEST(SvgGraph, CurvesBendFurtherPerEarlierCurveOfTheSamePair) {
    GraphProjectionModel model;
    model.nodes = {node("a", "module"), node("b", "module")};
    model.edges = {edge("u1", "a", "uses", "b"), edge("c1", "a", "contains", "b"),   edge("u2", "a", "depends-on", "b"),
                   edge("v1", "b", "uses", "a"), edge("u3", "a", "references", "b"), edge("x", "a", "uses", "ghost")};
    const std::string svg = render_svg_with_options(model, options(SvgLayout::Hierarchy, SvgEdges::On));
    // "a contains b" puts b one row lower: a at (48, 48), b at (48, 208), so
    // x1 = x2 = 148 (bending right), y1 = 112, y2 = 208 and cy = 160.
    EXPECT_NE(svg.find("data-vfg-edge=\"u1\" d=\"M 148 112 Q 180 160 148 208\""), std::string::npos);
    EXPECT_NE(svg.find("data-vfg-edge=\"u2\" d=\"M 148 112 Q 204 160 148 208\""), std::string::npos);
    EXPECT_NE(svg.find("data-vfg-edge=\"u3\" d=\"M 148 112 Q 228 160 148 208\""), std::string::npos);
    EXPECT_NE(svg.find("<text class=\"vfg-edge-label\" x=\"228\" y=\"150\">references</text>"), std::string::npos);
    // b -> a counts apart: its first curve bends by 32 again.
    EXPECT_NE(svg.find("data-vfg-edge=\"v1\" d=\"M 148 272 Q 180 160 148 48\""), std::string::npos);
    EXPECT_EQ(svg.find("data-vfg-edge=\"x\""), std::string::npos);
}

// cx = 280 - 32 = 248. cy = 80 is halfway between y1 = 112 and y2 = 48.
TEST(SvgGraph, CurveToTheLeftBendsLeft) {
    GraphProjectionModel model;
    model.nodes = {node("a", "module"), node("b", "module")};
    model.edges = {edge("l", "b", "uses", "a")};
    // a at (48, 48), b at (312, 48): x1 = 412, x2 = 148, mx = 280, bend 32 to the left.
    const std::string svg = render_svg_with_options(model, options(SvgLayout::Hierarchy, SvgEdges::On));
    EXPECT_NE(svg.find("d=\"M 412 112 Q 248 80 148 48\""), std::string::npos);
}

// With labels off, every edge still carries one title, so the title count equals the eleven edges.
TEST(SvgGraph, EdgeLabelsOff) {
    const std::string svg =
        render_svg_with_options(shapes_model(), options(SvgLayout::Hierarchy, SvgEdges::On, /*labels=*/false));
    EXPECT_EQ(count(svg, "vfg-edge-label\" x="), 0u);
    EXPECT_EQ(count(svg, "    <title>"), shapes_model().edges.size());
}

// Two empty provenance entries make a 720 by 272 panel. That panel, not the single node row,
// raises the canvas height from 160 to 368.
TEST(SvgGraph, TallPanelSetsTheCanvasHeight) {
    GraphProjectionModel model;
    GraphNode n = node("n", "module");
    n.provenance.resize(2);
    model.nodes = {n};
    const std::string svg = render_svg(model);
    EXPECT_NE(svg.find("width=\"816\" height=\"368\""), std::string::npos);
    EXPECT_NE(svg.find("data-width=\"720\" data-height=\"272\""), std::string::npos);
}

// 3000 extra nodes make the document long enough that the sink is called more than once. The
// joined pieces must match the single-string render.
TEST(SvgGraph, PiecesGiveTheSameText) {
    GraphProjectionModel model = shapes_model();
    for (int i = 0; i < 3000; ++i) model.nodes.push_back(node("n" + std::to_string(i), "module"));
    const SvgRenderOptions o = options(SvgLayout::Hierarchy, SvgEdges::On);
    std::string joined;
    std::size_t pieces = 0;
    ASSERT_TRUE(render_svg_pieces(model, o, [&](std::string_view piece) {
                    joined += piece;
                    ++pieces;
                    return Status{};
                }).ok());
    EXPECT_GT(pieces, 1u);
    EXPECT_EQ(joined, render_svg_with_options(model, o));
}

// The script is wrapped in CDATA, where "]]>" would end the section early and break the document.
TEST(SvgGraph, ScriptHasNoCdataEnd) { EXPECT_EQ(hover_script_body().find("]]>"), std::string::npos); }

// ---------------------------------------------------------------------------
// Escaping.

TEST(SvgText, XmlEscape) {
    // All five XML specials are escaped, including the apostrophe. '&' is escaped even when it
    // already starts an entity. Newline, tab, carriage return and non-ASCII text pass through.
    EXPECT_EQ(xml_escape("a & b < c > d \" e ' f"), "a &amp; b &lt; c &gt; d &quot; e &apos; f");
    EXPECT_EQ(xml_escape("&amp;"), "&amp;amp;");
    EXPECT_EQ(xml_escape("line\nfeed\ttab\rcr \u00e9 \u2192"), "line\nfeed\ttab\rcr \u00e9 \u2192");
}

// Characters XML 1.0 forbids would make the whole document ill-formed.
TEST(SvgText, XmlEscapeReplacesForbiddenCharacters) {
    // NUL, 0x01 and 0x1f each become U+FFFD, while DEL (0x7f), which XML 1.0 allows, is kept.
    EXPECT_EQ(xml_escape(std::string("a\x01"
                                     "b") +
                         '\0' + "\x1f\x7f"),
              "a\uFFFDb\uFFFD\uFFFD\x7f");
    // The noncharacters U+FFFE and U+FFFF become U+FFFD, and U+FFFD itself is kept, giving three
    // replacement characters.
    EXPECT_EQ(xml_escape("\xef\xbf\xbe\xef\xbf\xbf\xef\xbf\xbd"), "\uFFFD\uFFFD\uFFFD");
    // Each byte that starts no valid UTF-8 sequence becomes one U+FFFD.
    EXPECT_EQ(xml_escape("bad \xff\xc3 end"), "bad \uFFFD\uFFFD end");
}

TEST(SvgText, SvgId) {
    // Anything but ASCII letters, digits, '-' and '_' becomes '_', one per code point rather than
    // per byte. So "été 😀" yields five characters: "_t___".
    EXPECT_EQ(svg_id("mod.core:api"), "mod_core_api");
    EXPECT_EQ(svg_id("a<b"), "a_b");
    EXPECT_EQ(svg_id("Az09-_"), "Az09-_");
    EXPECT_EQ(svg_id("\u00e9t\u00e9 \U0001F600"), "_t___");
}

TEST(SvgText, LossyUtf8) {
    EXPECT_EQ(lossy_utf8("ok \u00e9"), "ok \u00e9");
    // ED A0 80 encodes a surrogate, which UTF-8 forbids, so each of its three bytes becomes its
    // own U+FFFD.
    EXPECT_EQ(lossy_utf8("a\xed\xa0\x80z"), "a\uFFFD\uFFFD\uFFFDz");
}

}  // namespace
}  // namespace vf::graph
