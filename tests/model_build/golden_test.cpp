#include "common/golden.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "extraction/extract.hpp"
#include "model_build/build_state.hpp"
#include "model_build/builder.hpp"
#include "model_json/model_json.hpp"

namespace vf::model {

using model_build::CanonicalModelBuilder;
using model_build::ModelBuildFailure;
using model_json::diagnostics_to_json;
using model_json::to_json_text;
using model_json::write_json_pieces;
namespace {

std::string read_fixture(const std::string& name) {
    return vf::testing::read_file(vf::testing::fixture_path("model/" + name));
}

void expect_golden(const std::string& name, const std::string& actual) {
    vf::testing::expect_golden(vf::testing::fixture_path("model/" + name), actual);
}

// The piecewise writer, cutting after every record, hands out exactly the
// whole text.
template <class Document>
void expect_same_in_pieces(const Document& document, const std::string& whole) {
    std::string joined;
    std::size_t pieces = 0;
    const auto sink = [&](std::string_view piece) {
        joined += piece;
        ++pieces;
        return Status{};
    };
    EXPECT_TRUE(write_json_pieces(document, sink, 1));
    EXPECT_EQ(joined, whole);
    EXPECT_GT(pieces, 10u);
}

// A document given up to the build (its values moved into the model, its
// declarations released part-way) builds the same model and is left empty.
void expect_same_when_given_up(extraction::SemanticDocument document, const CanonicalBuild& expected) {
    const auto result = CanonicalModelBuilder{}.build(std::move(document));
    const auto* build = std::get_if<CanonicalBuild>(&result);
    ASSERT_TRUE(build);
    EXPECT_EQ(to_json_text(*build), to_json_text(expected));
    EXPECT_TRUE(document.declarations.empty());  // NOLINT(bugprone-use-after-move): left empty by contract
}

// A semantic document from its JSON form.
extraction::SemanticDocument read_semantic_document(const std::string& text) {
    const Json json = Json::parse(text);
    extraction::SemanticDocument document;
    for (const auto& declaration : json.at("declarations")) {
        const auto& source = declaration.at("source");
        document.declarations.push_back(extraction::SemanticDeclaration{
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
    expect_same_in_pieces(*build, read_fixture("flight_control.canonical_system_model.json"));
    expect_same_when_given_up(document, *build);
}

// Records, enums, options, arrays, variants, aliases and constants of every
// primitive kind, floats and integer limits included.
TEST(ModelGolden, TypesShowcaseEnvelope) {
    std::ifstream in(std::string(VF_EXAMPLES_DIR) + "/types-showcase.vfg", std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream source;
    source << in.rdbuf();
    const auto document = extraction::extract_semantics(source.str());
    ASSERT_TRUE(document) << document.error().message();
    const auto result = CanonicalModelBuilder{}.build(*document);
    const auto* build = std::get_if<CanonicalBuild>(&result);
    ASSERT_TRUE(build) << diagnostics_to_json(std::get<ModelBuildFailure>(result).diagnostics);
    expect_golden("types-showcase.canonical_system_model.json", to_json_text(*build));
    expect_same_in_pieces(*build, read_fixture("types-showcase.canonical_system_model.json"));
    expect_same_when_given_up(*document, *build);
}

// A model with packages, deployments, requirements, constraints, tests,
// coverage and a layered dependency graph with a cycle. The cycle fails the
// build, so the model is taken as the build steps leave it.
TEST(ModelGolden, LayeredModelWithADependencyCycle) {
    auto document = extraction::extract_standalone(read_fixture("analysis.vfg"));
    ASSERT_TRUE(document) << document.error().message();
    model_build::detail::BuildState state(*document);
    model_build::detail::run_build_steps(state);
    expect_golden("analysis.model.json", to_json_text(state.model));
    expect_same_in_pieces(state.model, read_fixture("analysis.model.json"));
    expect_golden("analysis.diagnostics.json", diagnostics_to_json(state.diagnostics));

    const auto result = CanonicalModelBuilder{}.build(*document);
    const auto* failure = std::get_if<ModelBuildFailure>(&result);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->diagnostics, state.diagnostics);

    const auto given_up = CanonicalModelBuilder{}.build(std::move(*document));
    const auto* given_up_failure = std::get_if<ModelBuildFailure>(&given_up);
    ASSERT_TRUE(given_up_failure);
    EXPECT_EQ(given_up_failure->diagnostics, state.diagnostics);
}

// A failing sink stops the writing: its error is the result and no piece
// follows it.
TEST(ModelPieces, StopsAtTheFirstFailureOfTheSink) {
    auto document = extraction::extract_standalone(read_fixture("analysis.vfg"));
    ASSERT_TRUE(document) << document.error().message();
    model_build::detail::BuildState state(*document);
    model_build::detail::run_build_steps(state);
    const CanonicalBuild build{state.model, "platform", {}};
    std::size_t pieces = 0;
    const auto sink = [&pieces](std::string_view) -> Status {
        if (++pieces == 3) return Error("disk full");
        return {};
    };
    const auto status = write_json_pieces(build, sink, 1);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "disk full");
    EXPECT_EQ(pieces, 3u);
}

}  // namespace
}  // namespace vf::model
