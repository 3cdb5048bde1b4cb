#include "recovery/rust_source.hpp"

#include <tree_sitter/api.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "recovery/rust_pre_reader.hpp"
#include "support/heap.hpp"
#include "support/utf8.hpp"

extern "C" const TSLanguage* tree_sitter_rust(void);

namespace vf::recovery {
namespace {

// ---------------------------------------------------------------------------
// Reading the syntax tree.

struct ParserDeleter {
    void operator()(TSParser* p) const { ts_parser_delete(p); }
};
struct TreeDeleter {
    void operator()(TSTree* t) const { ts_tree_delete(t); }
};
struct CursorGuard {
    TSTreeCursor cursor;
    explicit CursorGuard(TSNode node) : cursor(ts_tree_cursor_new(node)) {}
    ~CursorGuard() { ts_tree_cursor_delete(&cursor); }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;
};

// The grammar's symbols and fields this reader looks at, resolved once.
struct Grammar {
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
    TSSymbol match_pattern = sym("match_pattern");
    TSSymbol let_condition = sym("let_condition");
    TSSymbol path_separator = sym("::", false);
    TSFieldId f_name = field("name");
    TSFieldId f_body = field("body");
    TSFieldId f_trait = field("trait");
    TSFieldId f_type = field("type");
    TSFieldId f_parameters = field("parameters");
    TSFieldId f_pattern = field("pattern");

