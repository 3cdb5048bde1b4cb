/*
 * Turns a parsed sidecar YAML tree into a SidecarRoot holding two lists of InjectionSpec.
 * read_sidecar_entries finds each list with entry_list, and read_entry_list reads every item with
 * read_entry. read_entry sends each key to a small value reader, or to read_target for the nested
 * target mapping. Every reader fills a caller-owned out parameter and returns a Status, and the
 * first failure stops the whole walk. Error texts are built by invalid_type, missing_field and
 * located, and carry a line and column when the value has one.
 */
#include "docs/sidecar_entries.hpp"

#include <string_view>

#include "support/json.hpp"

namespace vf::docs {

namespace {

// ---------------------------------------------------------------------------
// Error texts: "invalid type: integer `5`, expected a string at line 3 column 14".

std::string describe(const yaml::Value& value) {
    // Visitor with one overload per alternative of value.data, naming the kind and, for scalars,
    // the literal. Signed and unsigned both read as "integer", so 5 gives "integer `5`" and the
    // string abc gives "string \"abc\"".
    struct Describe {
        std::string operator()(yaml::Null) const { return "null"; }
        std::string operator()(bool b) const { return std::string("boolean `") + (b ? "true" : "false") + "`"; }
        std::string operator()(std::uint64_t n) const { return "integer `" + std::to_string(n) + "`"; }
        std::string operator()(std::int64_t n) const { return "integer `" + std::to_string(n) + "`"; }
        std::string operator()(double d) const { return "floating point `" + format_float(d) + "`"; }
        std::string operator()(const std::string& s) const { return "string \"" + s + "\""; }
        std::string operator()(const yaml::Sequence&) const { return "sequence"; }
        std::string operator()(const yaml::Mapping&) const { return "map"; }
        std::string operator()(const yaml::Tagged& t) const { return "tagged value `" + t.tag + "`"; }
    };
    return std::visit(Describe{}, value.data);
}

Error located(const yaml::Value& at, std::string message) {
    // A line of 0 means no known place, so the message then ends without the " at line L column C"
    // part.
    if (at.line != 0) {
        message += " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
    }
    return Error(std::move(message));
}

Error invalid_type(const yaml::Value& found, std::string_view expected) {
    // For example, found integer 5 and expected "a string" gives "invalid type: integer `5`,
    // expected a string", followed by the place.
    return located(found, "invalid type: " + describe(found) + ", expected " + std::string(expected));
}

Error missing_field(const yaml::Value& record, std::string_view name) {
    return located(record, "missing field `" + std::string(name) + "`");
}

// ---------------------------------------------------------------------------
// Value readers.

Status read_text(const yaml::Value& value, std::string& out) {
    // Only a YAML string counts as text; a plain 5 or true fails here and is not converted.
    if (!value.is_string()) return invalid_type(value, "a string");
    out = value.as_string();
    return {};
}

Status read_optional_text(const yaml::Value& value, std::optional<std::string>& out) {
    // An explicit null clears any value that an earlier duplicate key set, so the field reads as
    // absent.
    if (value.is_null()) {
        out.reset();
        return {};
    }
    // emplace engages the optional before the read; on failure the error travels up and
    // read_entry_list never stores the partial record.
    return read_text(value, out.emplace());
}

Status read_position(const yaml::Value& value, std::optional<std::uint64_t>& out) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    // Unsigned integers pass as they are, and signed ones only when they are 0 or more. For
    // example, -1 gives "invalid value: integer `-1`, expected usize". Floats, strings and all
    // other kinds are type errors.
    if (value.is_unsigned()) {
        out = value.as_unsigned();
        return {};
    }
    if (value.is_signed()) {
        if (value.as_signed() >= 0) {
            out = static_cast<std::uint64_t>(value.as_signed());
            return {};
        }
        return located(value, "invalid value: " + describe(value) + ", expected usize");
    }
    return invalid_type(value, "usize");
}

Status read_text_sequence(const yaml::Value& value, std::vector<std::string>& out) {
    if (!value.is_sequence()) return invalid_type(value, "a sequence");
    out.reserve(value.as_sequence().size());
    for (const yaml::Value& item : value.as_sequence()) {
        // Each item is read into a newly appended element, and the first non-string item stops the
        // read, reporting that item's own place.
        if (Status s = read_text(item, out.emplace_back()); !s) return s;
    }
    return {};
}

Status read_optional_text_sequence(const yaml::Value& value, std::optional<std::vector<std::string>>& out) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    return read_text_sequence(value, out.emplace());
}

