#pragma once

// The Rust reader's lexer and the rewrites it drives before the grammar reads
// a file. Internal to the Rust reader (rust_source.cpp) and its tests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vf::recovery {

enum class RustTokenKind : std::uint8_t { Ident, Literal, Punct };

// Offsets fit in 32 bits (parse_rust_source refuses larger texts), which keeps
// the token list of a large table file small.
struct RustToken {
    RustToken(RustTokenKind k, std::size_t b, std::size_t e)
        : begin(static_cast<std::uint32_t>(b)), end(static_cast<std::uint32_t>(e)), kind(k) {}
    std::uint32_t begin;
    std::uint32_t end;
    RustTokenKind kind;
};

// A string, byte string, C string, raw string, character literal or block
// comment that runs to the end of the text without its closing delimiter.
struct RustLexFault {
    std::size_t offset = 0;  // where it opens
    std::string_view what;   // "unterminated string", "unterminated block comment", ...
};

// A light lexing: comments, strings, raw strings, char literals and lifetimes
// are told apart so words inside them are never taken for tokens. Every
// other character is a one-character punctuation token.
struct RustTokens {
    std::vector<RustToken> tokens;
    // (offset, length) of each white space character beyond ASCII that Rust
    // allows between tokens (U+0085, U+200E, U+200F, U+2028, U+2029).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> wide_spaces;
    // The first unterminated literal or comment; the tokens stop before it.
    std::optional<RustLexFault> fault;
};

RustTokens lex_rust(std::string_view text);

// A `::` that a `<` follows, outside literals and comments: the start of a
// turbofish, which the grammar reads in expression paths only.
struct RustTurbofish {
    static constexpr std::uint32_t kNone = UINT32_MAX;
    std::uint32_t colons;  // offset of `::`
    std::uint32_t angle;   // offset of the `<`
    // Index of the turbofish whose generic arguments hold this one (a type
    // position: `Vec::<u8>` in `collect::<Vec::<u8>>()`), kNone when none
    // does or a brace (a constant expression) lies between them.
    std::uint32_t holder = kNone;
    // Offset of the `>` that closes its generic arguments, kNone when none
    // does.
    std::uint32_t close = kNone;
};

// The text the grammar is given: forms of stable Rust that the grammar does
// not read are rewritten in place (no byte moves, so lines and columns stay)
// into forms it reads, without changing any item that recovery reads.
struct PreReadRust {
    std::string text;
    // For each item whose first word was blanked: (offset where the grammar's
    // item now starts, offset of that word), sorted.
    std::vector<std::pair<std::size_t, std::size_t>> blanked_starts;
    // Every turbofish of the text in source order; the rewritten text still
    // holds them all.
    std::vector<RustTurbofish> turbofish;
    // An unterminated literal or comment: the text is not Rust.
    std::optional<RustLexFault> fault;
};

PreReadRust pre_read_rust(std::string_view text);

// Offset of the first delimiter that does not balance, if any.
std::optional<std::size_t> unbalanced_delimiter(std::string_view text);

}  // namespace vf::recovery
