/*
 * Turns one region's YAML text into semantic declarations, one per top-level key, each carrying
 * the region's line span. append_region_declarations_direct first tries yaml::read_plain, then a
 * full read that draws on the shared alias budget. If the builder reports that an anchor or alias
 * cannot be served from its streamed values, it falls back to a whole YAML tree converted with
 * yaml_to_json. RegionBuilder assembles JSON bottom-up: finished values and member names wait on
 * stacks until their collection ends, and the first key problem is noted instead of stopping the
 * read. Tags are dropped from the top value and its keys and kept elsewhere through
 * tagged_to_json.
 */
#include "extraction/region_reader.hpp"

#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "extraction/messages.hpp"
#include "extraction/yaml_json.hpp"
#include "support/scratch_vector.hpp"
#include "support/yaml.hpp"

namespace vf::extraction {

namespace {

using ObjectContainer = Json::object_t::Container;

// Unwraps any depth of nested tags. The inner value is moved into a temporary first because
// assigning it straight into `value` would overwrite the object that holds it.
yaml::Value strip_tags(yaml::Value value) {
    while (value.is_tagged()) {
        yaml::Value inner = std::move(value.as_tagged().value());
        value = std::move(inner);
    }
    return value;
}

// Tags are removed from the top value and from its keys.
bool loses_tags(const yaml::Place& place) { return place.depth == 0 || (place.key && place.depth == 1); }

// An empty tag means untagged, and the value is returned unchanged.
Json tagged_json(std::string_view tag, Json value) {
    // Two returns, not a conditional expression: that one would copy `value`.
    if (tag.empty()) return value;
    return tagged_to_json(std::string(tag), std::move(value));
}

// The member name of a key copied from an anchor ("" when it has none; such
// a key has already been reported).
std::string member_name_of(const Json& key) {
    // Booleans and integers use their JSON text, such as true or 42; floats go through
    // format_float; null and collections give the empty name.
    if (key.is_string()) return key.get_ref<const std::string&>();
    if (key.is_boolean() || key.is_number_integer()) return key.dump();
    if (key.is_number_float()) return format_float(key.get<double>());
    return {};
}

// Builds the region's JSON straight from the reader's nodes. Conversion
// problems are only noted (the first one); they count only if the whole
// text reads.
class RegionBuilder final : public yaml::NodeBuilder {
public:
    // Set only by a value that finishes while no collection is open, that is, the region's top
    // value.
    std::optional<Json> root;
    // The first key problem; once it is set, key returns at once and later keys are not checked.
    std::optional<std::string_view> problem;
    // Set when an anchor or alias cannot be served from this builder's values; the caller then
    // reads the text again as a tree.
    bool needs_tree = false;

    // At depth 1 the key names a declaration kind and must be a string. Deeper keys may be any
    // scalar except null or a non-finite float, and may not be tagged or be collections.
    void key(const yaml::KeyShape& shape, std::size_t depth) override {
        if (problem) return;
        using yaml::KeyKind;
        if (depth == 1) {
            if (shape.kind != KeyKind::String) problem = messages::text(messages::Message::DeclarationKeyNotString);
        } else if (shape.tagged || shape.kind == KeyKind::Null || shape.kind == KeyKind::Collection) {
            problem = messages::text(messages::Message::KeyNotString);
        } else if (shape.kind == KeyKind::NonFiniteFloat) {
            problem = messages::text(messages::Message::FloatKeyNotFinite);
        }
    }

    void scalar(yaml::Value::Data&& data, std::string_view tag, yaml::Mark, const yaml::Place& place) override {
        // A key scalar becomes a member name rather than a JSON value: a string is moved in as it
        // is, and any other scalar gets its text from yaml::member_name.
        if (place.key) {
            if (auto* text = std::get_if<std::string>(&data)) {
                names_.push_back(std::move(*text));
            } else {
                yaml::Value key;
                key.data = std::move(data);
                std::string name;
                yaml::member_name(key, name);
                names_.push_back(std::move(name));
            }
            finished(place, true);
            return;
        }
        Json value = scalar_to_json(std::move(data));
        // The top value loses its tag; every other value keeps its tag wrapped around the JSON.
        push(loses_tags(place) ? std::move(value) : tagged_json(tag, std::move(value)));
        finished(place, false);
    }

