#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vf::utf8 {

// The error text for an input that is not well-formed UTF-8.
inline constexpr std::string_view kInvalidUtf8Message = "stream did not contain valid UTF-8";

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool is_valid(std::string_view text);

// The length of the well-formed sequence starting at `pos` (1 for ASCII), or 0
// when none starts there.
std::size_t sequence_length(std::string_view text, std::size_t pos);

// Decodes the code point at byte offset `pos` of valid UTF-8 text and advances `pos`.
char32_t decode(std::string_view text, std::size_t& pos);

// `text` with every byte that starts no well-formed sequence replaced by U+FFFD.
std::string lossy(std::string_view text);

// Appends the UTF-8 encoding of `cp` to `out`.
void append(std::string& out, char32_t cp);

// Number of code points in valid UTF-8 text.
std::size_t count_code_points(std::string_view text);

// The Unicode White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t cp);

// `text` without leading and trailing White_Space characters.
std::string_view trim(std::string_view text);

// `text` with the ASCII letters A-Z lowered; every other byte as it is.
std::string ascii_lower(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// True when nothing is left after trimming.
inline bool is_blank(std::string_view text) { return trim(text).empty(); }

}  // namespace vf::utf8
