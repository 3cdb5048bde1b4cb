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

// Walks, in source order, the nodes of the tree that hold an error, telling
// whether each lies inside a macro's tokens (a token tree or a macro
// definition's body); returns the first node that `accept` takes.
template <class Accept>
std::optional<TSNode> find_among_errors(const Grammar& g, TSNode root, Accept accept) {
    struct Pending {
        TSNode node;
        bool in_tokens;
    };
    std::vector<Pending> stack{{root, false}};
    std::vector<TSNode> children;
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        const TSSymbol s = ts_node_symbol(p.node);
        const bool in_tokens = p.in_tokens || s == g.token_tree || s == g.macro_definition;
        if (accept(p.node, in_tokens)) return p.node;
        children.clear();
        CursorGuard c(p.node);
        if (ts_tree_cursor_goto_first_child(&c.cursor)) {
            do {
                TSNode child = ts_tree_cursor_current_node(&c.cursor);
                if (ts_node_has_error(child)) children.push_back(child);
            } while (ts_tree_cursor_goto_next_sibling(&c.cursor));
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, in_tokens});
    }
    return std::nullopt;
}

// The first syntax error in source order that makes the file invalid, if
// any. Inside a macro's token tree any token is acceptable, so an error
// the grammar reports there (for tokens such as `~` or a lone `$`) is
// not; a missing token (an unbalanced delimiter) always is.
std::optional<TSNode> first_fatal_error(const Grammar& g, TSNode root) {
    return find_among_errors(g, root, [](TSNode node, bool in_tokens) {
        return ts_node_is_missing(node) || (ts_node_is_error(node) && !in_tokens);
    });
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

// The work one file's parse may do, shared by every parse of the file.
// Progress checks come every 100 parser operations, and the step budget
// grows with the file's size. Error recovery (a syntax error, or a form the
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

// The ERROR nodes of a tree outside macro tokens, nested ones included.
std::vector<TSNode> error_nodes(const Grammar& g, TSNode root) {
    std::vector<TSNode> errors;
    find_among_errors(g, root, [&errors](TSNode node, bool in_tokens) {
        if (ts_node_is_error(node) && !in_tokens) errors.push_back(node);
        return false;
    });
    return errors;
}

// The `::` at `colons` is the grammar's own error: the ERROR node holds it
// as a child, or holds the path or pattern (`Vec::<u8>`) whose `::` it is.
bool error_holds_path_separator(const Grammar& g, TSNode error, std::uint32_t colons) {
    CursorGuard c(error);
    for (int level = 0; level < 2; ++level) {
        if (ts_tree_cursor_goto_first_child_for_byte(&c.cursor, colons) < 0) return false;
        TSNode node = ts_tree_cursor_current_node(&c.cursor);
        if (ts_node_start_byte(node) > colons) return false;
        if (ts_node_symbol(node) == g.path_separator) return ts_node_start_byte(node) == colons;
    }
    return false;
}

// Indexes of the turbofish that the tree's errors lie next to and that are
// not blanked yet: `::<` written in a type, which the grammar reads only in
// expression paths. A turbofish is next to an error when the error starts at
// its `<` (the `::` was read as part of a path) or holds its `::` as above.
std::vector<std::size_t> stray_turbofish(const Grammar& g, TSNode root, const std::vector<RustTurbofish>& turbofish,
                                         const std::vector<bool>& blanked) {
    std::vector<std::size_t> found;
    const auto by_colons = [](const RustTurbofish& t, std::uint32_t at) { return t.colons < at; };
    for (TSNode error : error_nodes(g, root)) {
        const std::uint32_t start = ts_node_start_byte(error);
        const std::uint32_t end = ts_node_end_byte(error);
        auto at = std::lower_bound(turbofish.begin(), turbofish.end(), start, by_colons);
        if (at != turbofish.begin() && std::prev(at)->angle >= start) {
            found.push_back(static_cast<std::size_t>(std::prev(at) - turbofish.begin()));
        }
        for (; at != turbofish.end() && at->colons < end; ++at) {
            if (error_holds_path_separator(g, error, at->colons)) {
                found.push_back(static_cast<std::size_t>(at - turbofish.begin()));
            }
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    found.erase(std::remove_if(found.begin(), found.end(), [&blanked](std::size_t i) { return blanked[i]; }),
                found.end());
    return found;
}

// The turbofish nearest before `at`, not blanked yet, unless the tree reads
// it as written: the `::` of an expression path (`f::<u8>()`,
// `S::<u8> {}`) without errors.
std::optional<std::size_t> turbofish_before(const Grammar& g, TSNode root, const std::vector<RustTurbofish>& turbofish,
                                            const std::vector<bool>& blanked, std::uint32_t at) {
    const auto by_colons = [](const RustTurbofish& t, std::uint32_t offset) { return t.colons < offset; };
    auto found = std::lower_bound(turbofish.begin(), turbofish.end(), at, by_colons);
    if (found == turbofish.begin()) return std::nullopt;
    const auto index = static_cast<std::size_t>(std::prev(found) - turbofish.begin());
    if (blanked[index]) return std::nullopt;
    const std::uint32_t colons = turbofish[index].colons;
    TSNode separator = ts_node_descendant_for_byte_range(root, colons, colons + 2);
    if (ts_node_symbol(separator) == g.path_separator && ts_node_start_byte(separator) == colons) {
        TSNode path = ts_node_parent(separator);
        const TSSymbol s = ts_node_symbol(path);
        if ((s == g.generic_function || s == g.generic_type_with_turbofish) && !ts_node_has_error(path)) {
            return std::nullopt;
        }
    }
    return index;
}

// The text the grammar read and its tree; no tree when the text does not lex
// or the parse ran out of budget.
struct GrammarReading {
    PreReadRust pre;
    std::unique_ptr<TSTree, TreeDeleter> tree;
    RustParseWork work;
};

// Pre-reads the text and parses it. Where the tree holds an error next to a
// turbofish that the grammar does not read (`Vec::<u8>` in a type), that
// `::` is blanked (`Vec  <u8>` is the same type) and the edited tree parsed
// again, until no such error is left; each round blanks at least one `::`,
// so the rounds end. A turbofish that the grammar reads is never touched.
GrammarReading read_with_grammar(std::string_view text) {
    GrammarReading reading{pre_read_rust(text), nullptr, RustParseWork{}};
    if (reading.pre.fault) return reading;
    const Grammar& g = grammar();
    std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    if (!ts_parser_set_language(parser.get(), g.language)) return reading;
    RustParseWork& work = reading.work;
    work.step_budget = kBaseSteps + text.size() / kBytesPerStep;
    work.allocation_budget = kBaseAllocation + text.size() * kAllocationPerByte;
    t_parser_allocated = 0;
    std::string& source = reading.pre.text;
    const TSInput input{&source, read_text, TSInputEncodingUTF8, nullptr};
    const TSParseOptions options{&work, over_budget};
    std::unique_ptr<TSTree, TreeDeleter> tree(ts_parser_parse_with_options(parser.get(), nullptr, input, options));
    std::vector<bool> blanked(reading.pre.turbofish.size());
    std::vector<std::uint32_t> line_starts;
    while (tree && ts_node_has_error(ts_tree_root_node(tree.get()))) {
        const TSNode root = ts_tree_root_node(tree.get());
        std::vector<std::size_t> stray = stray_turbofish(g, root, reading.pre.turbofish, blanked);
        // No error lies next to a turbofish, but the grammar may have read
        // one in a type as the start of a longer path (`Vec::<u8>::Item`) and
        // stopped after it: the turbofish nearest before the first error is
        // tried, and kept as written unless blanking it moves the error on.
        std::optional<std::uint32_t> trial_error;
        std::unique_ptr<TSTree, TreeDeleter> kept;
        if (stray.empty()) {
            const std::optional<TSNode> error = first_fatal_error(g, root);
            if (!error) break;
            trial_error = ts_node_start_byte(*error);
            const auto nearest = turbofish_before(g, root, reading.pre.turbofish, blanked, *trial_error);
            if (!nearest) break;
            stray.push_back(*nearest);
            kept.reset(ts_tree_copy(tree.get()));
        }
        if (line_starts.empty()) {
            line_starts.push_back(0);
            for (std::size_t i = 0; i < source.size(); ++i) {
                if (source[i] == '\n') line_starts.push_back(static_cast<std::uint32_t>(i + 1));
            }
        }
        for (std::size_t i : stray) {
            blanked[i] = true;
            const std::uint32_t at = reading.pre.turbofish[i].colons;
            source[at] = source[at + 1] = ' ';
            const auto line = std::upper_bound(line_starts.begin(), line_starts.end(), at) - 1;
            const TSPoint start{static_cast<std::uint32_t>(line - line_starts.begin()), at - *line};
            const TSPoint past{start.row, start.column + 2};
            const TSInputEdit edit{at, at + 2, at + 2, start, past, past};
            ts_tree_edit(tree.get(), &edit);
        }
        tree.reset(ts_parser_parse_with_options(parser.get(), tree.get(), input, options));
        if (trial_error && tree) {
            const std::optional<TSNode> error = first_fatal_error(g, ts_tree_root_node(tree.get()));
            if (error && ts_node_start_byte(*error) <= *trial_error) {
                const std::uint32_t at = reading.pre.turbofish[stray.front()].colons;
                source[at] = source[at + 1] = ':';
                tree = std::move(kept);
                break;
            }
        }
    }
    work.allocated = t_parser_allocated;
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
        if (auto error = reader.fatal_error(root)) return reader.syntax_error(*error);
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
