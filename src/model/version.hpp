#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vf::model {

// A semantic version read from declaration text, with the text as written.
struct CanonicalVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::optional<std::string> prerelease;
    std::optional<std::string> build;
    // The input without surrounding white space, a leading "v" included.
    std::string original;

    // Reads major[.minor[.patch]][-prerelease][+build] with an optional leading
    // lower-case "v"; nothing when the text is not such a version.
    static std::optional<CanonicalVersion> parse(std::string_view text);

    // "major.minor.patch", then "-prerelease" and "+build" when present.
    std::string normalized() const;

    friend bool operator==(const CanonicalVersion&, const CanonicalVersion&) = default;
};

// Whether `text` is a dot-separated list of non-empty identifiers made of ASCII
// letters, digits and hyphens; with `numeric_rule`, an all-digit identifier
// longer than one character must not begin with 0.
bool valid_semver_identifiers(std::string_view text, bool numeric_rule);

}  // namespace vf::model
