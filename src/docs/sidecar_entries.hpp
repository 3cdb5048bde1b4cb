#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/error.hpp"
#include "support/yaml.hpp"

namespace vf::docs {

// Where an entry goes: the section by its number and the child positions,
// all counted from 0 over the section's direct children.
struct TargetSpec {
    std::string section;
    bool prepend = false;
    std::optional<std::uint64_t> before_paragraph;
    std::optional<std::uint64_t> after_paragraph;
    std::optional<std::uint64_t> after_list;
    std::optional<std::uint64_t> after_note;
    std::optional<std::uint64_t> start_block;
    std::optional<std::uint64_t> end_block;
    std::optional<std::uint64_t> from_block;
    std::optional<std::uint64_t> to_block;
    std::optional<std::uint64_t> start_node;
    std::optional<std::uint64_t> end_node;
    std::optional<std::uint64_t> from_node;
    std::optional<std::uint64_t> to_node;
    std::optional<std::uint64_t> after_block;
    // Keys that are no selector, in written order; the merge reports them.
    std::vector<std::string> other_keys;
};

// One entry of the `injections` or `reclassify` list. Optional keys given as
// null read as absent.
struct InjectionSpec {
    std::optional<std::string> id;
    std::string type;
    std::optional<std::string> level;
    std::optional<std::string> title;
    std::optional<std::string> text;
    std::optional<std::string> src;
    std::optional<std::string> alt;
    std::optional<std::string> caption;
    std::optional<std::string> width;
    std::optional<std::string> alignment;
    std::optional<std::string> language;
    std::optional<std::string> code;
    std::optional<std::string> content;
    std::optional<std::vector<std::string>> headers;
    std::optional<std::vector<std::vector<std::string>>> rows;
    std::optional<std::string> csv;
    std::optional<std::string> data_source;
    std::optional<std::vector<std::string>> columns;
    std::optional<yaml::Value> render_hints;
    TargetSpec target;
};

struct SidecarRoot {
    std::vector<InjectionSpec> injections;
    std::vector<InjectionSpec> reclassify;
};

// The two entry lists of a sidecar file's YAML tree: each under its key at
// the top level, else under `structure`. Text means a YAML string (a plain
// number or boolean is not text); positions are integers 0 or more; unknown
// entry keys are skipped, unknown target keys collected. Errors name the key
// or the expected kind and the place ("... at line L column C").
Result<SidecarRoot> read_sidecar_entries(const yaml::Value& root);

}  // namespace vf::docs
