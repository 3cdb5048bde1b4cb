// The projector, the build plan and the working-directory switch.

#include "docs/projector.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "docs/build_plan.hpp"
#include "docs/pipeline.hpp"

namespace vf::docs {
namespace {

namespace fs = std::filesystem;
using namespace narrative;

SectionNode section(std::string number, std::uint64_t line) {
    SectionNode s;
    s.number = std::move(number);
    s.title = "T";
    s.level = 1;
    if (line != 0) s.source = SourceRef{line};
    return s;
}

extraction::SemanticDeclaration declaration(std::string kind, std::uint64_t first, std::uint64_t last, Json body) {
    return extraction::SemanticDeclaration{std::move(kind), SourceSpan{first, last}, std::move(body)};
}

TEST(Projector, CodeBlockOfADeclaration) {
    const CodeBlockNode block =
        declaration_code_block(declaration("function", 40, 52, Json::parse(R"({"id": "f", "pure": "true"})")));
    EXPECT_EQ(block.language, "yaml");
    EXPECT_EQ(block.content, "function:\n  id: f\n  pure: \"true\"");
    EXPECT_EQ(block.caption, "VFG function declaration");
    // The node id joins "semantic", the kind, and the first and last source lines.
    EXPECT_EQ(block.node_id, "semantic-function-40-52");
    std::string json;
    JsonWriter w(json);
    w.value(Json(*block.render_hints));
    // The render hints hold the kind and the source span. The writer emits the keys in the order
    // shown.
    EXPECT_EQ(json,
              "{\n  \"semantic_kind\": \"function\",\n  \"source_end_line\": 52,\n  \"source_start_line\": 40\n}");
}

TEST(Projector, PlacesDeclarationsInTheirSections) {
    Document d;
    d.children.emplace_back(section("1", 5));
    d.children.emplace_back(section("2", 10));
    d.children.emplace_back(section("2b", 10));
    d.children.emplace_back(section("x", 0));  // no source reference
    extraction::SemanticDocument semantic;
    // Each declaration goes into the section with the latest source line not after its first line.
    // On equal lines, the later section wins. One that starts before every section is appended
    // after all top-level nodes. Placement keeps the declarations' input order.
    semantic.declarations = {declaration("a", 2, 3, nullptr), declaration("b", 5, 6, nullptr),
                             declaration("c", 12, 13, nullptr), declaration("d", 7, 8, nullptr)};
    const auto model = DocumentationProjector::from_models(d, semantic);
    const auto& nodes = model.narrative_ast.children;
    // Four sections plus declaration a, appended at the end.
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0].as<SectionNode>().children.size(), 2u);  // b, d
    EXPECT_EQ(nodes[0].as<SectionNode>().children[1].node_id(), "semantic-d-7-8");
    EXPECT_EQ(nodes[1].as<SectionNode>().children.size(), 0u);
    EXPECT_EQ(nodes[2].as<SectionNode>().children.size(), 1u);  // c: the later of two equal lines
    EXPECT_EQ(nodes[4].node_id(), "semantic-a-2-3");            // above every section: at the end
    // The semantic model is passed through unchanged.
    EXPECT_EQ(to_json_text(model.semantic_ast), to_json_text(semantic));
}

TEST(Projector, ProjectWrapsParseErrors) {
    const std::string cover = "Title\n\n  Author: Ann\n  Version: v2024.01.05\n\n";
    // Without the metadata block, parsing fails, and the error carries this fixed wrapper message.
    auto model = DocumentationProjector::project("Title\n\n1 A\n");
    ASSERT_FALSE(model);
    EXPECT_EQ(model.error().message(), "failed to parse VFG source for documentation projection");
    const auto ok = DocumentationProjector::project(cover + "1 A\n\nText.\n\n  module:\n    id: m\n");
    ASSERT_TRUE(ok) << ok.error().message();
    // With front matter, the section ends with two children: its paragraph and the indented module
    // declaration.
    EXPECT_EQ(ok->narrative_ast.children[0].as<SectionNode>().children.size(), 2u);
}

// Builds, for each test, a temporary root with myproj (input and sidecar), bare (input only) and
// empty (nothing), and runs from inside that root so relative paths resolve against it.
class PlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent test processes out of each other's directories.
        root_ = fs::temp_directory_path() / ("vf-plan-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "myproj" / "SIDECAR");
        std::ofstream(root_ / "myproj" / "input.vfg") << "T\n";
        std::ofstream(root_ / "myproj" / "SIDECAR" / "sidecar.yaml") << "render:\n";
        fs::create_directories(root_ / "bare");
        std::ofstream(root_ / "bare" / "input.vfg") << "T\n";
        fs::create_directories(root_ / "empty");
        previous_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        // The old working directory is restored before the tree is deleted, so the process never
        // stays inside a removed directory.
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    fs::path root_;
    fs::path previous_;
};

