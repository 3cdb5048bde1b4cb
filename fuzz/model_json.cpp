// The model JSON reader: a JSON text read as a model document (when its "type"
// says so) or as a build envelope, errors placed at their text position, then
// the reference check. A model that reads writes a text that reads back to the
// same model.
#include "fuzz_support.hpp"
#include "model/model_json.hpp"
#include "model/model_json_read.hpp"
#include "model/reference_check.hpp"

namespace {

namespace jr = vf::json_read;

bool is_model_document(const vf::Json& tree) {
    if (!tree.is_object()) return false;
    auto type = tree.find("type");
    return type != tree.end() && type->is_string() &&
           type->get_ref<const std::string&>() == vf::model::CanonicalSystemModel::kType;
}

const vf::model::CanonicalSystemModel& model_of(const vf::model::CanonicalSystemModel& model) { return model; }
const vf::model::CanonicalSystemModel& model_of(const vf::model::CanonicalBuild& build) { return build.model; }

template <auto Read>
void read_and_write_back(std::string_view text, const vf::Json& tree, const vf::JsonPositions& positions) {
    jr::Reader reader(&positions);
    auto read = jr::read_value<Read>(reader, tree);
    if (!read) {
        vf::fuzz::require_clear_error(read.error(), text, "model JSON reading error");
        return;
    }
    auto references = vf::model::check_references(model_of(*read));
    if (!references) {
        vf::fuzz::require_clear_error(references.error(), text, "model reference error");
        return;
    }
    const std::string written = vf::model::to_json_text(*read);
    vf::JsonParseOptions options;
    options.max_depth = static_cast<std::size_t>(-1);
    auto again = vf::parse_json(written, options);
    vf::fuzz::require(again.ok(), "written model parses", vf::fuzz::message_of(again));
    auto reread = jr::read_value<Read>(*again);
    vf::fuzz::require(reread.ok(), "written model reads back", vf::fuzz::message_of(reread));
    vf::fuzz::require(vf::model::to_json_text(*reread) == written, "model read back writes the same text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    vf::Json tree;
    vf::JsonPositions positions;
    if (auto parsed = vf::parse_json(text, tree, &positions); !parsed) {
        vf::fuzz::require_clear_error(parsed.error(), text, "JSON parse error");
        return 0;
    }
    if (is_model_document(tree)) {
        read_and_write_back<vf::model::read_model_document>(text, tree, positions);
    } else {
        read_and_write_back<vf::model::read_build>(text, tree, positions);
    }
    return 0;
}
