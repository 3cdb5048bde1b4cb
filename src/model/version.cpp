/*
 * Parses semantic version text into a CanonicalVersion and prints it back in normal form. parse
 * works on the text from the right. It trims the text and drops an optional leading "v", splits
 * off the build after the first "+", then the prerelease after the first "-", and finally reads up
 * to three dot-separated numbers. valid_semver_identifiers checks both suffixes, and parse_number
 * checks each numeric piece.
 */
#include "model/version.hpp"

#include <charconv>

#include "support/utf8.hpp"

namespace vf::model {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// One numeric piece of the version core: ASCII digits only, no leading zero
// unless it is "0", within u64.
std::optional<std::uint64_t> parse_number(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    for (char c : piece) {
        if (!is_ascii_digit(c)) return std::nullopt;
    }
    // Leading zeros are refused, so "07" fails while "0" passes.
    if (piece.size() > 1 && piece.front() == '0') return std::nullopt;
    std::uint64_t value = 0;
    const auto result = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // from_chars reports an error for digits above the u64 maximum, so such a piece is refused
    // rather than wrapped.
    if (result.ec != std::errc() || result.ptr != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

bool valid_semver_identifiers(std::string_view text, bool numeric_rule) {
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        // With no further dot the piece runs to the end. A trailing or doubled dot, as in "a..b"
        // or "a.", gives an empty piece, which fails at once.
        const auto piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (piece.empty()) return false;
        bool all_digits = true;
        for (char c : piece) {
            if (!is_identifier_char(c)) return false;
            if (!is_ascii_digit(c)) all_digits = false;
        }
        // Only the prerelease applies this rule, so a build identifier such as "007" is accepted.
        if (numeric_rule && all_digits && piece.size() > 1 && piece.front() == '0') return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

std::optional<CanonicalVersion> CanonicalVersion::parse(std::string_view text) {
    const std::string_view trimmed = utf8::trim(text);
    if (trimmed.empty()) return std::nullopt;

    CanonicalVersion version;
    version.original = std::string(trimmed);

    std::string_view rest = trimmed;
    // Only a lower-case "v" is stripped, so "V1.2" fails later at the digit check.
    if (rest.front() == 'v') rest.remove_prefix(1);

    // The build is split off first, so a hyphen inside it, as in "1.0+a-b", stays part of the
    // build.
    const auto plus = rest.find('+');
    if (plus != std::string_view::npos) {
        const auto build = rest.substr(plus + 1);
        if (build.empty() || build.find('+') != std::string_view::npos) return std::nullopt;
        version.build = std::string(build);
        rest = rest.substr(0, plus);
    }

    // The first hyphen starts the prerelease and later hyphens belong to it, so "1.0-rc-1" gives
    // prerelease "rc-1".
    const auto hyphen = rest.find('-');
    if (hyphen != std::string_view::npos) {
        const auto prerelease = rest.substr(hyphen + 1);
        if (prerelease.empty() || !valid_semver_identifiers(prerelease, true)) return std::nullopt;
        version.prerelease = std::string(prerelease);
        rest = rest.substr(0, hyphen);
    }

    if (version.build && !valid_semver_identifiers(*version.build, false)) return std::nullopt;

    std::uint64_t* const targets[] = {&version.major, &version.minor, &version.patch};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        if (count == 3) return std::nullopt;
        const auto dot = rest.find('.', start);
        const auto piece = rest.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        const auto number = parse_number(piece);
        if (!number) return std::nullopt;
        *targets[count++] = *number;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return version;
}

std::string CanonicalVersion::normalized() const {
    // The missing parts are written out, so "v1.2" normalizes to "1.2.0".
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (prerelease) text += "-" + *prerelease;
    if (build) text += "+" + *build;
    return text;
}

}  // namespace vf::model