    void begin(bool mapping, std::string_view tag, yaml::Mark, const yaml::Place& place) override {
        // Records where this collection's values and names start on the shared stacks, so that end
        // takes exactly its children.
        open_.push_back(Open{mapping, std::string(tag), place, values_.size(), names_.size()});
    }

    void end() override {
        Open open = std::move(open_.back());
        open_.pop_back();
        // The children are the values pushed since begin. A mapping pairs them by position with
        // the names pushed since begin: opened with 2 values and 1 name already waiting, it takes
        // values from index 2 and names from index 1.
        const auto first = values_.begin() + static_cast<std::ptrdiff_t>(open.first_value);
        const std::size_t count = values_.size() - open.first_value;
        Json node;
        if (open.mapping) {
            node = Json::object();
            auto& members = static_cast<ObjectContainer&>(node.get_ref<Json::object_t&>());
            members.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                members.emplace_back(std::move(names_[open.first_name + i]), std::move(values_[open.first_value + i]));
            }
            // Only the consumed names are dropped here; the values are erased below for both
            // kinds.
            names_.resize(open.first_name);
        } else {
            node = Json::array();
            auto& items = node.get_ref<Json::array_t&>();
            items.reserve(count);
            std::move(first, values_.end(), std::back_inserter(items));
        }
        values_.erase(first, values_.end());
        if (open.place.key) {
            // A collection key has been reported; only its place is kept.
            names_.emplace_back();
            finished(open.place, true);
            return;
        }
        push(loses_tags(open.place) ? std::move(node) : tagged_json(open.tag, std::move(node)));
        finished(open.place, false);
    }

    void anchor(std::size_t id) override {
        // Keys keep no JSON value, and nodes that lost their tags are not
        // what an alias elsewhere would copy: such regions take the tree.
        if (last_was_key_ || last_lost_tags_) {
            needs_tree = true;
            return;
        }
        // The anchor vector grows on demand. The anchored node is the one just finished: the root
        // when nothing is open, otherwise the last pushed value. Each alias copies from this one
        // stored snapshot.
        if (anchors_.size() <= id) anchors_.resize(id + 1);
        anchors_[id] = std::make_shared<const Json>(open_.empty() ? *root : values_.back());
    }

    void alias(std::size_t id, yaml::Mark, const yaml::Place& place) override {
        const bool known = id < anchors_.size() && anchors_[id] != nullptr;
        if (!known || loses_tags(place)) needs_tree = true;
        if (place.key) {
            names_.push_back(known ? member_name_of(*anchors_[id]) : std::string());
            finished(place, true);
            return;
        }
        push(known ? Json(*anchors_[id]) : Json());
        finished(place, false);
    }

private:
    // One open collection: its kind, its tag, its place, and the stack sizes when it began.
    struct Open {
        bool mapping = false;
        std::string tag;
        yaml::Place place;
        std::size_t first_value = 0;
        std::size_t first_name = 0;
    };

    void push(Json value) {
        if (open_.empty())
            root = std::move(value);
        else
            values_.push_back(std::move(value));
    }

    // Remembers what the last finished node was; anchor uses this to decide whether that node can
    // be copied.
    void finished(const yaml::Place& place, bool key) {
        last_was_key_ = key;
        last_lost_tags_ = loses_tags(place);
    }

