#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "rewrite.hpp"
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

}  // namespace vf::model::testing
