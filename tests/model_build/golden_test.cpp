#include "common/golden.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "builder/extract.hpp"
#include "model_build/build_state.hpp"
#include "model_build/builder.hpp"
#include "model_json/model_json.hpp"

namespace vf::model {
namespace {

std::string read_fixture(const std::string& name) {
    return vf::testing::read_file(vf::testing::fixture_path("model/" + name));
}

void expect_golden(const std::string& name, const std::string& actual) {
    vf::testing::expect_golden(vf::testing::fixture_path("model/" + name), actual);
}

// A semantic document from its JSON form.
builder::SemanticDocument read_semantic_document(const std::string& text) {
    const Json json = Json::parse(text);
    builder::SemanticDocument document;
    for (const auto& declaration : json.at("declarations")) {
        const auto& source = declaration.at("source");
        document.declarations.push_back(builder::SemanticDeclaration{
            declaration.at("kind").get<std::string>(),
            SourceSpan{source.at("start_line").get<std::uint64_t>(), source.at("end_line").get<std::uint64_t>()},
            declaration.at("value")});
    }
    return document;
}

TEST(ModelGolden, FlightControlEnvelope) {
    const auto document = read_semantic_document(read_fixture("flight_control.semantic_ast.json"));
    const auto result = CanonicalModelBuilder{}.build(document);
    const auto* build = std::get_if<CanonicalBuild>(&result);
    ASSERT_TRUE(build) << diagnostics_to_json(std::get<ModelBuildFailure>(result).diagnostics);
    expect_golden("flight_control.canonical_system_model.json", to_json_text(*build));
}

// Records, enums, options, arrays, variants, aliases and constants of every
// primitive kind, floats and integer limits included.
TEST(ModelGolden, TypesShowcaseEnvelope) {
    std::ifstream in(std::string(VF_EXAMPLES_DIR) + "/types-showcase.vfg", std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream source;
    source << in.rdbuf();
    const auto document = builder::extract_semantics(source.str());
    ASSERT_TRUE(document) << document.error().message();
    const auto result = CanonicalModelBuilder{}.build(*document);
    const auto* build = std::get_if<CanonicalBuild>(&result);
    ASSERT_TRUE(build) << diagnostics_to_json(std::get<ModelBuildFailure>(result).diagnostics);
    expect_golden("types-showcase.canonical_system_model.json", to_json_text(*build));
}

// A model with packages, deployments, requirements, constraints, tests,
// coverage and a layered dependency graph with a cycle. The cycle fails the
// build, so the model is taken as the build steps leave it.
TEST(ModelGolden, LayeredModelWithADependencyCycle) {
    auto document = builder::extract_standalone(read_fixture("analysis.vfg"));
    ASSERT_TRUE(document) << document.error().message();
    detail::BuildState state(*document);
    detail::run_build_steps(state);
    expect_golden("analysis.model.json", to_json_text(state.model));
    expect_golden("analysis.diagnostics.json", diagnostics_to_json(state.diagnostics));

    const auto result = CanonicalModelBuilder{}.build(*document);
    const auto* failure = std::get_if<ModelBuildFailure>(&result);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->diagnostics, state.diagnostics);
}

}  // namespace
}  // namespace vf::model
