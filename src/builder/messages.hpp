#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every message of the semantic extraction, in one place.
namespace vf::builder::messages {

inline std::string lines(std::uint64_t start, std::uint64_t end) {
    return std::to_string(start) + "-" + std::to_string(end);
}

// Context over the YAML reader's error.
inline std::string invalid_yaml(std::uint64_t start, std::uint64_t end) {
    return "invalid VFG semantic YAML at lines " + lines(start, end);
}

inline std::string region_not_mapping(std::uint64_t start, std::uint64_t end) {
    return "VFG semantic region at lines " + lines(start, end) + " must be a mapping";
}

inline constexpr std::string_view kDeclarationKeyNotString = "VFG declaration key must be a string";

// YAML to JSON conversion.
inline constexpr std::string_view kKeyNotString = "key must be a string";
inline constexpr std::string_view kFloatKeyNotFinite = "float key must be finite (got NaN or +/-inf)";

inline std::string expected_header(std::uint64_t line) {
    return "expected VFG declaration header at line " + std::to_string(line);
}

inline std::string missing_or_empty_id(std::string_view kind, std::uint64_t start, std::uint64_t end) {
    return "semantic '" + std::string(kind) + "' declaration at lines " + lines(start, end) +
           " has a missing or empty id";
}

inline std::string duplicate_id(std::string_view id, std::string_view first_kind, std::uint64_t first_start,
                                std::uint64_t first_end, std::string_view kind, std::uint64_t start,
                                std::uint64_t end) {
    return "duplicate semantic id '" + std::string(id) + "': first declared as '" + std::string(first_kind) +
           "' at lines " + lines(first_start, first_end) + ", repeated as '" + std::string(kind) + "' at lines " +
           lines(start, end);
}

}  // namespace vf::builder::messages
