#include "recovery/rust_source.hpp"

#include <tree_sitter/api.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

extern "C" const TSLanguage* tree_sitter_rust(void);

namespace vf::recovery {
namespace {

// ---------------------------------------------------------------------------
// Blanking `unsafe extern` and `safe` (a light lexer: comments, strings, raw
// strings, char literals and lifetimes are told apart so words inside them are
// never touched).

enum class TokKind : std::uint8_t { Ident, Literal, Punct };

struct Tok {
    TokKind kind;
    std::size_t begin;
    std::size_t end;
};

bool is_ident_start(unsigned char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}
bool is_ident_char(unsigned char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

std::size_t skip_quoted(std::string_view t, std::size_t pos, char quote) {
    // pos is just past the opening quote; returns the position past the closing one.
    while (pos < t.size()) {
        if (t[pos] == '\\') {
            pos += 2;
        } else if (t[pos] == quote) {
            return pos + 1;
        } else {
            ++pos;
        }
    }
    return t.size();
}

std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// A quote at `pos`: a char literal (returns past it, sets literal) or a
// lifetime or label (returns past its name).
std::size_t skip_quote(std::string_view t, std::size_t pos, bool& literal) {
    std::size_t next = pos + 1;
    if (next < t.size() && t[next] == '\\') {
        literal = true;
        return skip_quoted(t, next, '\'');
    }
    if (next < t.size()) {
        std::size_t after = next + utf8_length(static_cast<unsigned char>(t[next]));
        if (after < t.size() && t[after] == '\'') {
            literal = true;
            return after + 1;
        }
    }
    literal = false;
    while (next < t.size() && is_ident_char(static_cast<unsigned char>(t[next]))) ++next;
    return next;
}

std::vector<Tok> lex(std::string_view t) {
    std::vector<Tok> toks;
    std::size_t pos = 0;
    while (pos < t.size()) {
        auto c = static_cast<unsigned char>(t[pos]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++pos;
        } else if (c == '/' && pos + 1 < t.size() && t[pos + 1] == '/') {
            std::size_t nl = t.find('\n', pos);
            pos = nl == std::string_view::npos ? t.size() : nl;
        } else if (c == '/' && pos + 1 < t.size() && t[pos + 1] == '*') {
            std::size_t depth = 1;
            pos += 2;
            while (pos < t.size() && depth > 0) {
                if (t[pos] == '/' && pos + 1 < t.size() && t[pos + 1] == '*') {
                    ++depth;
                    pos += 2;
                } else if (t[pos] == '*' && pos + 1 < t.size() && t[pos + 1] == '/') {
                    --depth;
                    pos += 2;
                } else {
                    ++pos;
                }
            }
        } else if (c == '"') {
            std::size_t end = skip_quoted(t, pos + 1, '"');
            toks.push_back({TokKind::Literal, pos, end});
            pos = end;
        } else if (c == '\'') {
            bool literal = false;
            std::size_t end = skip_quote(t, pos, literal);
            toks.push_back({literal ? TokKind::Literal : TokKind::Punct, pos, end});
            pos = end;
        } else if (c >= '0' && c <= '9') {
            std::size_t end = pos;
            while (end < t.size()) {
                auto d = static_cast<unsigned char>(t[end]);
                if (is_ident_char(d)) {
                    ++end;
                } else if (d == '.' && end + 1 < t.size() && t[end + 1] >= '0' && t[end + 1] <= '9') {
                    ++end;
                } else {
                    break;
                }
            }
            toks.push_back({TokKind::Literal, pos, end});
            pos = end;
        } else if (is_ident_start(c)) {
            std::size_t end = pos;
            while (end < t.size() && is_ident_char(static_cast<unsigned char>(t[end]))) ++end;
            std::string_view word = t.substr(pos, end - pos);
            char next = end < t.size() ? t[end] : '\0';
            if ((word == "r" || word == "br" || word == "cr") && (next == '"' || next == '#')) {
                std::size_t hashes = 0;
                std::size_t q = end;
                while (q < t.size() && t[q] == '#') {
                    ++hashes;
                    ++q;
                }
                if (q < t.size() && t[q] == '"') {
                    // Raw string: ends at a quote followed by as many hashes.
                    std::string closing = "\"" + std::string(hashes, '#');
                    std::size_t close = t.find(closing, q + 1);
                    end = close == std::string_view::npos ? t.size() : close + closing.size();
                    toks.push_back({TokKind::Literal, pos, end});
                    pos = end;
                    continue;
                }
                if (word == "r" && hashes == 1) {
                    // Raw identifier.
                    while (q < t.size() && is_ident_char(static_cast<unsigned char>(t[q]))) ++q;
                    toks.push_back({TokKind::Ident, pos, q});
                    pos = q;
                    continue;
                }
            } else if ((word == "b" || word == "c") && next == '"') {
                end = skip_quoted(t, end + 1, '"');
                toks.push_back({TokKind::Literal, pos, end});
                pos = end;
                continue;
            } else if (word == "b" && next == '\'') {
                bool literal = false;
                end = skip_quote(t, end, literal);
                toks.push_back({TokKind::Literal, pos, end});
                pos = end;
                continue;
            }
            toks.push_back({TokKind::Ident, pos, end});
            pos = end;
        } else {
            toks.push_back({TokKind::Punct, pos, pos + 1});
            ++pos;
        }
    }
    return toks;
}

// Blanks as blank_unsafe_extern_blocks does; `starts` receives, for each
// blanked block, the offset of its `extern` and of the `unsafe` before it.
std::string blank_blocks(std::string_view text, std::vector<std::pair<std::size_t, std::size_t>>* starts) {
    std::string out(text);
    const bool unsafe_extern =
        text.find("unsafe") != std::string_view::npos && text.find("extern") != std::string_view::npos;
    const bool try_macro = text.find("try!") != std::string_view::npos;
    if (!unsafe_extern && !try_macro) return out;
    const std::vector<Tok> toks = lex(text);
    auto word = [&](std::size_t i) { return text.substr(toks[i].begin, toks[i].end - toks[i].begin); };
    auto is_ident = [&](std::size_t i, std::string_view w) {
        return i < toks.size() && toks[i].kind == TokKind::Ident && word(i) == w;
    };
    auto is_punct = [&](std::size_t i, char p) {
        return i < toks.size() && toks[i].kind == TokKind::Punct && toks[i].end - toks[i].begin == 1 &&
               text[toks[i].begin] == p;
    };
    auto blank = [&](std::size_t i) {
        for (std::size_t b = toks[i].begin; b < toks[i].end; ++b) out[b] = ' ';
    };
    if (try_macro) {
        // `try!(…)`, the error macro of the 2015 edition: the grammar takes
        // `try` for the keyword of try blocks. Any other name of the same
        // length does; it is never an item's name.
        for (std::size_t i = 0; i + 1 < toks.size(); ++i) {
            if (is_ident(i, "try") && is_punct(i + 1, '!')) out[toks[i].begin + 2] = '_';
        }
    }
    for (std::size_t i = 0; unsafe_extern && i < toks.size(); ++i) {
        if (!is_ident(i, "unsafe") || !is_ident(i + 1, "extern")) continue;
        std::size_t open = i + 2;
        if (open < toks.size() && toks[open].kind == TokKind::Literal) ++open;
        if (!is_punct(open, '{')) continue;
        blank(i);
        if (starts != nullptr) starts->emplace_back(toks[i + 1].begin, toks[i].begin);
        std::size_t depth = 0;
        std::size_t j = open;
        for (; j < toks.size(); ++j) {
            if (is_punct(j, '{')) {
                ++depth;
            } else if (is_punct(j, '}')) {
                if (--depth == 0) break;
            } else if (depth == 1 && is_ident(j, "safe") && (is_ident(j + 1, "fn") || is_ident(j + 1, "static"))) {
                blank(j);
            }
        }
        i = j;
    }
    return out;
}

// Offset of the first delimiter that does not balance, if any.
std::optional<std::size_t> unbalanced_delimiter(std::string_view text) {
    std::vector<Tok> toks = lex(text);
    std::vector<std::size_t> open;
    for (const Tok& t : toks) {
        if (t.kind != TokKind::Punct || t.end - t.begin != 1) continue;
        char c = text[t.begin];
        if (c == '(' || c == '[' || c == '{') {
            open.push_back(t.begin);
        } else if (c == ')' || c == ']' || c == '}') {
            char expected = c == ')' ? '(' : c == ']' ? '[' : '{';
            if (open.empty() || text[open.back()] != expected) return t.begin;
            open.pop_back();
        }
    }
    if (!open.empty()) return open.back();
    return std::nullopt;
}

}  // namespace

std::string blank_unsafe_extern_blocks(std::string_view text) { return blank_blocks(text, nullptr); }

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

const Grammar& grammar() {
    static const Grammar g;
    return g;
}

class Reader {
public:
    Reader(std::string_view text, std::vector<std::pair<std::size_t, std::size_t>> unsafe_starts)
        : text_(text), g_(grammar()), unsafe_starts_(std::move(unsafe_starts)) {}

