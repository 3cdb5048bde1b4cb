#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "support/json.hpp"
#include "support/json_parse.hpp"

namespace vf::model::testing {

// A golden model JSON file: its path, its text and whether it is a bare model
// document (otherwise a build envelope).
struct GoldenModel {
    std::filesystem::path path;
    std::string text;
    bool bare = false;
};

// Every JSON file under the fixtures that holds a model document or a build
// envelope, told apart by their tags.
inline std::vector<GoldenModel> golden_models() {
    std::vector<GoldenModel> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VF_FIXTURES_DIR)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const auto tree = parse_json(text.str());
        if (!tree || !tree->is_object()) continue;
        const auto tagged = [](const Json& value) {
            return value.is_object() && value.contains("type") && value["type"] == CanonicalSystemModel::kType;
        };
        const bool bare = tagged(*tree);
        if (!bare && !(tree->contains("model") && tagged((*tree)["model"]))) continue;
        out.push_back({entry.path(), text.str(), bare});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return out;
}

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