    // Working lists, reused from one region to the next.
    ScratchVector<Json> values_scratch_;
    ScratchVector<std::string> names_scratch_;
    ScratchVector<Open> open_scratch_;
    // These references bind in declaration order, so they must stay declared after the scratch
    // members they refer to.
    std::vector<Json>& values_ = values_scratch_.items;       // finished values of the open collections
    std::vector<std::string>& names_ = names_scratch_.items;  // member names of the open mappings
    std::vector<Open>& open_ = open_scratch_.items;
    // Indexed by anchor id, with null where no anchor of that id has been stored.
    std::vector<std::shared_ptr<const Json>> anchors_;
    bool last_was_key_ = false;
    bool last_lost_tags_ = false;
};

}  // namespace

// Parses the whole text against the budget, strips tags from the root and from each declaration
// key, and converts each value with yaml_to_json. The first failure stops the loop, leaving any
// earlier declarations already appended to `out`.
Status append_region_declarations_from_tree(std::string_view text, std::uint64_t start_line, std::uint64_t end_line,
                                            std::vector<SemanticDeclaration>& out, yaml::AliasBudget& budget) {
    auto parsed = yaml::parse(text, budget);
    if (!parsed)
        return std::move(parsed).error().context(
            messages::format(messages::Message::InvalidYaml, {std::to_string(start_line), std::to_string(end_line)}));
    yaml::Value root = strip_tags(std::move(parsed).value());
    if (!root.is_mapping())
        return Error(messages::format(messages::Message::RegionNotMapping,
                                      {std::to_string(start_line), std::to_string(end_line)}));
    for (yaml::Entry& entry : root.as_mapping()) {
        yaml::Value key = strip_tags(std::move(entry.key));
        if (!key.is_string()) return Error(messages::format(messages::Message::DeclarationKeyNotString));
        auto value = yaml_to_json(std::move(entry.value));
        if (!value) return std::move(value).error();
        out.push_back(SemanticDeclaration{std::move(key.as_string()), SourceSpan{start_line, end_line},
                                          std::move(value).value()});
    }
    return {};
}

namespace {

// The declarations of a region read into `builder`.
Status take_declarations(RegionBuilder& builder, std::uint64_t start_line, std::uint64_t end_line,
                         std::vector<SemanticDeclaration>& out) {
    // A missing or non-mapping root is reported before any noted key problem, and both are checked
    // before anything is appended.
    if (!builder.root || !builder.root->is_object())
        return Error(messages::format(messages::Message::RegionNotMapping,
                                      {std::to_string(start_line), std::to_string(end_line)}));
    if (builder.problem) return Error(std::string(*builder.problem));
    auto& members = static_cast<ObjectContainer&>(builder.root->get_ref<Json::object_t&>());
    for (auto& member : members) {
        // The key is const inside the object; copying it is cheap next to the value.
        out.push_back(SemanticDeclaration{member.first, SourceSpan{start_line, end_line}, std::move(member.second)});
    }
    return {};
}

}  // namespace

Status append_region_declarations_direct(std::string_view text, std::uint64_t start_line, std::uint64_t end_line,
                                         std::vector<SemanticDeclaration>& out, yaml::AliasBudget& budget) {
    {
        // Scoped so this builder is destroyed before the full read starts; if read_plain succeeds
        // its result is taken directly, and the budget is not used.
        RegionBuilder builder;
        if (yaml::read_plain(text, builder)) return take_declarations(builder, start_line, end_line, out);
    }
    RegionBuilder builder;
    // Saved so the tree reread starts from the same remaining allowance instead of paying twice
    // for this text.
    const yaml::AliasBudget before = budget;
    if (auto status = yaml::read(text, builder, budget); !status) {
        return std::move(status).error().context(
            messages::format(messages::Message::InvalidYaml, {std::to_string(start_line), std::to_string(end_line)}));
    }
    // Checked only after a successful read, so a read error is returned with its line context and
    // no reread happens.
    if (builder.needs_tree) {
        budget = before;  // the same text read again
        return append_region_declarations_from_tree(text, start_line, end_line, out, budget);
    }
    return take_declarations(builder, start_line, end_line, out);
}

}  // namespace vf::extraction
