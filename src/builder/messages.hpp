#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/format.hpp"

// Every message of the semantic extraction, in one table of templates.
namespace vf::builder::messages {

// Context over the YAML reader's error: start line, end line.
inline constexpr std::string_view kInvalidYaml = "invalid VFG semantic YAML at lines {}-{}";
// Start line, end line.
inline constexpr std::string_view kRegionNotMapping = "VFG semantic region at lines {}-{} must be a mapping";
inline constexpr std::string_view kDeclarationKeyNotString = "VFG declaration key must be a string";
// YAML to JSON conversion.
inline constexpr std::string_view kKeyNotString = "key must be a string";
inline constexpr std::string_view kFloatKeyNotFinite = "float key must be finite (got NaN or +/-inf)";
// Line.
inline constexpr std::string_view kExpectedHeader = "expected VFG declaration header at line {}";
// Kind, start line, end line.
inline constexpr std::string_view kMissingOrEmptyId =
    "semantic '{}' declaration at lines {}-{} has a missing or empty id";
// Id; first kind, start line, end line; repeating kind, start line, end line.
inline constexpr std::string_view kDuplicateId =
    "duplicate semantic id '{}': first declared as '{}' at lines {}-{}, repeated as '{}' at lines {}-{}";

inline std::string invalid_yaml(std::uint64_t start, std::uint64_t end) {
    return fill_template(kInvalidYaml, {std::to_string(start), std::to_string(end)});
}

inline std::string region_not_mapping(std::uint64_t start, std::uint64_t end) {
    return fill_template(kRegionNotMapping, {std::to_string(start), std::to_string(end)});
}

inline std::string expected_header(std::uint64_t line) {
    return fill_template(kExpectedHeader, {std::to_string(line)});
}

inline std::string missing_or_empty_id(std::string_view kind, std::uint64_t start, std::uint64_t end) {
    return fill_template(kMissingOrEmptyId, {kind, std::to_string(start), std::to_string(end)});
}

inline std::string duplicate_id(std::string_view id, std::string_view first_kind, std::uint64_t first_start,
                                std::uint64_t first_end, std::string_view kind, std::uint64_t start,
                                std::uint64_t end) {
    return fill_template(kDuplicateId, {id, first_kind, std::to_string(first_start), std::to_string(first_end), kind,
                                        std::to_string(start), std::to_string(end)});
}

// Context over a narrative parse error in the whole-source parse.
inline constexpr std::string_view kNarrativeParseFailed = "failed to parse PWZ narrative regions";

}  // namespace vf::builder::messages
