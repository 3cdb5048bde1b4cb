#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recovery/report.hpp"
#include "support/error.hpp"

namespace vf::recovery {

// The syntactic reading of one Rust source file that recovery needs: its items in
// source order at file level, in braced `mod` bodies and in trait bodies. Macros
// are not expanded and nothing is resolved.

enum class RustItemKind : std::uint8_t {
    Struct,
    Enum,
    // A function with a body; in a trait body also a method without one. A
    // module-level `fn f();` is Other.
    Fn,
    Impl,
    Mod,
    Trait,
    // Every other item: const, static, type alias, union, use, extern crate,
    // extern block, macro definition or invocation, trait alias, associated
    // const or type, and whatever else the grammar accepts at item level.
    Other,
};

// A function's `self` parameter.
enum class RustReceiver : std::uint8_t {
    None,
    // `self`, `&self`, `&mut`-less forms and `self: T` (even `self: &mut Self`).
    Immutable,
    // `mut` written before `self`: `&mut self`, `&'a mut self`, `mut self`,
    // `mut self: Box<Self>`.
    Mutable,
};

struct RustItem {
    RustItemKind kind = RustItemKind::Other;
    // The identifier as written (a raw identifier keeps "r#"); empty for impls
    // and nameless items.
    std::string name;
    // Fn: `async` in the signature.
    bool is_async = false;
    // Fn: the self parameter.
    RustReceiver receiver = RustReceiver::None;
    // Mod: a braced body (its items are `children`).
    bool has_body = false;
    // Impl: last segment of the trait path without generic arguments; absent
    // for an inherent impl.
    std::optional<std::string> impl_trait;
    // Impl: a negative impl `impl !Trait for T`, which says that T does not
    // implement the trait.
    bool impl_negative = false;
    // Impl: last segment of the self type when it is a path type (primitive
    // types included); absent for any other self type.
    std::optional<std::string> impl_self_type;
    // From the first outer attribute or outer doc comment above the item to its
    // end: lines and columns from 1, columns in characters, end exclusive.
    RustSourceSpan span;
    // Indexes into RustSourceFile::items: a braced mod's body items or a
    // trait's items, in source order.
    std::vector<std::size_t> children;
};

// Items live in one flat list (so nesting depth never becomes recursion);
// `top_level` gives the file-level items in source order.
struct RustSourceFile {
    std::vector<RustItem> items;
    std::vector<std::size_t> top_level;
};

// Reads a whole Rust source file. A leading byte-order mark and a shebang line
// are accepted (columns of the first line do not count the mark). Any syntax
// error fails with "syntax error at line L, column C" (the first error found;
// column in characters from 1), an unterminated literal or block comment with
// the place where it opens. The parse is bounded by budgets of parser steps
// and of the memory the parser allocates, both growing with the file's size;
// a file past either fails as too complex, whatever the machine.
Result<RustSourceFile> parse_rust_source(std::string_view text);

// The work a parse did and the budgets it had (all zero when the file did not
// lex): the most that any one parse of the file did (each has at most the
// budgets whole) of progress checks of the parser, one per 100 operations,
// and of bytes the parser allocated.
struct RustParseWork {
    std::uint64_t steps = 0;
    std::uint64_t step_budget = 0;
    std::uint64_t allocated = 0;
    std::uint64_t allocation_budget = 0;
};

// parse_rust_source, reporting the work done to `work` when given.
Result<RustSourceFile> parse_rust_source(std::string_view text, RustParseWork* work);

// The text the grammar reads in the end: forms of stable Rust that the grammar
// does not read are rewritten in place (no byte moves, so lines and columns
// stay) into forms it reads, without changing any item that recovery reads,
// and the turbofish that the grammar's errors lead to are blanked. Exposed for
// tests.
std::string pre_read_rust_source(std::string_view text);

}  // namespace vf::recovery
