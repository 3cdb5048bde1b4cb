/*
 * Checks that read_model_json_text, which reads a JSON text as a model document, as a build
 * envelope or as neither, agrees with a reference route that parses the whole tree, looks at the
 * tags and calls model_document_from_json or build_from_json. Both routes are reduced to one
 * string: a form label and the rewritten JSON, or an error message prefixed with its stage.
 * Comparing those strings compares form, content and error text together. A third route,
 * detail::read_model_json_by_walking, reads record by record. For each input the tests also fix
 * whether that route accepts the text or leaves it to the tree road. Golden documents, hand-made
 * cases and a deep-values fixture feed the comparisons.
 */
#include "model_json/model_json_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extraction/extract.hpp"
#include "model_build/builder.hpp"
#include "model_goldens.hpp"
#include "model_json/model_json.hpp"
#include "model_json/model_json_read.hpp"
#include "support/file_io.hpp"
#include "support/json_parse.hpp"

namespace vf::model {

using model_build::CanonicalModelBuilder;
using model_json::build_from_json;
using model_json::kMaxModelJsonDepth;
using model_json::model_document_from_json;
using model_json::ModelJsonText;
using model_json::ModelJsonTextError;
using model_json::read_model_json_text;
using model_json::to_json_text;
namespace {

// A model document rewrites only read.build.model, while an envelope rewrites the whole build,
// matching what tree_outcome writes for each form. The label and the text are separated by a
// newline, which DeepestValuesReadBack relies on to strip the label.
std::string outcome(const ModelJsonText& read) {
    switch (read.form) {
        case ModelJsonText::Form::model_document:
            return "model document\n" + to_json_text(read.build.model);
        case ModelJsonText::Form::build_envelope:
            return "build envelope\n" + to_json_text(read.build);
        case ModelJsonText::Form::other:
            break;
    }
    // Form::other breaks out of the switch to here, giving the bare "other" that tree_outcome also
    // returns for untagged texts.
    return "other";
}

// What read_model_json_text gives, as text.
std::string outcome(std::string_view text) {
    // The result is a variant of ModelJsonTextError and ModelJsonText.
    auto read = read_model_json_text(text);
    // The stage picks the prefix, so a parse failure and a read failure with the same message
    // still differ from each other and from the tree road's prefixes.
    if (auto* error = std::get_if<ModelJsonTextError>(&read)) {
        return (error->stage == ModelJsonTextError::Stage::parse ? "parse error: " : "read error: ") +
               error->error.message();
    }
    return outcome(std::get<ModelJsonText>(read));
}

// The same judged on the whole tree: parse, look at the tags, read.
std::string tree_outcome(std::string_view text) {
    // The depth limit is the reader's own. Without it the tree road would accept deeper texts, and
    // the boundary cases in EveryTextReadsAsTheTreeRoadReadsIt would disagree.
    JsonParseOptions options;
    options.max_depth = kMaxModelJsonDepth;
    auto tree = parse_json(text, options);
    if (!tree) return "parse error: " + tree.error().message();
    // A value counts as a model only when it is an object whose "type" member equals
    // CanonicalSystemModel::kType.
    auto tagged = [](const Json& value) {
        return value.is_object() && value.contains("type") && value["type"] == CanonicalSystemModel::kType;
    };
    // The top-level tag is checked first, so a tagged object is read as a model document even if
    // it also carries a "model" member.
    if (tagged(*tree)) {
        auto model = model_document_from_json(*tree);
        return model ? "model document\n" + to_json_text(*model) : "read error: " + model.error().message();
    }
    // An envelope needs an untagged top level whose "model" member is tagged. Any other top-level
    // members, such as "type": "x", do not stop it.
    if (tree->is_object() && tree->contains("model") && tagged((*tree)["model"])) {
        auto build = build_from_json(*tree);
        return build ? "build envelope\n" + to_json_text(*build) : "read error: " + build.error().message();
    }
    return "other";
}

// Each golden text and the rewrite of its model must be accepted by the walker, and all three
// routes must give the same string.
TEST(ModelJsonText, WrittenDocumentsAreReadRecordByRecord) {
    const auto goldens = testing::golden_models();
    ASSERT_FALSE(goldens.empty());
    for (const auto& golden : goldens) {
        SCOPED_TRACE(golden.path.string());
        const auto tree = parse_json(golden.text);
        ASSERT_TRUE(tree.ok());
        // golden.bare selects a bare document. Otherwise the envelope is read and its model taken
        // out. The lambda turns a build error into a Result of the model type so both branches
        // share one type.
        auto model = golden.bare ? model_document_from_json(*tree) : [&]() -> Result<CanonicalSystemModel> {
            auto build = build_from_json(*tree);
            if (!build) return std::move(build).error();
            return std::move(build->model);
        }();
        ASSERT_TRUE(model.ok());
        // The second text is the model alone, so an envelope golden also exercises the
        // model-document form.
        for (const std::string& text : {golden.text, to_json_text(*model)}) {
            const auto walked = model_json::detail::read_model_json_by_walking(text);
            ASSERT_TRUE(walked.has_value()) << text.substr(0, 200);
            EXPECT_EQ(outcome(*walked), tree_outcome(text));
            EXPECT_EQ(outcome(text), tree_outcome(text));
        }
    }
}

// The smallest valid document: one module "m", an index mapping "m" to 0, and an empty dependency
// graph. Its members are laid out in the order the walker expects.
constexpr std::string_view kModel =
    R"({"type": "vfg_canonical_system_model", "elements": [{"kind": "module", "id": "m"}],
        "elements_by_id": {"m": 0}, "dependency_graph": {}})";

