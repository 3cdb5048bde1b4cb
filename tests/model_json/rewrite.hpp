#pragma once

#include <string>

#include "support/json.hpp"

// What a model JSON text writes again once read: shared by the round-trip tests
// and the compile fuzz target.
namespace vf::model::testing {

// Drops a "default" member that is null from each object of the array `list`;
// counts the members dropped.
inline void drop_null_defaults(Json* list, std::size_t& dropped) {
    if (list == nullptr || !list->is_array()) return;
    for (Json& entry : *list) {
        if (entry.is_object() && entry.contains("default") && entry["default"].is_null()) {
            entry.erase("default");
            ++dropped;
        }
    }
}

inline Json* member(Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// What a document writes again after reading: the same bytes, except that a
// parameter or record field whose default is null reads as having no default.
// Property values keep their nulls.
inline std::string expected_rewrite(const std::string& text, Json tree, bool bare) {
    std::size_t dropped = 0;
    Json* model = bare ? &tree : member(tree, "model");
    if (model != nullptr) {
        if (Json* contracts = member(*model, "function_contracts"); contracts && contracts->is_array()) {
            for (Json& contract : *contracts) drop_null_defaults(member(contract, "parameters"), dropped);
        }
        if (Json* definitions = member(*model, "type_definitions"); definitions && definitions->is_array()) {
            for (Json& definition : *definitions) {
                if (Json* body = member(definition, "body")) drop_null_defaults(member(*body, "fields"), dropped);
            }
        }
    }
    return dropped == 0 ? text : to_pretty_json(tree);
}

}  // namespace vf::model::testing
