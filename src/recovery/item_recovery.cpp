/*
 * Turns parsed Rust items into recovery declarations, relationships and facts gathered in
 * `RecoveryCollections`. `recover_all` walks item indices depth first through inline modules. It
 * emits types, free functions, modules and traits at once, but only queues trait impls;
 * `resolve_pending_impls` links those once every type and trait has been seen. Ids join a prefix
 * and the module path with "__" and pass through `identifier`, while Rust paths join the crate
 * name and segments with "::". `recover_items_workspace` drops leading segments from the Rust
 * paths only. Relationships are deduplicated by id, and module declarations through `module_ids`.
 */
#include "recovery/item_recovery.hpp"

#include <initializer_list>
#include <string>
#include <utility>

#include "recovery/notices.hpp"
#include "support/utf8.hpp"

namespace vf::recovery {
namespace {

using Members = std::initializer_list<std::pair<const char*, std::string_view>>;

void declare(RecoveryCollections& collections, const char* kind, Members members) {
    Json value = Json::object();
    // Every member is stored as a JSON string, and every declaration gets the span 1:1 rather than
    // the item's own span.
    for (const auto& [key, text] : members) value[key] = std::string(text);
    collections.declarations.push_back(extraction::SemanticDeclaration{kind, SourceSpan{1, 1}, std::move(value)});
}

// For example, crate "core", segments ["a"] and name "X" give "core::a::X".
std::string named_path(std::string_view crate_name, const std::vector<std::string>& segments, std::string_view name) {
    std::string path = rust_module_path(crate_name, segments);
    path += "::";
    path += name;
    return path;
}

std::string owner_id(std::string_view id_prefix, const std::vector<std::string>& module_path) {
    // Top-level items are owned by the prefix itself. Items inside modules are owned by their
    // module's id.
    return module_path.empty() ? std::string(id_prefix) : module_id(id_prefix, module_path);
}

std::vector<std::string> without_first(const std::vector<std::string>& path, std::size_t skip) {
    // Skipping as many segments as the path has, or more, leaves an empty path, so the Rust path
    // becomes the crate name alone.
    if (skip >= path.size()) return {};
    return {path.begin() + static_cast<std::ptrdiff_t>(skip), path.end()};
}

Status recover_all(const RustSourceFile& file, const std::vector<std::size_t>& items, const ItemContext& context,
                   std::size_t skip, RecoveryCollections& collections) {
    // Depth first through inline modules with an explicit stack: the nesting
    // of modules is the input's to choose.
    struct Frame {
        // Points either at the root index list or at a module item's `children`, which stay alive
        // in `file` for the whole walk.
        const std::vector<std::size_t>* items;
        // `next` is the index of the next entry in `items` to visit.
        std::size_t next;
        std::vector<std::string> module_path;
    };
    std::vector<Frame> stack;
    stack.push_back({&items, 0, context.module_path});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.items->size()) {
            stack.pop_back();
            continue;
        }
        // `next` is advanced before the item is handled, so when a module frame is pushed and
        // later popped, this frame resumes after the module.
        const RustItem& item = file.items[(*frame.items)[frame.next++]];
        const std::vector<std::string>& path = frame.module_path;
        switch (item.kind) {
            case RustItemKind::Struct:
            case RustItemKind::Enum: {
                const bool is_struct = item.kind == RustItemKind::Struct;
                // The id keeps the full module path, but the Rust path drops the first `skip`
                // segments.
                const std::vector<std::string> rust_segments = without_first(path, skip);
                std::string id = item_id(context.id_prefix, path, item.name);
                declare(collections, "type",
                        {{"id", id},
                         {"name", item.name},
                         {"kind", "opaque"},
                         {"rust_kind", is_struct ? "struct" : "enum"},
                         {"rust_path", named_path(context.crate_name, rust_segments, item.name)}});
                add_relationship(collections, owner_id(context.id_prefix, path), "contains", id);
                // `resolve_pending_impls` later accepts an impl only for a type id recorded here.
                collections.type_ids.insert(id);
                collections.facts.push_back(simple_fact(is_struct ? RustFactKind::Struct : RustFactKind::Enum, id,
                                                        context.crate_name, rust_segments, item.name, context.source,
                                                        item.span));
                break;
            }
            case RustItemKind::Fn: {
                const std::vector<std::string> rust_segments = without_first(path, skip);
                std::string id = item_id(context.id_prefix, path, item.name);
                declare(collections, "function",
                        {{"id", id},
                         {"name", item.name},
                         {"receiver", "none"},
                         {"invocation", item.is_async ? "async" : "sync"},
                         {"rust_path", named_path(context.crate_name, rust_segments, item.name)}});
                add_relationship(collections, owner_id(context.id_prefix, path), "contains", id);
                collections.facts.push_back(simple_fact(RustFactKind::FreeFunction, id, context.crate_name,
                                                        rust_segments, item.name, context.source, item.span));
                break;
            }
            case RustItemKind::Impl:
                // Trait impls are only queued here, because their trait may be declared later in
                // the walk.
                recover_impl(item, context.id_prefix, path, context.source, collections);
                break;
            case RustItemKind::Trait:
                recover_trait(file, item, context.crate_name, context.id_prefix, path, without_first(path, skip),
                              context.source, collections);
                break;
            case RustItemKind::Mod: {
                // A module without a body (`mod foo;`) has nothing inline to walk.
                if (!item.has_body) break;
                // Every id below carries the whole module path, so the depth
                // is bounded before the path grows any further.
                if (stack.size() > kMaxInlineModuleDepth) {
                    return Error("inline module '" + item.name + "' at line " + std::to_string(item.span.start_line) +
                                 " is nested deeper than " + std::to_string(kMaxInlineModuleDepth) + " levels");
                }
                std::vector<std::string> inner = path;
                inner.push_back(item.name);
                std::string id = module_id(context.id_prefix, inner);
                // A module seen twice is declared once, but its children are walked each time.
                if (collections.module_ids.insert(id).second) {
                    std::string rust_path = rust_module_path(context.crate_name, without_first(inner, skip));
                    declare(collections, "module", {{"id", id}, {"name", item.name}, {"rust_path", rust_path}});
                    // The module is recorded as contained by the prefix, whatever module encloses
                    // it.
                    add_relationship(collections, context.id_prefix, "contains", id);
                    collections.facts.push_back(RustFact{RustFactKind::Module, id, std::move(rust_path),
                                                         std::string(context.source), item.span, std::nullopt,
                                                         std::nullopt});
                }
                // `frame` is not used past this point: the push may move it.
                stack.push_back({&item.children, 0, std::move(inner)});
                break;
            }
            case RustItemKind::Other:
                break;
        }
    }
    return {};
}

}  // namespace