    std::string_view text_of(TSNode node) const {
        std::uint32_t b = ts_node_start_byte(node);
        std::uint32_t e = ts_node_end_byte(node);
        return text_.substr(b, e - b);
    }

    // Column from 1 in characters of a point at byte offset `byte`.
    std::uint64_t column(std::uint32_t byte, TSPoint point) const {
        std::uint32_t line_start = byte - point.column;
        std::uint64_t chars = 0;
        for (std::uint32_t i = line_start; i < byte; ++i) {
            if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++chars;
        }
        return chars + 1;
    }

    RustSourceSpan span(TSNode first, TSNode item) const {
        TSPoint sp = ts_node_start_point(first);
        std::uint32_t start = ts_node_start_byte(first);
        // An unsafe extern block starts at its blanked `unsafe`.
        auto found = std::lower_bound(unsafe_starts_.begin(), unsafe_starts_.end(),
                                      std::pair<std::size_t, std::size_t>{start, 0});
        if (found != unsafe_starts_.end() && found->first == start) {
            auto unsafe_at = static_cast<std::uint32_t>(found->second);
            for (std::uint32_t i = unsafe_at; i < start; ++i) {
                if (text_[i] == '\n') --sp.row;
            }
            std::uint32_t line_start = unsafe_at;
            while (line_start > 0 && text_[line_start - 1] != '\n') --line_start;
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

    // The first syntax error in source order that makes the file invalid, if
    // any. Inside a macro's token tree any token is acceptable, so an error
    // the grammar reports there (for tokens such as `~` or a lone `$`) is
    // not; a missing token (an unbalanced delimiter) always is.
    std::optional<TSNode> fatal_error(TSNode root) const {
        struct Pending {
            TSNode node;
            bool in_tokens;
        };
        std::vector<Pending> stack{{root, false}};
        std::vector<TSNode> children;
        while (!stack.empty()) {
            Pending p = stack.back();
            stack.pop_back();
            if (ts_node_is_missing(p.node)) return p.node;
            TSSymbol s = ts_node_symbol(p.node);
            const bool in_tokens = p.in_tokens || s == g_.token_tree || s == g_.macro_definition;
            if (ts_node_is_error(p.node) && !in_tokens) return p.node;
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

    Error syntax_error_at(std::size_t byte) const {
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
                     std::to_string(column(static_cast<std::uint32_t>(byte), p)) + ": unbalanced delimiter");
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
    // (`extern` offset, blanked `unsafe` offset) of each unsafe extern block,
    // in source order.
    std::vector<std::pair<std::size_t, std::size_t>> unsafe_starts_;
};

}  // namespace

Result<RustSourceFile> parse_rust_source(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    if (text.size() > UINT32_MAX / 2) return Error("Rust source too large to parse");
    std::vector<std::pair<std::size_t, std::size_t>> unsafe_starts;
    std::string source = blank_blocks(text, &unsafe_starts);
    // A shebang line (`#!` not starting an inner attribute `#![`) is blanked;
    // its line break stays, so lines do not move.
    if (source.size() >= 2 && source[0] == '#' && source[1] == '!') {
        std::size_t p = 2;
        while (p < source.size() && (source[p] == ' ' || source[p] == '\t')) ++p;
        if (p >= source.size() || source[p] != '[') {
            std::size_t nl = source.find('\n');
            if (nl == std::string::npos) nl = source.size();
            for (std::size_t i = 0; i < nl; ++i) source[i] = ' ';
        }
    }
    const Grammar& g = grammar();
    std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    if (!ts_parser_set_language(parser.get(), g.language)) return Error("Rust grammar version not supported");
    std::unique_ptr<TSTree, TreeDeleter> tree(
        ts_parser_parse_string(parser.get(), nullptr, source.data(), static_cast<std::uint32_t>(source.size())));
    if (!tree) return Error("Rust source could not be parsed");
    TSNode root = ts_tree_root_node(tree.get());
    Reader reader(source, std::move(unsafe_starts));
    if (ts_node_has_error(root)) {
        if (auto error = reader.fatal_error(root)) return reader.syntax_error(*error);
        // Errors only inside macro tokens: the tokens must still nest.
        if (auto byte = unbalanced_delimiter(source)) return reader.syntax_error_at(*byte);
    }
    return reader.read(root);
}

}  // namespace vf::recovery