    TSSymbol sym(const char* name, bool named = true) const {
        return ts_language_symbol_for_name(language, name, static_cast<std::uint32_t>(std::strlen(name)), named);
    }
    TSFieldId field(const char* name) const {
        return ts_language_field_id_for_name(language, name, static_cast<std::uint32_t>(std::strlen(name)));
    }
};

// The bytes the parser has allocated on this thread.
thread_local std::uint64_t t_parser_allocated = 0;

// The parser's allocator: the C library's, counting what it hands out. Out
// of memory, the run ends with the program's report (the parser cannot go
// on without the memory it asked for).
void* counted(void* block, std::size_t bytes) {
    if (block == nullptr && bytes != 0) {
        write_out_of_memory_report();
        std::_Exit(1);
    }
    t_parser_allocated += bytes;
    return block;
}
void* parser_malloc(std::size_t bytes) { return counted(std::malloc(bytes), bytes); }
void* parser_calloc(std::size_t count, std::size_t size) { return counted(std::calloc(count, size), count * size); }
void* parser_realloc(void* block, std::size_t bytes) { return counted(std::realloc(block, bytes), bytes); }

const Grammar& grammar() {
    static const Grammar g = [] {
        ts_set_allocator(parser_malloc, parser_calloc, parser_realloc, std::free);
        return Grammar();
    }();
    return g;
}

// What a walk over the nodes that hold an error does after a node.
enum class Walk : std::uint8_t { Descend, Skip, Stop };

// Walks, in source order, the nodes of the tree that hold an error, telling
// whether each lies inside a macro's tokens (a token tree or a macro
// definition's body) and giving its parent; `visit` says whether to go into
// the node's children, past them or to stop.
template <class Visit>
void walk_errors(const Grammar& g, TSNode root, Visit visit) {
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
bool is_fatal(TSNode node, bool in_tokens) {
    return ts_node_is_missing(node) || (ts_node_is_error(node) && !in_tokens);
}

// The first syntax error in source order that makes the file invalid, if
// any.
std::optional<TSNode> first_fatal_error(const Grammar& g, TSNode root) {
    std::optional<TSNode> found;
    walk_errors(g, root, [&found](TSNode node, TSNode /*parent*/, bool in_tokens) {
        if (!is_fatal(node, in_tokens)) return Walk::Descend;
        found = node;
        return Walk::Stop;
    });
    return found;
}

class Reader {
public:
    Reader(std::string_view text, std::vector<std::pair<std::size_t, std::size_t>> blanked_starts)
        : text_(text), g_(grammar()), blanked_starts_(std::move(blanked_starts)) {}

    std::string_view text_of(TSNode node) const {
        std::uint32_t b = ts_node_start_byte(node);
        std::uint32_t e = ts_node_end_byte(node);
        return text_.substr(b, e - b);
    }

    // Column from 1 in characters of a point at byte offset `byte`. Each line
    // remembers the last offset asked for with its character count, and the
    // next count on that line starts from there (or from the line start, when
    // nearer), so the items of one long line are counted in linear time.
    std::uint64_t column(std::uint32_t byte, TSPoint point) const {
        const std::uint32_t line_start = byte - point.column;
        const auto chars_between = [this](std::uint32_t from, std::uint32_t to) -> std::uint64_t {
            return utf8::count_code_points(text_.substr(from, to - from));
        };
        auto [at, inserted] = columns_.try_emplace(line_start, line_start, 0);
        auto& [known_byte, known_chars] = at->second;
        std::uint64_t chars = 0;
        if (byte >= known_byte) {
            chars = known_chars + chars_between(known_byte, byte);
        } else if (byte - line_start <= known_byte - byte) {
            chars = chars_between(line_start, byte);
        } else {
            chars = known_chars - chars_between(byte, known_byte);
        }
        known_byte = byte;
        known_chars = chars;
        return chars + 1;
    }

    RustSourceSpan span(TSNode first, TSNode item) const {
        TSPoint sp = ts_node_start_point(first);
        std::uint32_t start = ts_node_start_byte(first);
        // An item whose first word was blanked (`unsafe extern`, `auto trait`)
        // starts at that word.
        auto found = std::lower_bound(blanked_starts_.begin(), blanked_starts_.end(),
                                      std::pair<std::size_t, std::size_t>{start, 0});
        if (found != blanked_starts_.end() && found->first == start) {
            auto unsafe_at = static_cast<std::uint32_t>(found->second);
            const std::uint32_t item_row = sp.row;
            for (std::uint32_t i = unsafe_at; i < start; ++i) {
                if (text_[i] == '\n') --sp.row;
            }
            // On the item's own line the word's line start is known; on an
            // earlier line it is found going back from the word.
            std::uint32_t line_start = start - sp.column;
            if (sp.row != item_row) {
                line_start = unsafe_at;
                while (line_start > 0 && text_[line_start - 1] != '\n') --line_start;
            }
            sp.column = unsafe_at - line_start;
            start = unsafe_at;
        }
        TSPoint ep = ts_node_end_point(item);
        return RustSourceSpan{sp.row + std::uint64_t{1}, column(start, sp), ep.row + std::uint64_t{1},
                              column(ts_node_end_byte(item), ep)};
    }

    // 0: plain comment, 1: outer doc comment, 2: inner doc comment.
    int comment_kind(TSNode comment) const {
        CursorGuard c(comment);
        if (!ts_tree_cursor_goto_first_child(&c.cursor)) return 0;
        do {
            TSSymbol s = ts_node_symbol(ts_tree_cursor_current_node(&c.cursor));
            if (s == g_.outer_doc_marker) return 1;
            if (s == g_.inner_doc_marker) return 2;
        } while (ts_tree_cursor_goto_next_sibling(&c.cursor));
        return 0;
    }

    bool has_async(TSNode fn) const {
        CursorGuard c(fn);
        if (!ts_tree_cursor_goto_first_child(&c.cursor)) return false;
        do {
            TSNode child = ts_tree_cursor_current_node(&c.cursor);
            if (ts_node_symbol(child) != g_.function_modifiers) continue;
            CursorGuard m(child);
            if (!ts_tree_cursor_goto_first_child(&m.cursor)) return false;
            do {
                if (ts_node_symbol(ts_tree_cursor_current_node(&m.cursor)) == g_.async_keyword) return true;
            } while (ts_tree_cursor_goto_next_sibling(&m.cursor));
            return false;
        } while (ts_tree_cursor_goto_next_sibling(&c.cursor));
        return false;
    }

    bool has_child(TSNode node, TSSymbol symbol) const {
        CursorGuard c(node);
        if (!ts_tree_cursor_goto_first_child(&c.cursor)) return false;
        do {
            if (ts_node_symbol(ts_tree_cursor_current_node(&c.cursor)) == symbol) return true;
        } while (ts_tree_cursor_goto_next_sibling(&c.cursor));
        return false;
    }

    // `impl !Trait for T`: the `!` before the trait.
    bool has_negation(TSNode impl) const {
        CursorGuard c(impl);
        if (!ts_tree_cursor_goto_first_child(&c.cursor)) return false;
        do {
            TSNode child = ts_tree_cursor_current_node(&c.cursor);
            if (!ts_node_is_named(child) && std::strcmp(ts_node_type(child), "!") == 0) return true;
        } while (ts_tree_cursor_goto_next_sibling(&c.cursor));
        return false;
    }

    RustReceiver receiver(TSNode fn) const {
        TSNode params = ts_node_child_by_field_id(fn, g_.f_parameters);
        if (ts_node_is_null(params)) return RustReceiver::None;
        CursorGuard c(params);
        if (!ts_tree_cursor_goto_first_child(&c.cursor)) return RustReceiver::None;
        do {
            TSNode p = ts_tree_cursor_current_node(&c.cursor);
            if (!ts_node_is_named(p) || ts_node_symbol(p) == g_.attribute_item ||
                ts_node_symbol(p) == g_.line_comment || ts_node_symbol(p) == g_.block_comment) {
                continue;
            }
            bool is_self = false;
            if (ts_node_symbol(p) == g_.self_parameter) {
                is_self = true;
            } else if (ts_node_symbol(p) == g_.parameter) {
                TSNode pattern = ts_node_child_by_field_id(p, g_.f_pattern);
                is_self = !ts_node_is_null(pattern) && ts_node_symbol(pattern) == g_.self_symbol;
            }
            if (!is_self) return RustReceiver::None;
            return has_child(p, g_.mutable_specifier) ? RustReceiver::Mutable : RustReceiver::Immutable;
        } while (ts_tree_cursor_goto_next_sibling(&c.cursor));
        return RustReceiver::None;
    }

    // Last segment of a path type, generic arguments dropped; absent for any
    // other type.
    std::optional<std::string> last_segment(TSNode type) const {
        for (;;) {
            if (ts_node_is_null(type)) return std::nullopt;
            TSSymbol s = ts_node_symbol(type);
            if (s == g_.type_identifier || s == g_.primitive_type) return std::string(text_of(type));
            if (s == g_.generic_type) {
                type = ts_node_child_by_field_id(type, g_.f_type);
            } else if (s == g_.scoped_type_identifier) {
                type = ts_node_child_by_field_id(type, g_.f_name);
            } else {
                return std::nullopt;
            }
        }
    }

    std::string name_of(TSNode node) const {
        TSNode name = ts_node_child_by_field_id(node, g_.f_name);
        return ts_node_is_null(name) ? std::string() : std::string(text_of(name));
    }

    RustSourceFile read(TSNode root) {
        RustSourceFile file;
        struct Work {
            TSNode container;
            std::size_t parent;  // npos: file level
            bool trait_body;
        };
        constexpr std::size_t kTop = static_cast<std::size_t>(-1);
        std::vector<Work> work{{root, kTop, false}};
        while (!work.empty()) {
            Work w = work.back();
            work.pop_back();
            std::vector<std::size_t> collected;
            std::optional<TSNode> first_attr;
            CursorGuard c(w.container);
            if (!ts_tree_cursor_goto_first_child(&c.cursor)) continue;
            do {
                TSNode node = ts_tree_cursor_current_node(&c.cursor);
                if (!ts_node_is_named(node)) continue;
                TSSymbol s = ts_node_symbol(node);
                if (s == g_.empty_statement) continue;
                if (s == g_.attribute_item) {
                    if (!first_attr) first_attr = node;
                    continue;
                }
                if (s == g_.inner_attribute_item) {
                    first_attr.reset();
                    continue;
                }
                if (s == g_.line_comment || s == g_.block_comment) {
                    int kind = comment_kind(node);
                    if (kind == 1 && !first_attr) first_attr = node;
                    if (kind == 2) first_attr.reset();
                    continue;
                }
                RustItem item;
                TSNode body{};
                bool push_body = false;
                if (s == g_.struct_item) {
                    item.kind = RustItemKind::Struct;
                    item.name = name_of(node);
                } else if (s == g_.enum_item) {
                    item.kind = RustItemKind::Enum;
                    item.name = name_of(node);
                } else if (s == g_.function_item || (w.trait_body && s == g_.function_signature_item)) {
                    item.kind = RustItemKind::Fn;
                    item.name = name_of(node);
                    item.is_async = has_async(node);
                    item.receiver = receiver(node);
                } else if (s == g_.impl_item && !w.trait_body) {
                    item.kind = RustItemKind::Impl;
                    TSNode trait = ts_node_child_by_field_id(node, g_.f_trait);
                    if (!ts_node_is_null(trait)) item.impl_trait = last_segment(trait);
                    item.impl_negative = has_negation(node);
                    item.impl_self_type = last_segment(ts_node_child_by_field_id(node, g_.f_type));
                } else if (s == g_.mod_item && !w.trait_body) {
                    item.kind = RustItemKind::Mod;
                    item.name = name_of(node);
                    body = ts_node_child_by_field_id(node, g_.f_body);
                    item.has_body = !ts_node_is_null(body);
                    push_body = item.has_body;
                } else if (s == g_.trait_item && !w.trait_body) {
                    item.kind = RustItemKind::Trait;
                    item.name = name_of(node);
                    body = ts_node_child_by_field_id(node, g_.f_body);
                    push_body = !ts_node_is_null(body);
                } else {
                    item.kind = RustItemKind::Other;
                    item.name = name_of(node);
                }
                item.span = span(first_attr ? *first_attr : node, node);
                first_attr.reset();
                std::size_t index = file.items.size();
                file.items.push_back(std::move(item));
                collected.push_back(index);
                if (push_body) work.push_back({body, index, s == g_.trait_item});
            } while (ts_tree_cursor_goto_next_sibling(&c.cursor));
            (w.parent == kTop ? file.top_level : file.items[w.parent].children) = std::move(collected);
        }
        return file;
    }

    std::optional<TSNode> fatal_error(TSNode root) const { return first_fatal_error(g_, root); }

    // A syntax error at `byte` that the grammar does not point at: an
    // unterminated literal or comment, an unbalanced delimiter.
    Error syntax_error_at(std::size_t byte, std::string_view what) const {
        std::uint32_t row = 0;
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < byte; ++i) {
            if (text_[i] == '\n') {
                ++row;
                line_start = i + 1;
            }
        }
        TSPoint p{row, static_cast<std::uint32_t>(byte - line_start)};
        return Error("syntax error at line " + std::to_string(row + 1) + ", column " +
                     std::to_string(column(static_cast<std::uint32_t>(byte), p)) + ": " + std::string(what));
    }

    Error syntax_error(TSNode node) const {
        TSPoint p = ts_node_start_point(node);
        std::string message = "syntax error at line " + std::to_string(p.row + 1) + ", column " +
                              std::to_string(column(ts_node_start_byte(node), p));
        if (ts_node_is_missing(node)) {
            message += ": expected `" + std::string(ts_node_type(node)) + "`";
        }
        return Error(std::move(message));
    }

private:
    std::string_view text_;
    const Grammar& g_;
    // (offset where the grammar's item starts, offset of the blanked word
    // before it), sorted.
    std::vector<std::pair<std::size_t, std::size_t>> blanked_starts_;
    // Line start offset -> (offset last counted on that line, characters from
    // the line start to it).
    mutable std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::uint64_t>> columns_;
};

// ---------------------------------------------------------------------------
// Parsing within a budget, and mending what the grammar does not read.

// The work one parse of a file may do; every parse of the file has the
// whole of it. Progress checks come every 100 parser operations, and the step
// budget grows with the file's size. Error recovery (a syntax error, or a form the
// grammar does not read) costs the parser work that its operations do not
// show: each step copies the error it grows, so on some invalid texts the
// work grows with the square of the size. The bytes the parser allocates
// show that work, and are bounded too, so no text keeps the parser busy for
// longer than its size warrants.
constexpr std::uint64_t kBaseSteps = 4096;
constexpr std::uint64_t kBytesPerStep = 8;
constexpr std::uint64_t kBaseAllocation = std::uint64_t{16} << 20;
constexpr std::uint64_t kAllocationPerByte = 1024;

// Cancels the parse once either budget is spent.
bool over_budget(TSParseState* state) {
    auto& work = *static_cast<RustParseWork*>(state->payload);
    ++work.steps;
    work.allocated = t_parser_allocated;
    return work.steps > work.step_budget || work.allocated > work.allocation_budget;
}

const char* read_text(void* payload, std::uint32_t byte, TSPoint /*point*/, std::uint32_t* bytes_read) {
    const auto& text = *static_cast<const std::string*>(payload);
    if (byte >= text.size()) {
        *bytes_read = 0;
        return "";
    }
    *bytes_read = static_cast<std::uint32_t>(text.size() - byte);
    return text.data() + byte;
}

// The start offsets of the errors that make the file invalid, in source
// order, errors inside another one with them: an error that swallowed a
// path (`<U1 as Shl::<I>>::shl(…)` read as a type) holds the one right after
// the turbofish that misled the grammar.
std::vector<std::uint32_t> fatal_error_starts(const Grammar& g, TSNode root) {
    std::vector<std::uint32_t> starts;
    walk_errors(g, root, [&starts](TSNode node, TSNode /*parent*/, bool in_tokens) {
        if (is_fatal(node, in_tokens)) starts.push_back(ts_node_start_byte(node));
        return Walk::Descend;
    });
    return starts;
}

// A turbofish to blank: its `::` (`Vec  <u8>` is the same type as
// `Vec::<u8>`), or in a pattern the whole of `::<…>` (`S::<u8> { a }`: the
// grammar reads generic arguments in no struct pattern).
struct Blank {
    std::size_t index;
    bool whole;
};

// The nodes where a pattern is read: a turbofish next to an error among them
// is a struct pattern's when a `{` follows its generic arguments.
bool is_pattern_context(const Grammar& g, TSNode node) {
    if (ts_node_is_null(node)) return false;
    const TSSymbol s = ts_node_symbol(node);
    return s == g.generic_pattern || s == g.struct_pattern || s == g.match_block || s == g.match_pattern ||
           s == g.let_condition;
}

class TurbofishRepair {
public:
    TurbofishRepair(const Grammar& g, std::string& source, const std::vector<RustTurbofish>& turbofish)
        : g_(g),
          source_(source),
          written_(source),
          turbofish_(turbofish),
          blanked_(turbofish.size()),
          blanked_whole_(turbofish.size()),
          tried_(turbofish.size()),
          put_back_(turbofish.size()) {
        for (std::size_t i = 0; i < turbofish.size(); ++i) {
            if (turbofish[i].close != RustTurbofish::kNone) closes_.emplace_back(turbofish[i].close, i);
        }
        std::sort(closes_.begin(), closes_.end());
    }