TEST_F(PlanTest, ProjectMode) {
    const fs::path canonical = fs::canonical(root_ / "myproj");
    // A directory path selects project mode. Every path is canonical, the outputs are named after
    // the directory, and the sidecar is found at SIDECAR/sidecar.yaml.
    auto plan = make_build_plan("./myproj", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    ASSERT_TRUE(plan) << plan.error().message();
    EXPECT_EQ(plan->input, canonical / "input.vfg");
    EXPECT_EQ(plan->sidecar, canonical / "SIDECAR" / "sidecar.yaml");
    EXPECT_EQ(plan->output, canonical / "myproj.html");
    EXPECT_EQ(plan->base_json, canonical / "myproj.base_ast.json");
    EXPECT_EQ(plan->final_json, canonical / "myproj.final_ast.json");
    EXPECT_EQ(plan->project_dir, canonical);
    // Only the output changes, from myproj.html to myproj.print.html.
    ASSERT_TRUE(apply_print_output_name(*plan));
    EXPECT_EQ(plan->output, canonical / "myproj.print.html");

    // The bare project has no sidecar. Outputs given explicitly are kept exactly as written, not
    // canonicalized, and the last argument false carries through as strict off.
    plan = make_build_plan("bare", std::nullopt, "out.html", "b.json", std::nullopt, false);
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->sidecar);
    EXPECT_EQ(plan->output, "out.html");
    EXPECT_EQ(plan->base_json, "b.json");
    EXPECT_FALSE(plan->strict);
}

TEST_F(PlanTest, FileMode) {
    auto plan =
        make_build_plan("myproj/input.vfg", "myproj/SIDECAR/sidecar.yaml", "o.html", std::nullopt, std::nullopt, true);
    ASSERT_TRUE(plan) << plan.error().message();
    // In file mode, the project directory is the input's canonical parent, and no base JSON path
    // is set unless one is given.
    EXPECT_EQ(plan->project_dir, fs::canonical(root_ / "myproj"));
    EXPECT_FALSE(plan->base_json);
    plan = make_build_plan("bare/input.vfg", std::nullopt, "o.html", std::nullopt, std::nullopt, true);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->project_dir, fs::canonical(root_ / "bare"));
}

TEST_F(PlanTest, Errors) {
    struct Case {
        const char* input;
        std::optional<std::string> sidecar;
        std::optional<std::string> output;
        std::string message;
        std::size_t causes;
    };
    const Case cases[] = {
        {"myproj", "s.yaml", std::nullopt,
         "--sidecar is not allowed in project mode; use the project's SIDECAR/sidecar.yaml instead.", 0},
        {"empty", std::nullopt, std::nullopt,
         "project mode expects input.vfg in directory: " + fs::canonical(root_ / "empty").string(), 0},
        {"missing.vfg", std::nullopt, "o.html", "input file does not exist: missing.vfg", 0},
        {"missing-dir/", std::nullopt, std::nullopt, "input file does not exist: missing-dir/", 0},
        {"bare/input.vfg", std::nullopt, std::nullopt, "-o/--o is required in file mode", 0},
        {"bare/input.vfg", "nope.yaml", "o.html", "failed to canonicalize SIDECAR file: nope.yaml", 1},
    };
    for (const Case& c : cases) {
        auto plan = make_build_plan(c.input, c.sidecar, c.output, std::nullopt, std::nullopt, true);
        ASSERT_FALSE(plan) << c.input;
        EXPECT_EQ(plan.error().message(), c.message);
        EXPECT_EQ(plan.error().causes().size(), c.causes) << c.message;
    }
}

TEST_F(PlanTest, WorkingDirectoryIsRestoredOnEveryPath) {
    const fs::path start = fs::current_path();
    fs::path inside;
    // The step sees the canonical target directory, and its error comes back as is, after the
    // directory is restored.
    auto ok = docs::with_current_dir(root_ / "bare", [&]() -> Status {
        inside = fs::current_path();
        return Error("step failed");
    });
    ASSERT_FALSE(ok);
    EXPECT_EQ(ok.error().message(), "step failed");
    EXPECT_EQ(inside, fs::canonical(root_ / "bare"));
    EXPECT_EQ(fs::current_path(), start);

    auto missing = docs::with_current_dir(root_ / "nowhere", [] { return Status(); });
    ASSERT_FALSE(missing);
    // A target that does not exist fails with the path as given, not canonicalized.
    EXPECT_EQ(missing.error().message(), "failed to change working directory to: " + (root_ / "nowhere").string());

    // A restore that fails wins over the step's success.
    fs::create_directories(root_ / "gone");
    // The step removes the directory it was started from, so changing back to it afterwards has to
    // fail.
    fs::current_path(root_ / "gone");
    auto restore = docs::with_current_dir(root_ / "bare", [&]() -> Status {
        fs::remove(root_ / "gone");
        return {};
    });
    // Moves back to the root so TearDown and later steps run from a directory that exists.
    fs::current_path(root_);
    ASSERT_FALSE(restore);
    EXPECT_EQ(restore.error().message(), "failed to restore previous working directory: " + (root_ / "gone").string());
}

}  // namespace
}  // namespace vf::docs