// Maps each decoded code point: ASCII letters and digits stay, and everything else, including
// non-ASCII letters, becomes '_'. A leading digit gets a '_' in front. For example "9a-b" gives
// "_9a_b", and empty input gives "recovered".
std::string identifier(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 1);
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        char32_t cp = utf8::decode(text, pos);
        if (first && cp >= U'0' && cp <= U'9') out += '_';
        first = false;
        const bool alnum = (cp >= U'0' && cp <= U'9') || (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z');
        out += alnum ? static_cast<char>(cp) : '_';
    }
    return out.empty() ? std::string("recovered") : out;
}

// Prefix "p" and segments ["a","b"] give "p__a__b". With no segments the result is "p__".
std::string module_id(std::string_view id_prefix, const std::vector<std::string>& segments) {
    std::string text(id_prefix);
    text += "__";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) text += "__";
        text += segments[i];
    }
    return identifier(text);
}

std::string rust_module_path(std::string_view crate_name, const std::vector<std::string>& segments) {
    std::string path(crate_name);
    for (const std::string& segment : segments) {
        path += "::";
        path += segment;
    }
    return path;
}

std::string item_id(std::string_view id_prefix, const std::vector<std::string>& module_path, std::string_view name) {
    // This matches `owner_id`, so an item's id extends its owner's id by "__" and its name.
    std::string text = module_path.empty() ? std::string(id_prefix) : module_id(id_prefix, module_path);
    text += "__";
    text += name;
    return identifier(text);
}

void add_relationship(RecoveryCollections& collections, std::string_view subject, std::string_view predicate,
                      std::string_view object) {
    std::string id = std::string(subject) + "__" + std::string(predicate) + "__" + std::string(object);
    id = identifier(id);
    // A relationship already recorded, identified by its sanitised id, is not declared again.
    if (!collections.relationship_ids.insert(id).second) return;
    declare(collections, "relationship",
            {{"id", id}, {"subject", subject}, {"predicate", predicate}, {"object", object}});
}

RustFact simple_fact(RustFactKind kind, std::string id, std::string_view crate_name,
                     const std::vector<std::string>& module_path, std::string_view name, std::string_view source,
                     const RustSourceSpan& span) {
    // The two trailing fields are left empty; trait functions and impls fill them.
    return RustFact{kind,         std::move(id), named_path(crate_name, module_path, name), std::string(source), span,
                    std::nullopt, std::nullopt};
}