    // The turbofish next to the tree's errors that are not blanked yet: an
    // error starts at its `<` (the `::` was read as part of a path), or holds
    // its `::` as a child or holds the path or pattern (`Vec::<u8>`) whose
    // `::` it is, or a pattern holding that one. One walk over the errors,
    // each error's children and theirs looked at once. A turbofish that holds another one found here
    // in its generic arguments and is held by none is left for a later round:
    // the error may be the inner one's alone (`collect::<Vec::<u8>>()`, whose
    // outer turbofish the grammar reads as written). An error right after
    // generic arguments that the grammar read as a type's
    // (`let v: Vec::<Vec::<u8>> = …` read as the type `Vec::<u8>> = …`)
    // leads to that turbofish too.
    std::vector<Blank> stray(TSNode root) const {
        std::vector<Blank> found;
        std::vector<Blank> waiting;
        std::vector<std::uint32_t> before_error;
        std::uint32_t last_start = UINT32_MAX;
        const auto add = [&found, this](std::size_t index, bool pattern) {
            if (!blanked_[index] && !put_back_[index]) found.push_back({index, pattern && brace_follows(index)});
        };
        walk_errors(g_, root, [&](TSNode error, TSNode parent, bool in_tokens) {
            if (!ts_node_is_error(error) || in_tokens) return Walk::Descend;
            const std::uint32_t start = ts_node_start_byte(error);
            // Errors inside errors may start at the same offset: each offset
            // is looked up once.
            if (start != last_start) {
                last_start = start;
                if (auto index = closing_before(start); index && !blanked_[*index] && !put_back_[*index]) {
                    before_error.push_back(static_cast<std::uint32_t>(*index));
                }
            }
            auto at = std::lower_bound(turbofish_.begin(), turbofish_.end(), start, by_colons);
            if (at != turbofish_.begin() && std::prev(at)->angle >= start) {
                add(static_cast<std::size_t>(std::prev(at) - turbofish_.begin()), false);
            }
            const bool pattern = is_pattern_context(g_, parent);
            CursorGuard c(error);
            if (!ts_tree_cursor_goto_first_child(&c.cursor)) return Walk::Descend;
            do {
                TSNode child = ts_tree_cursor_current_node(&c.cursor);
                if (ts_node_symbol(child) == g_.path_separator) {
                    if (auto index = at_colons(ts_node_start_byte(child))) add(*index, pattern);
                    continue;
                }
                if (is_type_shaped_pattern(child)) {
                    read_as_pattern(child, add);
                    continue;
                }
                CursorGuard gc(child);
                if (!ts_tree_cursor_goto_first_child(&gc.cursor)) continue;
                do {
                    TSNode grandchild = ts_tree_cursor_current_node(&gc.cursor);
                    if (ts_node_symbol(grandchild) == g_.path_separator) {
                        auto index = at_colons(ts_node_start_byte(grandchild));
                        // An expression path's turbofish (`S::<u8>` before
                        // `{ a }` or `()`), which the grammar reads, may lie
                        // in another error's reach where no pattern holds it
                        // and it stands in no type: it waits while others are
                        // blanked.
                        if (index && ts_node_symbol(child) == g_.generic_type_with_turbofish && !pattern &&
                            turbofish_[*index].holder == RustTurbofish::kNone) {
                            if (!blanked_[*index]) waiting.push_back({*index, false});
                        } else if (index) {
                            add(*index, pattern || is_pattern_context(g_, child));
                        }
                    } else if (ts_node_symbol(grandchild) == g_.generic_pattern || is_type_shaped_pattern(grandchild)) {
                        // A type read as a pattern (`&Option::<T>` in `Fn(…)`).
                        read_as_pattern(grandchild, add);
                    }
                } while (ts_tree_cursor_goto_next_sibling(&gc.cursor));
            } while (ts_tree_cursor_goto_next_sibling(&c.cursor));
            return Walk::Descend;
        });
        std::sort(before_error.begin(), before_error.end());
        before_error.erase(std::unique(before_error.begin(), before_error.end()), before_error.end());
        std::vector<std::uint32_t> colons;
        colons.reserve(before_error.size());
        for (std::uint32_t index : before_error) colons.push_back(turbofish_[index].colons);
        const std::vector<Separator> separators = separators_at(root, colons);
        for (std::size_t i = 0; i < before_error.size(); ++i) {
            const TSNode holder = separators[i].parent;
            if (!ts_node_is_null(holder) && ts_node_symbol(holder) == g_.generic_type) add(before_error[i], false);
        }
        if (found.empty()) found = std::move(waiting);
        std::sort(found.begin(), found.end(), [](const Blank& a, const Blank& b) {
            return a.index < b.index || (a.index == b.index && a.whole && !b.whole);
        });
        found.erase(
            std::unique(found.begin(), found.end(), [](const Blank& a, const Blank& b) { return a.index == b.index; }),
            found.end());
        // Each turbofish is marked once, going up from the found ones.
        std::vector<bool> holds(turbofish_.size());
        for (const Blank& b : found) {
            for (std::uint32_t h = turbofish_[b.index].holder; h != RustTurbofish::kNone && !holds[h];
                 h = turbofish_[h].holder) {
                holds[h] = true;
            }
        }
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&holds, this](const Blank& b) {
                                       return holds[b.index] && turbofish_[b.index].holder == RustTurbofish::kNone;
                                   }),
                    found.end());
        return found;
    }

    // A trial: the turbofish nearest before a fatal error, blanked or put
    // back as written, with the errors' span it answers for: from past the
    // error before it to the error's start.
    struct Trial {
        Blank blank;
        bool put_back;
        std::optional<std::uint32_t> after;
        std::uint32_t error;
    };

    // For each fatal error, the turbofish nearest before it, neither blanked
    // nor tried before, unless the tree reads it as written: the `::` of an
    // expression path (`f::<u8>()`, `S::<u8> {}`) without errors. The grammar
    // may have read a turbofish in a type as the start of a longer path
    // (`Vec::<u8>::Item`, `let v: Vec::<u8> = …` read as `Vec::<u8>::…`) and
    // stopped after it. Where the turbofish nearest before an error is
    // blanked and none holding it can be tried, it is put back as written:
    // an error of the first reading may have reached an expression path's
    // turbofish (`assert_stream::<T, _>(…)` after a function whose return type
    // was `Fuse::<Self>`), which the grammar reads once that error is gone.
    std::vector<Trial> trials(TSNode root, const std::vector<std::uint32_t>& errors) const {
        std::vector<Trial> found;
        std::optional<std::uint32_t> after;
        // Past a blanked one, the turbofish holding it (`BTreeMap::<Vec  <u8>>`);
        // each turbofish is looked at once a round.
        std::vector<bool> seen(turbofish_.size());
        for (std::uint32_t error : errors) {
            auto at = std::lower_bound(turbofish_.begin(), turbofish_.end(), error, by_colons);
            std::uint32_t index = at == turbofish_.begin()
                                      ? RustTurbofish::kNone
                                      : static_cast<std::uint32_t>(std::prev(at) - turbofish_.begin());
            const std::uint32_t nearest = index;
            while (index != RustTurbofish::kNone && !seen[index] && blanked_[index]) {
                seen[index] = true;
                index = turbofish_[index].holder;
            }
            if (index != RustTurbofish::kNone && !seen[index] && !tried_[index]) {
                seen[index] = true;
                found.push_back({{index, false}, false, after, error});
            } else if (nearest != RustTurbofish::kNone && nearest != index && blanked_[nearest] &&
                       !put_back_[nearest] && (found.empty() || found.back().blank.index != nearest)) {
                found.push_back({{nearest, blanked_whole_[nearest]}, true, after, error});
            }
            after = error;
        }
        // The trials in the order of their turbofish, for one walk down the
        // tree.
        std::vector<std::size_t> order(found.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&found](std::size_t a, std::size_t b) { return found[a].blank.index < found[b].blank.index; });
        std::vector<std::uint32_t> colons;
        colons.reserve(found.size());
        for (std::size_t i : order) colons.push_back(turbofish_[found[i].blank.index].colons);
        const std::vector<Separator> by_order = separators_at(root, colons);
        std::vector<Separator> separators(found.size(), Separator{TSNode{}, TSNode{}});
        for (std::size_t i = 0; i < order.size(); ++i) separators[order[i]] = by_order[i];
        std::vector<Trial> kept;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (found[i].put_back) {
                kept.push_back(found[i]);
                continue;
            }
            const Separator& sep = separators[i];
            if (!ts_node_is_null(sep.parent)) {
                const TSSymbol s = ts_node_symbol(sep.parent);
                if ((s == g_.generic_function || s == g_.generic_type_with_turbofish) &&
                    !ts_node_has_error(sep.parent)) {
                    continue;
                }
            }
            found[i].blank.whole = is_pattern_context(g_, sep.parent) && brace_follows(found[i].blank.index);
            kept.push_back(found[i]);
        }
        return kept;
    }

    // Blanks the turbofish in the text; returns the span of bytes changed.
    std::pair<std::uint32_t, std::uint32_t> blank(const std::vector<Blank>& blanks) {
        std::pair<std::uint32_t, std::uint32_t> span{UINT32_MAX, 0};
        for (const Blank& b : blanks) {
            const RustTurbofish& t = turbofish_[b.index];
            const std::uint32_t end = b.whole ? t.close + 1 : t.colons + 2;
            blanked_[b.index] = true;
            blanked_whole_[b.index] = b.whole;
            for (std::uint32_t i = t.colons; i < end; ++i) {
                if (source_[i] != '\n' && source_[i] != '\r') source_[i] = ' ';
            }
            span = {std::min(span.first, t.colons), std::max(span.second, end)};
        }
        return span;
    }

    // Blanks the trials' turbofish and puts back as written those of the
    // trials that put back; returns the span of bytes changed.
    std::pair<std::uint32_t, std::uint32_t> apply(const std::vector<Trial>& trials) {
        std::vector<Blank> blanks;
        std::pair<std::uint32_t, std::uint32_t> span{UINT32_MAX, 0};
        for (const Trial& t : trials) {
            if (!t.put_back) {
                blanks.push_back(t.blank);
                continue;
            }
            const std::pair<std::uint32_t, std::uint32_t> changed = copy_back(t.blank, written_);
            blanked_[t.blank.index] = false;
            put_back_[t.blank.index] = true;
            span = {std::min(span.first, changed.first), std::max(span.second, changed.second)};
        }
        const std::pair<std::uint32_t, std::uint32_t> blanked = blank(blanks);
        return {std::min(span.first, blanked.first), std::max(span.second, blanked.second)};
    }

    // Undoes a trial as the text was in `before`, never to be tried again;
    // returns the span of bytes changed.
    std::pair<std::uint32_t, std::uint32_t> restore(const Trial& t, std::string_view before) {
        blanked_[t.blank.index] = t.put_back;
        if (!t.put_back) tried_[t.blank.index] = true;
        return copy_back(t.blank, before);
    }

