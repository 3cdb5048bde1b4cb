#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "extraction/semantic_document.hpp"
#include "recovery/report.hpp"
#include "recovery/rust_source.hpp"

namespace vf::recovery {

// Turning the items of parsed Rust files into recovered declarations, facts
// and pending trait implementations, and the naming rules of recovered ids and
// Rust paths.

// A trait implementation waiting for the end of the run, when every trait of
// the run is known.
struct PendingTraitImpl {
    // Id of the implementing type as if declared in the impl's own module.
    std::string type_id;
    // Last segment of the implemented trait's path.
    std::string trait_name;
    std::string source;
    RustSourceSpan span;

    friend bool operator==(const PendingTraitImpl&, const PendingTraitImpl&) = default;
};

// What one recovery run fills, file after file. Only appended to.
struct RecoveryCollections {
    std::vector<extraction::SemanticDeclaration> declarations;
    std::vector<RustFact> facts;
    std::vector<RecoveryNotice> notices;
    std::unordered_set<std::string> module_ids;
    // Trait name to interface id; a later trait of the same name replaces it.
    std::unordered_map<std::string, std::string> trait_map;
    std::unordered_set<std::string> type_ids;
    std::vector<PendingTraitImpl> pending_impls;
    std::unordered_set<std::string> relationship_ids;
};

// Any text as an identifier: every character (not byte) that is no ASCII letter
// or digit becomes one "_"; "_" goes before a leading digit; "" gives "recovered".
std::string identifier(std::string_view text);

// identifier("{id_prefix}__{segments joined by __}").
std::string module_id(std::string_view id_prefix, const std::vector<std::string>& segments);

// The crate name, then the segments, joined by "::".
std::string rust_module_path(std::string_view crate_name, const std::vector<std::string>& segments);

// The id of an item named `name` in module `module_path`.
std::string item_id(std::string_view id_prefix, const std::vector<std::string>& module_path, std::string_view name);

// Appends the relationship declaration unless its id was appended before.
void add_relationship(RecoveryCollections& collections, std::string_view subject, std::string_view predicate,
                      std::string_view object);

// The fact of a named item, its Rust path formed from `module_path` and `name`.
RustFact simple_fact(RustFactKind kind, std::string id, std::string_view crate_name,
                     const std::vector<std::string>& module_path, std::string_view name, std::string_view source,
                     const RustSourceSpan& span);

// Where a call's items come from and what names them.
struct ItemContext {
    std::string_view crate_name;
    std::string_view id_prefix;
    // Module segments from the crate root to the file (or inline module).
    std::vector<std::string> module_path;
    // The file's path as the caller gives it, copied into facts.
    std::string_view source;
};

// The deepest nesting of inline modules recovered from one file.
inline constexpr std::size_t kMaxInlineModuleDepth = 256;

// Recovers `items` (indexes into `file.items`, e.g. file.top_level): structs,
// enums, free functions, inline modules (depth first), traits and impls.
// Inline modules nested deeper than kMaxInlineModuleDepth fail the call,
// naming the first module too deep and its line.
Status recover_items(const RustSourceFile& file, const std::vector<std::size_t>& items, const ItemContext& context,
                     RecoveryCollections& collections);

// The same for a workspace member: ids from the whole module path, Rust paths
// without its first `rust_path_skip` segments.
Status recover_items_workspace(const RustSourceFile& file, const std::vector<std::size_t>& items,
                               const ItemContext& context, std::size_t rust_path_skip,
                               RecoveryCollections& collections);

// One trait: its interface, its methods, their relationships and facts.
// `module_path` forms ids, `rust_segments` Rust paths.
void recover_trait(const RustSourceFile& file, const RustItem& item, std::string_view crate_name,
                   std::string_view id_prefix, const std::vector<std::string>& module_path,
                   const std::vector<std::string>& rust_segments, std::string_view source,
                   RecoveryCollections& collections);

// One impl: a pending trait implementation, or nothing (an inherent or a
// negative impl, or a self type that is no path).
void recover_impl(const RustItem& item, std::string_view id_prefix, const std::vector<std::string>& module_path,
                  std::string_view source, RecoveryCollections& collections);

// After the last file: each pending implementation becomes an "implements"
// relationship and fact, or a notice that its type or its trait is missing.
void resolve_pending_impls(RecoveryCollections& collections);

}  // namespace vf::recovery