Status recover_items(const RustSourceFile& file, const std::vector<std::size_t>& items, const ItemContext& context,
                     RecoveryCollections& collections) {
    return recover_all(file, items, context, 0, collections);
}

Status recover_items_workspace(const RustSourceFile& file, const std::vector<std::size_t>& items,
                               const ItemContext& context, std::size_t rust_path_skip,
                               RecoveryCollections& collections) {
    return recover_all(file, items, context, rust_path_skip, collections);
}

void recover_trait(const RustSourceFile& file, const RustItem& item, std::string_view crate_name,
                   std::string_view id_prefix, const std::vector<std::string>& module_path,
                   const std::vector<std::string>& rust_segments, std::string_view source,
                   RecoveryCollections& collections) {
    const std::string owner = owner_id(id_prefix, module_path);
    const std::string interface_id = item_id(id_prefix, module_path, item.name);
    const std::string trait_path = named_path(crate_name, rust_segments, item.name);
    declare(collections, "interface", {{"id", interface_id}, {"name", item.name}, {"rust_path", trait_path}});
    add_relationship(collections, owner, "contains", interface_id);
    // Traits are keyed by bare name. A later trait with the same name in another module replaces
    // the earlier entry, and impls resolve to the later one.
    collections.trait_map.insert_or_assign(item.name, interface_id);
    collections.facts.push_back(
        simple_fact(RustFactKind::Trait, interface_id, crate_name, rust_segments, item.name, source, item.span));
    for (std::size_t index : item.children) {
        const RustItem& method = file.items[index];
        // Only function children become interface functions. Other trait members are ignored.
        if (method.kind != RustItemKind::Fn) continue;
        // The function id extends the interface id, so methods with the same name in different
        // traits get different ids.
        std::string function_id = identifier(interface_id + "__" + method.name);
        std::string_view receiver = method.receiver == RustReceiver::None      ? "none"
                                    : method.receiver == RustReceiver::Mutable ? "mutable"
                                                                               : "immutable";
        std::string rust_path = trait_path + "::" + method.name;
        declare(collections, "function",
                {{"id", function_id},
                 {"name", method.name},
                 {"receiver", receiver},
                 {"invocation", method.is_async ? "async" : "sync"},
                 {"rust_path", rust_path}});
        add_relationship(collections, interface_id, "contains", function_id);
        // Each method gets both a "contains" and an "exposes" relationship to its interface.
        add_relationship(collections, interface_id, "exposes", function_id);
        collections.facts.push_back(RustFact{RustFactKind::TraitFunction, std::move(function_id), std::move(rust_path),
                                             std::string(source), method.span, interface_id, std::nullopt});
    }
}

void recover_impl(const RustItem& item, std::string_view id_prefix, const std::vector<std::string>& module_path,
                  std::string_view source, RecoveryCollections& collections) {
    // An inherent impl implements no trait; a negative impl says the type
    // does not implement it.
    if (!item.impl_trait || item.impl_trait->empty() || item.impl_negative || !item.impl_self_type) return;
    // The self type is looked up as a name in the impl's own module. An impl for a type declared
    // elsewhere yields an undeclared id and, later, a notice.
    collections.pending_impls.push_back(PendingTraitImpl{item_id(id_prefix, module_path, *item.impl_self_type),
                                                         *item.impl_trait, std::string(source), item.span});
}

// This must run after every item has been recovered; an impl whose type or trait comes later would
// otherwise be reported as unresolved.
void resolve_pending_impls(RecoveryCollections& collections) {
    for (const PendingTraitImpl& pending : collections.pending_impls) {
        // A missing type is reported before the trait lookup, so an impl with both a missing type
        // and a missing trait produces only this notice.
        if (!collections.type_ids.contains(pending.type_id)) {
            collections.notices.push_back(
                make_notice(Notice::ImplTargetNotDeclared, {pending.type_id}, pending.type_id));
            continue;
        }
        auto found = collections.trait_map.find(pending.trait_name);
        if (found == collections.trait_map.end()) {
            collections.notices.push_back(make_notice(Notice::TraitNotResolved, {pending.trait_name}, pending.type_id));
            continue;
        }
        const std::string& interface_id = found->second;
        add_relationship(collections, pending.type_id, "implements", interface_id);
        // The fact id is "<type>__implements__<interface>", and its text names the trait as
        // written in the impl.
        collections.facts.push_back(RustFact{RustFactKind::TraitImplementation,
                                             pending.type_id + "__implements__" + interface_id,
                                             pending.type_id + " implements " + pending.trait_name, pending.source,
                                             pending.span, pending.type_id, interface_id});
    }
}

}  // namespace vf::recovery
