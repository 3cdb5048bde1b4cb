#include "docs/sidecar_merge.hpp"

#include "support/yaml.hpp"

namespace vf::docs {

namespace {

// The entry list under `key`: at the top level, else under `structure`.
const yaml::Value* entry_list(const yaml::Value& root, std::string_view key) {
    if (!root.is_mapping()) return nullptr;
    if (const yaml::Value* list = root.find(key)) return list;
    if (const yaml::Value* structure = root.find("structure"); structure && structure->is_mapping()) {
        return structure->find(key);
    }
    return nullptr;
}

bool has_entries(const yaml::Value* list) {
    return list != nullptr && !list->is_null() && !(list->is_sequence() && list->as_sequence().empty());
}

}  // namespace

Result<narrative::Document> merge_basic_ast_and_sidecar_yaml(const narrative::Document& base,
                                                             std::string_view sidecar_text, bool /*strict*/) {
    auto root = yaml::parse(sidecar_text);
    if (!root) return std::move(root).error().context("failed to parse sidecar YAML");
    // Applying entries (wrapping block ranges into admonitions, injecting
    // paragraphs, figures, code blocks, tables and admonitions) is not part of
    // this build: a sidecar that asks for it fails rather than being ignored.
    if (has_entries(entry_list(*root, "injections")) || has_entries(entry_list(*root, "reclassify"))) {
        return Error("sidecar injections and reclassifications are not available in this build");
    }
    return base;
}

}  // namespace vf::docs
