// The model JSON reader: a JSON text read as a model document or a build
// envelope. Properties:
// - read_model_json_text comes out exactly as the tree road (parse, judge by
//   the tags, read with the tree readers), errors included, whether or not the
//   record-at-a-time walk took the text;
// - errors placed at their text position stay clear;
// - a model that reads and passes the reference check writes a text that reads
//   back to a model writing the same text.
#include "model_json/model_json.hpp"

#include <variant>

#include "fuzz_support.hpp"
#include "model_json/model_json_read.hpp"
#include "model_json/model_json_text.hpp"
#include "model_json/reference_check.hpp"

namespace {

namespace jr = vf::json_read;
using vf::model_json::ModelJsonText;
using vf::model_json::ModelJsonTextError;
using Outcome = std::variant<ModelJsonText, ModelJsonTextError>;

// A value counts as tagged only when it is an object whose "type" member is a string equal to
// CanonicalSystemModel::kType; a missing or non-string "type" counts as untagged.
bool has_tag(const vf::Json& value) {
    if (!value.is_object()) return false;
    const auto type = value.find("type");
    return type != value.end() && type->is_string() &&
           type->get_ref<const std::string&>() == vf::model::CanonicalSystemModel::kType;
}

// Tags decide the form, top level first: a tagged object is a model document even when it also
// holds a tagged "model" member, an object whose "model" member is tagged is a build envelope, and
// anything else, arrays and scalars included, is other.
ModelJsonText::Form form_of(const vf::Json& tree) {
    if (has_tag(tree)) return ModelJsonText::Form::model_document;
    if (tree.is_object()) {
        const auto model = tree.find("model");
        if (model != tree.end() && has_tag(*model)) return ModelJsonText::Form::build_envelope;
    }
    return ModelJsonText::Form::other;
}

// The tree road, written out: what read_model_json_text must give.
Outcome read_through_tree(const vf::Json& tree) {
    // For form other no reader runs, so the expected outcome is a success with a default build,
    // and the text reader must give that too.
    ModelJsonText out;
    out.form = form_of(tree);
    if (out.form == ModelJsonText::Form::model_document) {
        auto model = vf::model_json::model_document_from_json(tree);
        // A reader failure becomes a read-stage error that carries the reader's own error, so
        // describe compares its message.
        if (!model) return ModelJsonTextError{ModelJsonTextError::Stage::read, model.error()};
        out.build.model = std::move(*model);
    } else if (out.form == ModelJsonText::Form::build_envelope) {
        auto build = vf::model_json::build_from_json(tree);
        if (!build) return ModelJsonTextError{ModelJsonTextError::Stage::read, build.error()};
        out.build = std::move(*build);
    }
    return out;
}

// Form other writes nothing, so two outcomes of that form differ in describe only by form number.
std::string written(const ModelJsonText& text) {
    switch (text.form) {
        case ModelJsonText::Form::model_document:
            return vf::model_json::to_json_text(text.build.model);
        case ModelJsonText::Form::build_envelope:
            return vf::model_json::to_json_text(text.build);
        case ModelJsonText::Form::other:
            break;
    }
    return {};
}

// Outcomes are compared as flat text: an error by its stage and message (not its causes), a
// success by its form number and written text.
std::string describe(const Outcome& outcome) {
    if (const auto* error = std::get_if<ModelJsonTextError>(&outcome)) {
        return (error->stage == ModelJsonTextError::Stage::parse ? "parse error: " : "read error: ") +
               error->error.message();
    }
    const auto& text = std::get<ModelJsonText>(outcome);
    return "form " + std::to_string(static_cast<int>(text.form)) + "\n" + written(text);
}

// Reading with positions gives the same verdict, with clear messages.
template <auto Read>
void read_with_positions(std::string_view text, const vf::Json& tree, const vf::JsonPositions& positions,
                         bool expect_ok) {
    // The reader holds the parse positions, so its errors can be placed in the text and must pass
    // the clear-error check.
    jr::Reader reader(&positions);
    auto read = jr::read_value<Read>(reader, tree);
    vf::fuzz::require(read.ok() == expect_ok, "positioned reading gives the same verdict");
    if (!read) vf::fuzz::require_clear_error(read.error(), text, "positioned model JSON reading error");
}

void check_round_trip(const ModelJsonText& read) {
    if (read.form == ModelJsonText::Form::other) return;
    // Only models that pass the reference check are required to round-trip; others end here
    // without a finding.
    if (!vf::model_json::check_references(read.build.model).ok()) return;
    const std::string text = written(read);
    const Outcome again = vf::model_json::read_model_json_text(text);
    const auto* reread = std::get_if<ModelJsonText>(&again);
    vf::fuzz::require(reread != nullptr, "written model reads back", describe(again));
    vf::fuzz::require(reread->form == read.form && written(*reread) == text, "model read back writes the same text",
                      describe(again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    const Outcome outcome = vf::model_json::read_model_json_text(text);

    vf::Json tree;
    vf::JsonPositions positions;
    Outcome expected;
    vf::JsonParseOptions options;
    // The tree is parsed with the model reader's own depth limit, so a text too deep for one is a
    // parse-stage error for both.
    options.max_depth = vf::model_json::kMaxModelJsonDepth;
    if (auto parsed = vf::parse_json(text, tree, &positions, options); !parsed) {
        vf::fuzz::require_clear_error(parsed.error(), text, "JSON parse error");
        expected = ModelJsonTextError{ModelJsonTextError::Stage::parse, parsed.error()};
    } else {
        expected = read_through_tree(tree);
        const bool ok = std::holds_alternative<ModelJsonText>(expected);
        // Only the two model forms have positioned readers; their success must match the tree
        // road's, with ok true when that gave a reading.
        switch (form_of(tree)) {
            case ModelJsonText::Form::model_document:
                read_with_positions<vf::model_json::read_model_document>(text, tree, positions, ok);
                break;
            case ModelJsonText::Form::build_envelope:
                read_with_positions<vf::model_json::read_build>(text, tree, positions, ok);
                break;
            case ModelJsonText::Form::other:
                break;
        }
    }
    const std::string got = describe(outcome);
    // The whole outcome must match as text, error message included; on a mismatch the text
    // reader's version is printed as the detail.
    vf::fuzz::require(got == describe(expected), "read_model_json_text comes out as the tree road", got);
    // The round trip runs only when the text reader succeeded, which by the check above means the
    // tree road succeeded with the same text.
    if (const auto* read = std::get_if<ModelJsonText>(&outcome)) check_round_trip(*read);
    return 0;
}