// Rows are a sequence of sequences of strings. A row that is not a sequence fails with "expected a
// sequence", located at that row.
Status read_optional_rows(const yaml::Value& value, std::optional<std::vector<std::vector<std::string>>>& out) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    if (!value.is_sequence()) return invalid_type(value, "a sequence");
    auto& rows = out.emplace();
    rows.reserve(value.as_sequence().size());
    for (const yaml::Value& row : value.as_sequence()) {
        if (Status s = read_text_sequence(row, rows.emplace_back()); !s) return s;
    }
    return {};
}

// The name of a record's key; anything but a string is refused.
Status read_key(const yaml::Value& key, const std::string*& name) {
    if (!key.is_string()) return invalid_type(key, "field identifier");
    // The pointer aims into the key stored in the YAML tree, so it stays valid only while the tree
    // lives.
    name = &key.as_string();
    return {};
}

// A record's mapping: null reads as an empty one.
Status record_entries(const yaml::Value& value, std::string_view record, const yaml::Mapping*& entries) {
    // A shared static empty mapping lets a null record run the same key loop with nothing in it.
    // The required-field checks then fire, so `target: null` fails with missing field `section`.
    static const yaml::Mapping kEmpty;
    if (value.is_null()) {
        entries = &kEmpty;
        return {};
    }
    // The record name is the expected text, e.g. "expected struct TargetSpec".
    if (!value.is_mapping()) return invalid_type(value, record);
    entries = &value.as_mapping();
    return {};
}

// ---------------------------------------------------------------------------
// Records.

Status read_target(const yaml::Value& value, TargetSpec& out) {
    const yaml::Mapping* entries = nullptr;
    if (Status s = record_entries(value, "struct TargetSpec", entries); !s) return s;
    using Position = std::optional<std::uint64_t> TargetSpec::*;
    // Maps each position key to its member pointer, so a single loop can write any selector
    // through out.*member.
    static constexpr std::pair<std::string_view, Position> kPositions[] = {
        {"before_paragraph", &TargetSpec::before_paragraph},
        {"after_paragraph", &TargetSpec::after_paragraph},
        {"after_list", &TargetSpec::after_list},
        {"after_note", &TargetSpec::after_note},
        {"start_block", &TargetSpec::start_block},
        {"end_block", &TargetSpec::end_block},
        {"from_block", &TargetSpec::from_block},
        {"to_block", &TargetSpec::to_block},
        {"start_node", &TargetSpec::start_node},
        {"end_node", &TargetSpec::end_node},
        {"from_node", &TargetSpec::from_node},
        {"to_node", &TargetSpec::to_node},
        {"after_block", &TargetSpec::after_block},
    };
    bool has_section = false;
    for (const yaml::Entry& entry : *entries) {
        const std::string* name = nullptr;
        if (Status s = read_key(entry.key, name); !s) return s;
        // A repeated key is read again and the later value wins.
        if (*name == "section") {
            if (Status s = read_text(entry.value, out.section); !s) return s;
            has_section = true;
            continue;
        }
        if (*name == "prepend") {
            // prepend must be a real YAML boolean; null is refused here, unlike the position keys.
            if (!entry.value.is_bool()) return invalid_type(entry.value, "a boolean");
            out.prepend = entry.value.as_bool();
            continue;
        }
        bool known = false;
        for (const auto& [key, member] : kPositions) {
            if (*name != key) continue;
            if (Status s = read_position(entry.value, out.*member); !s) return s;
            known = true;
            break;
        }
        // Unknown keys do not fail the read. They are kept in written order, duplicates included,
        // for the merge to judge.
        if (!known) out.other_keys.push_back(*name);
    }
    // The error is located at the target record itself, since no section key exists to point at.
    if (!has_section) return missing_field(value, "section");
    return {};
}

