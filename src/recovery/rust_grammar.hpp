#pragma once

// The grammar's symbols and the walks over a syntax tree's errors, shared by
// the Rust reader (rust_source.cpp) and its turbofish repair
// (rust_turbofish_repair.cpp). Internal to them.

#include <tree_sitter/api.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

extern "C" const TSLanguage* tree_sitter_rust(void);

namespace vf::recovery {

struct RustTreeDeleter {
    void operator()(TSTree* t) const { ts_tree_delete(t); }
};
using RustTree = std::unique_ptr<TSTree, RustTreeDeleter>;

struct CursorGuard {
    TSTreeCursor cursor;
    explicit CursorGuard(TSNode node) : cursor(ts_tree_cursor_new(node)) {}
    ~CursorGuard() { ts_tree_cursor_delete(&cursor); }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;
};

// The grammar's symbols and fields the reader and the repair look at,
// resolved once (rust_grammar() in rust_source.cpp).
struct RustGrammar {
    const TSLanguage* language = tree_sitter_rust();
    TSSymbol struct_item = sym("struct_item");
    TSSymbol enum_item = sym("enum_item");
    TSSymbol function_item = sym("function_item");
    TSSymbol function_signature_item = sym("function_signature_item");
    TSSymbol impl_item = sym("impl_item");
    TSSymbol mod_item = sym("mod_item");
    TSSymbol trait_item = sym("trait_item");
    TSSymbol attribute_item = sym("attribute_item");
    TSSymbol inner_attribute_item = sym("inner_attribute_item");
    TSSymbol line_comment = sym("line_comment");
    TSSymbol block_comment = sym("block_comment");
    TSSymbol outer_doc_marker = sym("outer_doc_comment_marker");
    TSSymbol inner_doc_marker = sym("inner_doc_comment_marker");
    TSSymbol function_modifiers = sym("function_modifiers");
    TSSymbol empty_statement = sym("empty_statement");
    TSSymbol token_tree = sym("token_tree");
    TSSymbol macro_definition = sym("macro_definition");
    TSSymbol async_keyword = sym("async", false);
    TSSymbol self_parameter = sym("self_parameter");
    TSSymbol parameter = sym("parameter");
    TSSymbol mutable_specifier = sym("mutable_specifier");
    TSSymbol self_symbol = sym("self");
    TSSymbol type_identifier = sym("type_identifier");
    TSSymbol primitive_type = sym("primitive_type");
    TSSymbol scoped_type_identifier = sym("scoped_type_identifier");
    TSSymbol generic_type = sym("generic_type");
    TSSymbol generic_type_with_turbofish = sym("generic_type_with_turbofish");
    TSSymbol generic_function = sym("generic_function");
    TSSymbol generic_pattern = sym("generic_pattern");
    TSSymbol struct_pattern = sym("struct_pattern");
    TSSymbol reference_pattern = sym("reference_pattern");
    TSSymbol slice_pattern = sym("slice_pattern");
    TSSymbol tuple_pattern = sym("tuple_pattern");
    TSSymbol match_block = sym("match_block");
    TSSymbol match_arm = sym("match_arm");
    TSSymbol match_pattern = sym("match_pattern");
    TSSymbol let_condition = sym("let_condition");
    TSSymbol path_separator = sym("::", false);
    TSFieldId f_name = field("name");
    TSFieldId f_body = field("body");
    TSFieldId f_trait = field("trait");
    TSFieldId f_type = field("type");
    TSFieldId f_type_arguments = field("type_arguments");
    TSFieldId f_parameters = field("parameters");
    TSFieldId f_pattern = field("pattern");
    TSFieldId f_value = field("value");

    TSSymbol sym(const char* name, bool named = true) const {
        return ts_language_symbol_for_name(language, name, static_cast<std::uint32_t>(std::strlen(name)), named);
    }
    TSFieldId field(const char* name) const {
        return ts_language_field_id_for_name(language, name, static_cast<std::uint32_t>(std::strlen(name)));
    }
};

// What a walk over the nodes that hold an error does after a node.
enum class Walk : std::uint8_t { Descend, Skip, Stop };

// Walks, in source order, the nodes of the tree that hold an error, telling
// whether each lies inside a macro's tokens (a token tree or a macro
// definition's body) and giving its parent; `visit` says whether to go into
// the node's children, past them or to stop.
template <class Visit>
void walk_errors(const RustGrammar& g, TSNode root, Visit visit) {
    struct Pending {
        TSNode node;
        TSNode parent;
        bool in_tokens;
    };
    std::vector<Pending> stack{{root, TSNode{}, false}};
    std::vector<TSNode> children;
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        const TSSymbol s = ts_node_symbol(p.node);
        const bool in_tokens = p.in_tokens || s == g.token_tree || s == g.macro_definition;
        const Walk next = visit(p.node, p.parent, in_tokens);
        if (next == Walk::Stop) return;
        if (next == Walk::Skip) continue;
        children.clear();
        CursorGuard c(p.node);
        if (ts_tree_cursor_goto_first_child(&c.cursor)) {
            do {
                TSNode child = ts_tree_cursor_current_node(&c.cursor);
                if (ts_node_has_error(child)) children.push_back(child);
            } while (ts_tree_cursor_goto_next_sibling(&c.cursor));
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, p.node, in_tokens});
    }
}

// A syntax error that makes the file invalid. Inside a macro's token tree
// any token is acceptable, so an error the grammar reports there (for tokens
// such as `~` or a lone `$`) is not; a missing token (an unbalanced
// delimiter) always is.
inline bool is_fatal(TSNode node, bool in_tokens) {
    return ts_node_is_missing(node) || (ts_node_is_error(node) && !in_tokens);
}

// The first syntax error in source order that makes the file invalid, if
// any.
inline std::optional<TSNode> first_fatal_error(const RustGrammar& g, TSNode root) {
    std::optional<TSNode> found;
    walk_errors(g, root, [&found](TSNode node, TSNode /*parent*/, bool in_tokens) {
        if (!is_fatal(node, in_tokens)) return Walk::Descend;
        found = node;
        return Walk::Stop;
    });
    return found;
}

// The start offsets of the errors that make the file invalid, in source
// order, errors inside another one with them: an error that swallowed a
// path (`<U1 as Shl::<I>>::shl(…)` read as a type) holds the one right after
// the turbofish that misled the grammar.
inline std::vector<std::uint32_t> fatal_error_starts(const RustGrammar& g, TSNode root) {
    std::vector<std::uint32_t> starts;
    walk_errors(g, root, [&starts](TSNode node, TSNode /*parent*/, bool in_tokens) {
        if (is_fatal(node, in_tokens)) starts.push_back(ts_node_start_byte(node));
        return Walk::Descend;
    });
    return starts;
}

}  // namespace vf::recovery