// Wraps a model text with root_id "m" and a four-null compilation array. extra is spliced before
// the closing brace, so it must begin with a comma.
std::string envelope(std::string_view model, std::string_view extra = {}) {
    return R"({"model": )" + std::string(model) + R"(, "root_id": "m", "compilation": [null, null, null, null])" +
           std::string(extra) + "}";
}

// Every case must give equal strings on both routes. walked fixes only whether the
// record-by-record reader returns a value.
TEST(ModelJsonText, EveryTextReadsAsTheTreeRoadReadsIt) {
    struct Case {
        std::string text;
        bool walked;  // read record by record, without the tree road
    };
    const std::string model(kModel);
    // Reordered members, non-object roots, duplicate members, wrong tags, read errors and parse
    // errors all fall back to the tree road. Only a duplicate key inside elements_by_id and extra
    // members in a well-laid-out text stay on the walker.
    const Case cases[] = {
        {model, true},
        {envelope(model), true},
        {"  \n" + model + " \n", true},
        {envelope(model, R"(, "note": {"any": [1, 2]})"), true},
        {R"({"type": "vfg_canonical_system_model", "elements": [], "elements_by_id": {"a": 5, "a": 0},
            "dependency_graph": {}, "versions": []})",
         true},
        // Not laid out as written: the tree road.
        {R"({"elements": [], "type": "vfg_canonical_system_model", "elements_by_id": {}, "dependency_graph": {}})",
         false},
        {"[" + model + "]", false},
        {"7", false},
        {R"({"other": 1})", false},
        {envelope(R"(["vfg_canonical_system_model", [], {}, [], [], [], [], [], [], [], [], [], [], [], [], {}])"),
         false},
        // A repeated member keeps its later value.
        {R"({"type": "vfg_canonical_system_model", "elements": 5, "elements": [], "elements_by_id": {},
            "dependency_graph": {}})",
         false},
        {R"({"type": "vfg_canonical_system_model", "type": "x", "elements": [], "elements_by_id": {},
            "dependency_graph": {}})",
         false},
        {R"({"model": 1, "model": )" + model + R"(, "root_id": "m", "compilation": {}})", false},
        // Tags decide the form.
        {R"({"type": "something", "elements": [], "elements_by_id": {}, "dependency_graph": {}})", false},
        {envelope(R"({"type": "x", "elements": [], "elements_by_id": {}, "dependency_graph": {}})"), false},
        {envelope(model, R"(, "type": "x")"), false},
        {envelope(model, R"(, "type": "vfg_canonical_system_model")"), false},
        // Reading errors.
        {R"({"type": "vfg_canonical_system_model", "elements": [{"kind": "module", "id": "m"}, {"kind": "x", "id": "n"}],
            "elements_by_id": {}, "dependency_graph": {}})",
         false},
        {R"({"type": "vfg_canonical_system_model", "elements": [], "elements_by_id": {}})", false},
        {envelope(model).substr(0, envelope(model).size() - 1) + R"(, "root_id": 3})", false},
        {R"({"model": {"type": "vfg_canonical_system_model", "elements": [], "elements_by_id": {},
            "dependency_graph": null}, "root_id": "m", "compilation": {}})",
         false},
        // Parse errors, also after a reading error.
        {R"({"type": "vfg_canonical_system_model", "elements": [{"kind": "x", "id": "n"}], "elements_by_id": {},
            "dependency_graph": {}, "extra": [1,]})",
         false},
        {model + "x", false},
        {model.substr(0, model.size() - 1), false},
        {R"({"type": "vfg_canonical_system_model", "elements": [], "elements_by_id": {}, "dependency_graph": {}, "x": )" +
             std::string(kMaxModelJsonDepth, '[') + std::string(kMaxModelJsonDepth, ']') + "}",
         false},
        {R"({"type": "vfg_canonical_system_model", "elements": [], "elements_by_id": {}, "dependency_graph": {}, "x": )" +
             std::string(kMaxModelJsonDepth - 1, '[') + std::string(kMaxModelJsonDepth - 1, ']') + "}",
         true},
        {"", false},
    };
    // A mismatch prints the case text, since the cases have no names.
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(c.text), tree_outcome(c.text)) << c.text;
        EXPECT_EQ(model_json::detail::read_model_json_by_walking(c.text).has_value(), c.walked) << c.text;
    }
}

// A property value as deep as YAML may nest and a typed value as deep as the
// builder accepts it: the written documents nest deeper than the values
// themselves may, and still read back.
TEST(ModelJsonText, DeepestValuesReadBack) {
    // VF_FIXTURES_DIR must be defined at build time and point at the test fixture tree.
    const auto source = read_text_file(std::string(VF_FIXTURES_DIR) + "/model/deep_values.standalone.vfg");
    ASSERT_TRUE(source.ok()) << source.error().message();
    const auto document = extraction::extract_standalone(*source);
    ASSERT_TRUE(document.ok()) << document.error().message();
    // build returns a variant; only the CanonicalBuild alternative has a model to write.
    auto built = CanonicalModelBuilder{}.build(*document);
    auto* build = std::get_if<CanonicalBuild>(&built);
    ASSERT_NE(build, nullptr);
    // Both the envelope text and the bare model text are checked.
    for (const std::string& text : {to_json_text(*build), to_json_text(build->model)}) {
        const auto read = read_model_json_text(text);
        ASSERT_TRUE(std::holds_alternative<ModelJsonText>(read)) << std::get<ModelJsonTextError>(read).error.message();
        const std::string again = outcome(std::get<ModelJsonText>(read));
        // Everything after the label line must equal the input byte for byte, so reading and then
        // writing these deep texts changes nothing.
        EXPECT_EQ(again.substr(again.find('\n') + 1), text);
        EXPECT_TRUE(model_json::detail::read_model_json_by_walking(text).has_value());
    }
}

}  // namespace
}  // namespace vf::model