Status read_entry(const yaml::Value& value, InjectionSpec& out) {
    const yaml::Mapping* entries = nullptr;
    if (Status s = record_entries(value, "struct InjectionSpec", entries); !s) return s;
    using Text = std::optional<std::string> InjectionSpec::*;
    static constexpr std::pair<std::string_view, Text> kTexts[] = {
        {"id", &InjectionSpec::id},
        {"level", &InjectionSpec::level},
        {"title", &InjectionSpec::title},
        {"text", &InjectionSpec::text},
        {"src", &InjectionSpec::src},
        {"alt", &InjectionSpec::alt},
        {"caption", &InjectionSpec::caption},
        {"width", &InjectionSpec::width},
        {"alignment", &InjectionSpec::alignment},
        {"language", &InjectionSpec::language},
        {"code", &InjectionSpec::code},
        {"content", &InjectionSpec::content},
        {"csv", &InjectionSpec::csv},
        {"data_source", &InjectionSpec::data_source},
    };
    bool has_type = false;
    bool has_target = false;
    for (const yaml::Entry& entry : *entries) {
        const std::string* name = nullptr;
        if (Status s = read_key(entry.key, name); !s) return s;
        // status starts as success, so a key that matches nothing leaves it unchanged and the loop
        // goes on.
        Status status;
        if (*name == "type") {
            status = read_text(entry.value, out.type);
            has_type = true;
        } else if (*name == "target") {
            status = read_target(entry.value, out.target);
            has_target = true;
        } else if (*name == "headers") {
            status = read_optional_text_sequence(entry.value, out.headers);
        } else if (*name == "columns") {
            status = read_optional_text_sequence(entry.value, out.columns);
        } else if (*name == "rows") {
            status = read_optional_rows(entry.value, out.rows);
        } else if (*name == "render_hints") {
            if (entry.value.is_null()) {
                out.render_hints.reset();
            } else {
                // The hints are kept as a raw YAML value of any shape; the merge converts them
                // later.
                out.render_hints = entry.value;
            }
        } else {
            // Keys not in kTexts leave status untouched and are skipped silently, unlike unknown
            // target keys.
            for (const auto& [key, member] : kTexts) {
                if (*name != key) continue;
                status = read_optional_text(entry.value, out.*member);
                break;
            }
        }
        if (!status) return status;
    }
    if (!has_type) return missing_field(value, "type");
    if (!has_target) return missing_field(value, "target");
    return {};
}

Status read_entry_list(const yaml::Value* list, std::vector<InjectionSpec>& out) {
    // An absent or null list leaves out as it is, which is empty for a fresh SidecarRoot.
    if (list == nullptr || list->is_null()) return {};
    if (!list->is_sequence()) return invalid_type(*list, "a sequence");
    // Items are read into a local vector that moves into out only after every item succeeds, so
    // out is never left half filled.
    std::vector<InjectionSpec> entries;
    entries.reserve(list->as_sequence().size());
    for (const yaml::Value& item : list->as_sequence()) {
        if (Status s = read_entry(item, entries.emplace_back()); !s) return s;
    }
    out = std::move(entries);
    return {};
}

// The value under `key`: at the top level when the key is there (even with
// no value), else inside the mapping under `structure`.
const yaml::Value* entry_list(const yaml::Value& root, std::string_view key) {
    // A root that is not a mapping yields no lists at all, and so no error.
    if (!root.is_mapping()) return nullptr;
    // find returns the value even when it is null, so a bare `injections:` at the top level hides
    // structure.injections.
    if (const yaml::Value* list = root.find(key)) return list;
    if (const yaml::Value* structure = root.find("structure"); structure && structure->is_mapping()) {
        // A `structure` value that is not a mapping is ignored rather than reported.
        return structure->find(key);
    }
    return nullptr;
}

}  // namespace

Result<SidecarRoot> read_sidecar_entries(const yaml::Value& root) {
    SidecarRoot out;
    // injections are read before reclassify, and the first error from either one is returned.
    if (Status s = read_entry_list(entry_list(root, "injections"), out.injections); !s) return std::move(s).error();
    if (Status s = read_entry_list(entry_list(root, "reclassify"), out.reclassify); !s) return std::move(s).error();
    return out;
}

}  // namespace vf::docs