private:
    static bool by_colons(const RustTurbofish& t, std::uint32_t at) { return t.colons < at; }

    // The turbofish whose generic arguments close right before `at`, with
    // only white space between. The white space before `at` is looked at
    // going back from it, so errors at different offsets look at different
    // bytes.
    std::optional<std::size_t> closing_before(std::uint32_t at) const {
        std::uint32_t end = at;
        while (end > 0 && std::strchr(" \t\n\r\f\v", source_[end - 1]) != nullptr && source_[end - 1] != '\0') --end;
        if (end == 0) return std::nullopt;
        const auto found =
            std::lower_bound(closes_.begin(), closes_.end(), std::pair<std::uint32_t, std::size_t>{end - 1, 0});
        if (found == closes_.end() || found->first != end - 1) return std::nullopt;
        return found->second;
    }

    // Copies the bytes a blank covers from `from` into the text.
    std::pair<std::uint32_t, std::uint32_t> copy_back(const Blank& b, std::string_view from) {
        const RustTurbofish& t = turbofish_[b.index];
        const std::uint32_t end = b.whole ? t.close + 1 : t.colons + 2;
        source_.replace(t.colons, end - t.colons, from.substr(t.colons, end - t.colons));
        return {t.colons, end};
    }

    // A pattern that a type written in `Fn(…)`'s parameters or in a function
    // pointer's is read as: `&T`, `&mut T`, `[T]`, `(A, B)`.
    bool is_type_shaped_pattern(TSNode node) const {
        const TSSymbol s = ts_node_symbol(node);
        return s == g_.reference_pattern || s == g_.slice_pattern || s == g_.tuple_pattern;
    }

    // Adds the turbofish of each path pattern (`Vec::<u8>`) inside `node`
    // through such patterns (`&[Vec::<u8>]`, `&(A::<'_>, B)`). Nodes holding
    // an error are left to the walk over the errors, so each node is looked
    // at once a round.
    template <class Add>
    void read_as_pattern(TSNode node, const Add& add) const {
        std::vector<TSNode> pending{node};
        while (!pending.empty()) {
            const TSNode n = pending.back();
            pending.pop_back();
            const bool path = ts_node_symbol(n) == g_.generic_pattern;
            CursorGuard c(n);
            if (!ts_tree_cursor_goto_first_child(&c.cursor)) continue;
            do {
                const TSNode child = ts_tree_cursor_current_node(&c.cursor);
                if (path && ts_node_symbol(child) == g_.path_separator) {
                    if (auto index = at_colons(ts_node_start_byte(child))) add(*index, true);
                } else if (!path && !ts_node_has_error(child) &&
                           (ts_node_symbol(child) == g_.generic_pattern || is_type_shaped_pattern(child))) {
                    pending.push_back(child);
                }
            } while (ts_tree_cursor_goto_next_sibling(&c.cursor));
        }
    }

    std::optional<std::size_t> at_colons(std::uint32_t colons) const {
        auto at = std::lower_bound(turbofish_.begin(), turbofish_.end(), colons, by_colons);
        if (at == turbofish_.end() || at->colons != colons) return std::nullopt;
        return static_cast<std::size_t>(at - turbofish_.begin());
    }

    // A `{` follows the turbofish's generic arguments (after white space).
    bool brace_follows(std::size_t index) const {
        const std::uint32_t close = turbofish_[index].close;
        if (close == RustTurbofish::kNone) return false;
        const std::size_t next = source_.find_first_not_of(" \t\n\r\f\v", close + 1);
        return next != std::string::npos && source_[next] == '{';
    }

    struct Separator {
        TSNode node;    // null when no `::` starts at the offset
        TSNode parent;  // null when none
    };

    // The `::` token starting at each of `offsets` (ascending) and its parent:
    // one walk down the tree, into the nodes that hold an offset.
    std::vector<Separator> separators_at(TSNode root, const std::vector<std::uint32_t>& offsets) const {
        std::vector<Separator> found(offsets.size(), Separator{TSNode{}, TSNode{}});
        if (offsets.empty()) return found;
        std::size_t q = 0;
        std::vector<TSNode> ancestors;
        CursorGuard c(root);
        for (;;) {
            TSNode node = ts_tree_cursor_current_node(&c.cursor);
            while (q < offsets.size() && offsets[q] < ts_node_start_byte(node)) ++q;
            if (q == offsets.size()) break;
            bool descend = false;
            if (offsets[q] < ts_node_end_byte(node)) {
                if (ts_node_symbol(node) == g_.path_separator && ts_node_start_byte(node) == offsets[q]) {
                    found[q] = {node, ancestors.empty() ? TSNode{} : ancestors.back()};
                    ++q;
                } else if (ts_tree_cursor_goto_first_child(&c.cursor)) {
                    ancestors.push_back(node);
                    descend = true;
                }
            }
            if (descend) continue;
            while (!ts_tree_cursor_goto_next_sibling(&c.cursor)) {
                if (!ts_tree_cursor_goto_parent(&c.cursor)) return found;
                ancestors.pop_back();
            }
        }
        return found;
    }

    const Grammar& g_;
    std::string& source_;
    const std::string written_;  // the text before any turbofish was blanked
    const std::vector<RustTurbofish>& turbofish_;
    std::vector<bool> blanked_;
    std::vector<bool> blanked_whole_;
    std::vector<bool> tried_;
    std::vector<bool> put_back_;  // blanked, then put back as written by a trial
    // (offset of `>`, index) of each turbofish whose generic arguments close,
    // sorted.
    std::vector<std::pair<std::uint32_t, std::size_t>> closes_;
};

