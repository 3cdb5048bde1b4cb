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

namespace vf::model_json {

namespace {

namespace jr = json_read;

constexpr std::string_view kTag = model::CanonicalSystemModel::kType;

JsonParseOptions model_json_options() {
    JsonParseOptions options;
    options.max_depth = kMaxModelJsonDepth;
    return options;
}

// A walk over a JSON text, one member or list item at a time. Every step either
// succeeds or gives up; a walk that gives up leaves the outcome to the tree
// road, which knows every error. So a step gives up whenever the tree road
// could come out differently: on any error, and on a repeated member, of which
// a parsed tree keeps only the later value.
class Walker {
public:
    explicit Walker(std::string_view text) : text_(text), parser_(text, model_json_options()) {}

    std::size_t position() const { return pos_; }
    void rewind(std::size_t position) { pos_ = position; }

    // Consumes `c` after white space.
    bool eat(char c) {
        if (!peek(c)) return false;
        ++pos_;
        return true;
    }
    // Whether `c` comes next after white space.
    bool peek(char c) {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
        return pos_ < text_.size() && text_[pos_] == c;
    }
    bool at_end() {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
        return pos_ == text_.size();
    }

    // One whole value lying inside `depth` containers, parsed as parse_json parses it.
    bool value(std::size_t depth, Json& out) { return parser_.parse(pos_, depth, out).ok(); }

    // A member's key and its colon.
    bool key(std::string& out) {
        if (!peek('"') || !value(0, key_)) return false;
        out = std::move(key_.get_ref<std::string&>());
        return eat(':');
    }

    // Space for one value at a time.
    Json& scratch() { return scratch_; }

private:
    static bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    std::string_view text_;
    std::size_t pos_ = 0;
    JsonValueParser parser_;
    Json key_;
    Json scratch_;
};

// Walks the members of the object that comes next; `member(key)` reads or
// skips the member's value.
template <class F>
bool walk_object(Walker& w, F&& member) {
    if (!w.eat('{')) return false;
    if (w.eat('}')) return true;
    std::string key;
    do {
        if (!w.key(key) || !member(key)) return false;
    } while (w.eat(','));
    return w.eat('}');
}

std::size_t find_field(std::span<const jr::FieldDef> fields, std::string_view key) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == key) return i;
    }
    return fields.size();
}

// A list field's array, item by item; the array lies inside `depth` containers.
bool read_items(Walker& w, jr::Reader& r, std::size_t depth, const jr::FieldDef& field, void* record) {
    field.clear_items(record);
    if (!w.eat('[')) return false;
    if (w.eat(']')) return true;
    Json& item = w.scratch();
    do {
        if (!w.value(depth + 1, item) || !field.append_item(r, item, record).ok()) return false;
    } while (w.eat(','));
    return w.eat(']');
}

// The value of field `field`, inside `depth` containers.
bool read_field(Walker& w, jr::Reader& r, std::size_t depth, const jr::FieldDef& field, void* record) {
    if (field.append_item != nullptr && w.peek('[')) return read_items(w, r, depth, field, record);
    Json& value = w.scratch();
    if (!w.value(depth, value)) return false;
    if (field.rule == jr::FieldRule::optional && value.is_null()) return true;
    return field.read(r, value, record).ok();
}

bool required_fields_seen(std::span<const jr::FieldDef> fields, std::uint64_t seen) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if ((seen & (std::uint64_t{1} << i)) == 0 && fields[i].rule == jr::FieldRule::required) return false;
    }
    return true;
}

// A record in its object form, lying inside `depth` containers; fields missing
// from it keep the record's defaults (absent, empty).
bool read_record(Walker& w, jr::Reader& r, std::size_t depth, std::span<const jr::FieldDef> fields, void* record) {
    std::uint64_t seen = 0;
    const bool walked = walk_object(w, [&](const std::string& key) {
        const std::size_t i = find_field(fields, key);
        if (i == fields.size()) return w.value(depth + 1, w.scratch());  // not a field: checked and dropped
        const std::uint64_t bit = std::uint64_t{1} << i;
        if ((seen & bit) != 0) return false;
        seen |= bit;
        return read_field(w, r, depth + 1, fields[i], record);
    });
    return walked && required_fields_seen(fields, seen);
}

// The build envelope in its object form, its model read member by member.
bool read_envelope(Walker& w, jr::Reader& r, model::CanonicalBuild& build) {
    const auto fields = detail::build_spec().fields();
    const auto model_fields = detail::model_document_spec().fields();
    std::uint64_t seen = 0;
    const bool walked = walk_object(w, [&](const std::string& key) {
        // A top-level tag could make the text a model document instead.
        if (key == "type") return false;
        const std::size_t i = find_field(fields, key);
        if (i == fields.size()) return w.value(1, w.scratch());
        const std::uint64_t bit = std::uint64_t{1} << i;
        if ((seen & bit) != 0) return false;
        seen |= bit;
        if (key == "model") return w.peek('{') && read_record(w, r, 1, model_fields, &build.model);
        return read_field(w, r, 1, fields[i], &build);
    });
    return walked && required_fields_seen(fields, seen);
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
    Walker w(text);
    jr::Reader r;
    std::string first;
    if (!w.eat('{') || !w.key(first)) return std::nullopt;
    w.rewind(0);
    ModelJsonText out;
    if (first == "type") {
        out.form = ModelJsonText::Form::model_document;
        if (!read_record(w, r, 0, detail::model_document_spec().fields(), &out.build.model)) return std::nullopt;
    } else if (first == "model") {
        out.form = ModelJsonText::Form::build_envelope;
        if (!read_envelope(w, r, out.build)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (out.build.model.type != kTag || !w.at_end()) return std::nullopt;
    return out;
}

std::variant<ModelJsonText, ModelJsonTextError> read_model_json_text(std::string_view text) {
    if (auto walked = detail::read_model_json_by_walking(text)) return std::move(*walked);
    return read_through_tree(text);
}

}  // namespace vf::model_json
