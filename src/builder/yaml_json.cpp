#include "builder/yaml_json.hpp"

#include <cmath>
#include <vector>

#include "builder/messages.hpp"

namespace vf::builder {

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
        *dst = Json::object();
        auto& members = static_cast<ObjectContainer&>(dst->get_ref<Json::object_t&>());
        members.emplace_back(std::move(tagged.tag), Json());
        dst = &members.back().second;
        src = &tagged.value();
    }
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, yaml::Null>) {
                *dst = nullptr;
            } else if constexpr (std::is_same_v<T, double>) {
                if (std::isfinite(v)) *dst = v;
                else *dst = nullptr;
            } else if constexpr (std::is_same_v<T, std::string>) {
                *dst = std::move(v);
            } else if constexpr (std::is_same_v<T, yaml::Sequence>) {
                *dst = Json::array();
                dst->get_ref<Json::array_t&>().reserve(v.size());
                stack.push_back({src, dst, 0});
            } else if constexpr (std::is_same_v<T, yaml::Mapping>) {
                *dst = Json::object();
                static_cast<ObjectContainer&>(dst->get_ref<Json::object_t&>()).reserve(v.size());
                stack.push_back({src, dst, 0});
            } else if constexpr (std::is_same_v<T, yaml::Tagged>) {
                // Unwrapped above.
            } else {
                *dst = v;
            }
        },
        src->data);
}

}  // namespace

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
            if (entry.key.is_float()) return Error(std::string(messages::kFloatKeyNotFinite));
            return Error(std::string(messages::kKeyNotString));
        }
        // Keys were checked for repeats (also after becoming member names) by
        // the YAML reader, so members are appended without a lookup.
        auto& members = static_cast<ObjectContainer&>(top.target->get_ref<Json::object_t&>());
        members.emplace_back(std::move(name), Json());
        place(entry.value, members.back().second, stack);
    }
    return root;
}

}  // namespace vf::builder