// The text the grammar read and its tree; no tree when the text does not lex
// or a parse ran out of budget.
struct GrammarReading {
    PreReadRust pre;
    std::unique_ptr<TSTree, TreeDeleter> tree;
    RustParseWork work;
    // The tree of the first parse, kept when the repair changed the text.
    std::unique_ptr<TSTree, TreeDeleter> first;
};

// The repair of turbofish written in types takes at most this many rounds
// of blanking and parsing again. Each round blanks every turbofish its errors
// lead to at once, so a round is needed only where blanking one uncovers
// another (generic arguments nested in each other) and to try the turbofish
// before errors that none leads to: the Debian registry's 8,799 files need
// one at most, the deepest forms of the tests three. A text needing more
// keeps the errors left, and is refused with the first.
constexpr int kMaxRepairRounds = 8;

// Pre-reads the text and parses it; where the tree's errors lead to turbofish
// that the grammar does not read (`Vec::<u8>` in a type), those are blanked
// and the text parsed again. Each parse has the whole budget for the text's
// size, and the rounds are bounded, so the work stays linear in the size. A
// turbofish that the grammar reads is never touched.
GrammarReading read_with_grammar(std::string_view text) {
    GrammarReading reading{pre_read_rust(text), nullptr, RustParseWork{}, nullptr};
    if (reading.pre.fault) return reading;
    const Grammar& g = grammar();
    std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    if (!ts_parser_set_language(parser.get(), g.language)) return reading;
    RustParseWork& work = reading.work;
    work.step_budget = kBaseSteps + text.size() / kBytesPerStep;
    work.allocation_budget = kBaseAllocation + text.size() * kAllocationPerByte;
    std::string& source = reading.pre.text;
    const TSInput input{&source, read_text, TSInputEncodingUTF8, nullptr};
    std::vector<std::uint32_t> line_starts;
    const auto point = [&line_starts, &source](std::uint32_t at) {
        if (line_starts.empty()) {
            line_starts.push_back(0);
            for (std::size_t i = 0; i < source.size(); ++i) {
                if (source[i] == '\n') line_starts.push_back(static_cast<std::uint32_t>(i + 1));
            }
        }
        const auto line = std::upper_bound(line_starts.begin(), line_starts.end(), at) - 1;
        return TSPoint{static_cast<std::uint32_t>(line - line_starts.begin()), at - *line};
    };
    std::unique_ptr<TSTree, TreeDeleter> tree;
    // Parses the text again after the bytes in `span` changed in place (none
    // for the first parse), reusing what the edit leaves of the tree.
    const auto parse = [&](std::optional<std::pair<std::uint32_t, std::uint32_t>> span) {
        if (span) {
            const TSPoint start = point(span->first);
            const TSPoint end = point(span->second);
            const TSInputEdit edit{span->first, span->second, span->second, start, end, end};
            ts_tree_edit(tree.get(), &edit);
        }
        RustParseWork one = work;
        one.steps = 0;
        t_parser_allocated = 0;
        const TSParseOptions options{&one, over_budget};
        tree.reset(ts_parser_parse_with_options(parser.get(), tree.get(), input, options));
        one.allocated = t_parser_allocated;
        work.steps = std::max(work.steps, one.steps);
        work.allocated = std::max(work.allocated, one.allocated);
    };
    parse(std::nullopt);
    if (tree && ts_node_has_error(ts_tree_root_node(tree.get()))) reading.first.reset(ts_tree_copy(tree.get()));
    TurbofishRepair repair(g, source, reading.pre.turbofish);
    for (int round = 0; round < kMaxRepairRounds && tree && ts_node_has_error(ts_tree_root_node(tree.get())); ++round) {
        const TSNode root = ts_tree_root_node(tree.get());
        const std::vector<Blank> stray = repair.stray(root);
        if (!stray.empty()) {
            parse(repair.blank(stray));
            continue;
        }
        // Turbofish before errors that none leads to are tried, and each is
        // kept blanked only where its error moved on.
        const std::vector<std::uint32_t> errors = fatal_error_starts(g, root);
        const std::vector<TurbofishRepair::Trial> trials = repair.trials(root, errors);
        if (trials.empty()) break;
        std::unique_ptr<TSTree, TreeDeleter> before(ts_tree_copy(tree.get()));
        const std::string unblanked = source;
        parse(repair.apply(trials));
        if (!tree) break;
        const std::vector<std::uint32_t> after = fatal_error_starts(g, ts_tree_root_node(tree.get()));
        std::pair<std::uint32_t, std::uint32_t> restored{UINT32_MAX, 0};
        auto next = after.begin();
        std::size_t kept = 0;
        for (const auto& t : trials) {
            next = std::lower_bound(next, after.end(), t.after ? *t.after + 1 : 0);
            if (next == after.end() || *next > t.error) {
                ++kept;
                continue;
            }
            const std::pair<std::uint32_t, std::uint32_t> changed = repair.restore(t, unblanked);
            restored = {std::min(restored.first, changed.first), std::max(restored.second, changed.second)};
        }
        if (restored.first == UINT32_MAX) continue;
        if (kept == 0) {
            // Nothing moved on: the tree before the trials stands.
            tree = std::move(before);
            break;
        }
        parse(restored);
    }
    reading.tree = std::move(tree);
    return reading;
}
}  // namespace

