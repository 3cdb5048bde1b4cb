#include "extraction/yaml_json.hpp"

#include <cmath>
#include <vector>

#include "extraction/messages.hpp"

namespace vf::extraction {

namespace {

using ObjectContainer = Json::object_t::Container;

struct Frame {
    yaml::Value* source;  // a sequence or a mapping
    Json* target;         // the array or object being filled, reserved to its final size
    std::size_t next = 0;
};

// Fills `target` from `source`: scalars at once, tagged values by their
// one-member objects; a sequence or mapping gets its empty container and is
// pushed for its items.
void place(yaml::Value& source, Json& target, std::vector<Frame>& stack) {
    yaml::Value* src = &source;
    Json* dst = &target;
    while (src->is_tagged()) {
        yaml::Tagged& tagged = src->as_tagged();
        *dst = tagged_to_json(std::move(tagged.tag), Json());
        dst = &static_cast<ObjectContainer&>(dst->get_ref<Json::object_t&>()).back().second;
        src = &tagged.value();
    }
    if (src->is_sequence()) {
        *dst = Json::array();
        dst->get_ref<Json::array_t&>().reserve(src->as_sequence().size());
        stack.push_back({src, dst, 0});
    } else if (src->is_mapping()) {
        *dst = Json::object();
        static_cast<ObjectContainer&>(dst->get_ref<Json::object_t&>()).reserve(src->as_mapping().size());
        stack.push_back({src, dst, 0});
    } else {
        *dst = scalar_to_json(std::move(src->data));
    }
}

}  // namespace

Json scalar_to_json(yaml::Value::Data&& data) {
    return std::visit(
        [](auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
                return std::isfinite(v) ? Json(v) : Json(nullptr);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return Json(std::move(v));
            } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint64_t> ||
                                 std::is_same_v<T, std::int64_t>) {
                return Json(v);
            } else {
                return Json(nullptr);  // null; collections and tagged values are not scalars
            }
        },
        data);
}

Json tagged_to_json(std::string tag, Json value) {
    Json object = Json::object();
    static_cast<ObjectContainer&>(object.get_ref<Json::object_t&>()).emplace_back(std::move(tag), std::move(value));
    return object;
}

Result<Json> yaml_to_json(yaml::Value value) {
    Json root;
    std::vector<Frame> stack;
    place(value, root, stack);
    std::string name;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.source->is_sequence()) {
            yaml::Sequence& items = top.source->as_sequence();
            if (top.next == items.size()) {
                stack.pop_back();
                continue;
            }
            auto& array = top.target->get_ref<Json::array_t&>();
            array.emplace_back();
            place(items[top.next++], array.back(), stack);
            continue;
        }
        yaml::Mapping& entries = top.source->as_mapping();
        if (top.next == entries.size()) {
            stack.pop_back();
            continue;
        }
        yaml::Entry& entry = entries[top.next++];
        if (entry.key.is_string()) {
            name = std::move(entry.key.as_string());
        } else if (!yaml::member_name(entry.key, name)) {
            if (entry.key.is_float()) return Error(messages::format(messages::Message::FloatKeyNotFinite));
            return Error(messages::format(messages::Message::KeyNotString));
        }
        // Keys were checked for repeats (also after becoming member names) by
        // the YAML reader, so members are appended without a lookup.
        auto& members = static_cast<ObjectContainer&>(top.target->get_ref<Json::object_t&>());
        members.emplace_back(std::move(name), Json());
        place(entry.value, members.back().second, stack);
    }
    return root;
}

}  // namespace vf::extraction
