#include "model_json/model_json_text.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "model_json/model_json_read.hpp"
#include "model_json/model_json_read_specs.hpp"
#include "support/json_parse.hpp"
#include "support/json_read.hpp"
#include "support/json_stream.hpp"

namespace vf::model_json {

namespace {

namespace jr = json_read;

constexpr std::string_view kTag = model::CanonicalSystemModel::kType;

JsonParseOptions model_json_options() {
    JsonParseOptions options;
    options.max_depth = kMaxModelJsonDepth;
    return options;
}

// The walk over a JSON text, one member or list item at a time. Every step
// either succeeds or gives up; a walk that gives up leaves the outcome to the
// tree road, which knows every error. So a step gives up whenever the tree road
// could come out differently: on any error, and on a repeated member, of which
// a parsed tree keeps only the later value. The texts of the walk's errors are
// never shown.

// Gives up the walk.
Status give_up() { return Error(); }

std::size_t find_field(std::span<const jr::FieldDef> fields, std::string_view key) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == key) return i;
    }
    return fields.size();
}

// A list field's array, item by item; the array lies inside `depth` containers.
Status read_items(JsonStreamReader& in, jr::Reader& r, std::size_t depth, const jr::FieldDef& field, void* record) {
    field.clear_items(record);
    return in.walk_array(depth, [&](std::size_t d) -> Status {
        Json& item = in.scratch();
        if (Status s = in.value(d, item); !s.ok()) return s;
        return field.append_item(r, item, record);
    });
}

// The value of field `field`, inside `depth` containers.
Status read_field(JsonStreamReader& in, jr::Reader& r, std::size_t depth, const jr::FieldDef& field, void* record) {
    if (field.append_item != nullptr && in.peek('[')) return read_items(in, r, depth, field, record);
    Json& value = in.scratch();
    if (Status s = in.value(depth, value); !s.ok()) return s;
    if (field.rule == jr::FieldRule::optional && value.is_null()) return {};
    return field.read(r, value, record);
}

bool required_fields_seen(std::span<const jr::FieldDef> fields, std::uint64_t seen) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if ((seen & (std::uint64_t{1} << i)) == 0 && fields[i].rule == jr::FieldRule::required) return false;
    }
    return true;
}

// The object of a record or of the envelope, lying inside `depth` containers:
// `member(index, value_depth)` reads the value of field `index`; members that
// are no field are checked and dropped. Gives up on a repeated field, and on a
// member named `refused` when one is given.
template <class F>
bool walk_fields(JsonStreamReader& in, std::size_t depth, std::span<const jr::FieldDef> fields, F&& member,
                 std::string_view refused = {}) {
    if (!in.peek('{')) return false;
    std::uint64_t seen = 0;
    const Status walked = in.walk_object(
        depth, [&](const std::string& key) { return !refused.empty() && key == refused ? give_up() : Status{}; },
        [&](const std::string& key, std::size_t d) -> Status {
            const std::size_t i = find_field(fields, key);
            if (i == fields.size()) return in.skip(d);
            const std::uint64_t bit = std::uint64_t{1} << i;
            if ((seen & bit) != 0) return give_up();
            seen |= bit;
            return member(i, d);
        });
    return walked.ok() && required_fields_seen(fields, seen);
}

// A record in its object form, lying inside `depth` containers; fields missing
// from it keep the record's defaults (absent, empty).
bool read_record(JsonStreamReader& in, jr::Reader& r, std::size_t depth, std::span<const jr::FieldDef> fields,
                 void* record) {
    return walk_fields(in, depth, fields,
                       [&](std::size_t i, std::size_t d) { return read_field(in, r, d, fields[i], record); });
}

// The build envelope in its object form, its model read member by member. A
// top-level tag could make the text a model document instead: the walk gives
// up on a "type" member.
bool read_envelope(JsonStreamReader& in, jr::Reader& r, model::CanonicalBuild& build) {
    const auto fields = detail::build_spec().fields();
    const auto model_fields = detail::model_document_spec().fields();
    return walk_fields(
        in, 0, fields,
        [&](std::size_t i, std::size_t d) -> Status {
            if (fields[i].name != "model") return read_field(in, r, d, fields[i], &build);
            return read_record(in, r, d, model_fields, &build.model) ? Status{} : give_up();
        },
        "type");
}

bool has_tag(const Json& value) {
    if (!value.is_object()) return false;
    const auto type = value.find("type");
    return type != value.end() && type->is_string() && type->get_ref<const std::string&>() == kTag;
}

// The tree road: the whole text parsed, judged by its tags and read.
std::variant<ModelJsonText, ModelJsonTextError> read_through_tree(std::string_view text) {
    using Stage = ModelJsonTextError::Stage;
    auto tree = parse_json(text, model_json_options());
    if (!tree) return ModelJsonTextError{Stage::parse, std::move(tree).error()};
    ModelJsonText out;
    if (has_tag(*tree)) {
        auto model = model_document_from_json(*tree);
        if (!model) return ModelJsonTextError{Stage::read, std::move(model).error()};
        out.form = ModelJsonText::Form::model_document;
        out.build.model = std::move(*model);
        return out;
    }
    if (tree->is_object()) {
        const auto model = tree->find("model");
        if (model != tree->end() && has_tag(*model)) {
            auto build = build_from_json(*tree);
            if (!build) return ModelJsonTextError{Stage::read, std::move(build).error()};
            out.form = ModelJsonText::Form::build_envelope;
            out.build = std::move(*build);
            return out;
        }
    }
    return out;
}

}  // namespace

// The walk: a text that begins like a written document ("type" or "model"
// first) and reads without any doubt; nothing otherwise.
std::optional<ModelJsonText> detail::read_model_json_by_walking(std::string_view text) {
    JsonStreamReader in(text, model_json_options());
    jr::Reader r;
    // The first key tells the form; the walk stops there.
    std::string first;
    if (in.peek('{')) {
        const Status stopped = in.walk_object(
            0,
            [&](const std::string& key) {
                first = key;
                return give_up();
            },
            [](const std::string&, std::size_t) { return Status{}; });
        (void)stopped;
    }
    in.rewind(0);
    ModelJsonText out;
    if (first == "type") {
        out.form = ModelJsonText::Form::model_document;
        if (!read_record(in, r, 0, detail::model_document_spec().fields(), &out.build.model)) return std::nullopt;
    } else if (first == "model") {
        out.form = ModelJsonText::Form::build_envelope;
        if (!read_envelope(in, r, out.build)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (out.build.model.type != kTag || !in.end().ok()) return std::nullopt;
    return out;
}

std::variant<ModelJsonText, ModelJsonTextError> read_model_json_text(std::string_view text) {
    if (auto walked = detail::read_model_json_by_walking(text)) return std::move(*walked);
    return read_through_tree(text);
}

}  // namespace vf::model_json