Result<RustSourceFile> parse_rust_source(std::string_view text, RustParseWork* work) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    if (text.size() > UINT32_MAX / 2) return Error("Rust source too large to parse");
    GrammarReading reading = read_with_grammar(text);
    if (work != nullptr) *work = reading.work;
    // Names and columns are read from the text as written; the rewritten text
    // has the same bytes at the same offsets wherever they matter.
    Reader reader(text, std::move(reading.pre.blanked_starts));
    if (reading.pre.fault) return reader.syntax_error_at(reading.pre.fault->offset, reading.pre.fault->what);
    if (!reading.tree) {
        const RustParseWork& spent = reading.work;
        if (spent.steps > spent.step_budget || spent.allocated > spent.allocation_budget) {
            return Error("too complex to parse within its budget (" + std::to_string(spent.step_budget) +
                         " parser steps and " + std::to_string(spent.allocation_budget >> 10) +
                         " KiB of parser memory for " + std::to_string(text.size()) + " bytes)");
        }
        return Error("Rust grammar version not supported");
    }
    TSNode root = ts_tree_root_node(reading.tree.get());
    if (ts_node_has_error(root)) {
        if (auto error = reader.fatal_error(root)) {
            // An error that the repair left before the first one of the text
            // as the grammar first read it is the repair's own: the first
            // reading's error is reported.
            if (reading.first) {
                const auto earlier = reader.fatal_error(ts_tree_root_node(reading.first.get()));
                if (earlier && ts_node_start_byte(*earlier) > ts_node_start_byte(*error)) error = earlier;
            }
            return reader.syntax_error(*error);
        }
        // Errors only inside macro tokens: the tokens must still nest.
        if (auto byte = unbalanced_delimiter(reading.pre.text)) {
            return reader.syntax_error_at(*byte, "unbalanced delimiter");
        }
    }
    return reader.read(root);
}

Result<RustSourceFile> parse_rust_source(std::string_view text) { return parse_rust_source(text, nullptr); }

std::string pre_read_rust_source(std::string_view text) { return read_with_grammar(text).pre.text; }

}  // namespace vf::recovery
