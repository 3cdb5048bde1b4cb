#include "recovery/rust_source.hpp"

#include <tree_sitter/api.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "support/utf8.hpp"

extern "C" const TSLanguage* tree_sitter_rust(void);

namespace vf::recovery {
namespace {

// ---------------------------------------------------------------------------
// Pre-reading, on a light lexer: comments, strings, raw strings, char literals
// and lifetimes are told apart so words inside them are never touched.

enum class TokKind : std::uint8_t { Ident, Literal, Punct };

// Offsets fit in 32 bits (parse_rust_source refuses larger texts), which keeps
// the token list of a large table file small.
struct Tok {
    Tok(TokKind k, std::size_t b, std::size_t e)
        : begin(static_cast<std::uint32_t>(b)), end(static_cast<std::uint32_t>(e)), kind(k) {}
    std::uint32_t begin;
    std::uint32_t end;
    TokKind kind;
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

// The end of the comment starting at `pos` (a line comment ends before its
// line break; block comments nest), or `pos` when none starts there.
std::size_t comment_end(std::string_view t, std::size_t pos) {
    if (t.substr(pos, 2) == "//") {
        std::size_t nl = t.find('\n', pos);
        return nl == std::string_view::npos ? t.size() : nl;
    }
    if (t.substr(pos, 2) != "/*") return pos;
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
    return pos;
}

// A doc comment starts at `pos`: `///` (not `////`), `//!`, `/**` (not
// `/***` or `/**/`) or `/*!`.
bool is_doc_comment(std::string_view t, std::size_t pos) {
    std::string_view head = t.substr(pos, 4);
    if (head.size() < 3 || head[0] != '/' || (head[1] != '/' && head[1] != '*')) return false;
    if (head[2] == '!') return true;
    return head[2] == head[1] && (head.size() < 4 || (head[3] != head[1] && head[3] != '/'));
}

// The length in bytes of the Rust white space character (Pattern_White_Space)
// at `pos`, 0 when there is none.
std::size_t white_space_length(std::string_view t, std::size_t pos) {
    auto c = static_cast<unsigned char>(t[pos]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c < 0x80 || utf8::sequence_length(t, pos) == 0) return 0;
    std::size_t end = pos;
    const char32_t cp = utf8::decode(t, end);
    return cp == 0x85 || cp == 0x200E || cp == 0x200F || cp == 0x2028 || cp == 0x2029 ? end - pos : 0;
}

// The length of the shebang line that opens the text, without its line break;
// 0 when there is none. A first line starting `#!` is a shebang unless the
// first token after it, past white space (line breaks included) and comments
// that are not doc comments, is `[`: then `#!` opens an inner attribute.
std::size_t shebang_length(std::string_view t) {
    if (t.substr(0, 2) != "#!") return 0;
    std::size_t pos = 2;
    while (pos < t.size()) {
        if (std::size_t w = white_space_length(t, pos)) {
            pos += w;
        } else if (std::size_t end = comment_end(t, pos); end != pos && !is_doc_comment(t, pos)) {
            pos = end;
        } else {
            break;
        }
    }
    if (pos < t.size() && t[pos] == '[') return 0;
    std::size_t nl = t.find('\n');
    return nl == std::string_view::npos ? t.size() : nl;
}

// The tokens of the text; a shebang line gives none, so nothing on it (a quote,
// a comment opener) reaches the rest.
std::vector<Tok> lex(std::string_view t) {
    std::vector<Tok> toks;
    std::size_t pos = shebang_length(t);
    while (pos < t.size()) {
        auto c = static_cast<unsigned char>(t[pos]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++pos;
        } else if (std::size_t past_comment = comment_end(t, pos); past_comment != pos) {
            pos = past_comment;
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

// Rewrites the text so that the grammar reads forms of stable Rust that it does
// not know. Every rewrite replaces bytes in place (no byte moves, so lines and
// offsets stay), touches only tokens outside literals and comments except
// where it says so, and never changes an identifier that names a recovered
// item. `starts` receives, for each item whose first word is blanked, the
// offset where the grammar's item now starts and the offset of that word.
class PreReader {
public:
    PreReader(std::string_view text, std::vector<std::pair<std::size_t, std::size_t>>* starts)
        : text_(text), out_(text), starts_(starts), toks_(lex(text)) {}

    std::string run() && {
        rename_try_identifiers();
        rename_raw_after_ampersand();
        blank_field_pattern_attributes();
        unprefix_inclusive_range_after_closure_bars();
        blank_unit_struct_where_clauses();
        blank_auto_of_auto_traits();
        mend_extern_blocks();
        rename_primitive_named_struct_expressions();
        replace_unit_type_in_where_clauses();
        drop_underscores_in_unicode_escapes();
        blank_turbofish_in_types();
        blank_literal_tables();
        blank_first_line_of_hash_bang();
        if (starts_ != nullptr) std::sort(starts_->begin(), starts_->end());
        return std::move(out_);
    }

private:
    std::string_view word(std::size_t i) const { return text_.substr(toks_[i].begin, toks_[i].end - toks_[i].begin); }
    bool is_ident(std::size_t i) const { return i < toks_.size() && toks_[i].kind == TokKind::Ident; }
    bool is_ident(std::size_t i, std::string_view w) const { return is_ident(i) && word(i) == w; }
    bool is_punct(std::size_t i, char p) const {
        return i < toks_.size() && toks_[i].kind == TokKind::Punct && toks_[i].end - toks_[i].begin == 1 &&
               text_[toks_[i].begin] == p;
    }
    // Two tokens written with nothing between them.
    bool adjacent(std::size_t i) const { return i + 1 < toks_.size() && toks_[i].end == toks_[i + 1].begin; }
    // `::` starting at token i.
    bool is_path_sep(std::size_t i) const { return is_punct(i, ':') && is_punct(i + 1, ':') && adjacent(i); }
    // A lone `:` (not part of `::`).
    bool is_lone_colon(std::size_t i) const {
        return is_punct(i, ':') && !(is_punct(i + 1, ':') && adjacent(i)) &&
               !(i > 0 && is_punct(i - 1, ':') && adjacent(i - 1));
    }
    void blank(std::size_t i) { blank_bytes(toks_[i].begin, toks_[i].end); }
    void blank_bytes(std::size_t from, std::size_t to) {
        for (std::size_t b = from; b < to; ++b) {
            if (out_[b] != '\n' && out_[b] != '\r') out_[b] = ' ';
        }
    }
    // Index of the token closing the group opened at `open`, or the last token.
    std::size_t closing(std::size_t open, char o, char c) const {
        std::size_t depth = 0;
        for (std::size_t j = open; j < toks_.size(); ++j) {
            if (is_punct(j, o)) ++depth;
            if (is_punct(j, c) && --depth == 0) return j;
        }
        return toks_.size() - 1;
    }

    // `try` as an ordinary name in 2015-edition code (`try!(…)`, `try(…)`,
    // `try::f()`): the grammar takes it for the keyword of try blocks. Any other
    // name of the same length does; a function defined as `fn try` keeps its
    // name, which the grammar reads.
    void rename_try_identifiers() {
        for (std::size_t i = 0; i + 1 < toks_.size(); ++i) {
            if (!is_ident(i, "try") || (i > 0 && is_ident(i - 1, "fn"))) continue;
            if (is_punct(i + 1, '!') || is_punct(i + 1, '(') || is_path_sep(i + 1)) out_[toks_[i].begin + 2] = '_';
        }
    }

    // `&raw` where `raw` is a variable or a module (`&raw`, `&raw[..]`,
    // `&raw::f()`): the grammar expects `&raw const` or `&raw mut` there.
    void rename_raw_after_ampersand() {
        for (std::size_t i = 1; i < toks_.size(); ++i) {
            if (is_ident(i, "raw") && is_punct(i - 1, '&') && !is_ident(i + 1, "const") && !is_ident(i + 1, "mut")) {
                out_[toks_[i].begin + 2] = '_';
            }
        }
    }

    // Attributes on the fields of a struct pattern (`S { #[cfg(x)] a, .. }`),
    // which the grammar does not accept. Only attributes right after `{` or `,`
    // and before a field (`name,`, `name }`, `name: …`, with `ref`/`mut`) are
    // blanked, so struct fields, enum variants and struct expressions may lose
    // theirs too, but never an item of a module or trait body.
    void blank_field_pattern_attributes() {
        for (std::size_t i = 1; i < toks_.size(); ++i) {
            if (!is_punct(i, '#') || !is_punct(i + 1, '[') || !(is_punct(i - 1, '{') || is_punct(i - 1, ','))) continue;
            std::size_t after = i;
            while (is_punct(after, '#') && is_punct(after + 1, '[')) after = closing(after + 1, '[', ']') + 1;
            std::size_t name = after;
            if (is_ident(name, "ref")) ++name;
            if (is_ident(name, "mut")) ++name;
            if (is_ident(name) && (is_punct(name + 1, ',') || is_punct(name + 1, '}') || is_lone_colon(name + 1))) {
                blank_bytes(toks_[i].begin, toks_[after - 1].end);
            }
            // Attributes nested in these are never looked at again, so each
            // token is scanned once.
            i = after - 1;
        }
    }

    // `|x| ..=end`: a closure whose body is a range to an inclusive end, which
    // the grammar cannot read after `|`. ` ..end` reads as the same kind of
    // expression (and pattern, after `|` between patterns).
    void unprefix_inclusive_range_after_closure_bars() {
        for (std::size_t i = 1; i + 2 < toks_.size(); ++i) {
            if (!is_punct(i - 1, '|') || !is_punct(i, '.') || !is_punct(i + 1, '.') || !is_punct(i + 2, '=') ||
                !adjacent(i) || !adjacent(i + 1)) {
                continue;
            }
            std::size_t b = toks_[i].begin;
            out_[b] = ' ';
            out_[b + 2] = '.';
        }
    }

    // `struct Name<T> where T: Bound;`: the grammar reads a where clause only
    // before a braced body or after a tuple body. Blanking the clause leaves a
    // unit struct whose item ends at the same `;`.
    void blank_unit_struct_where_clauses() {
        for (std::size_t i = 0; i + 2 < toks_.size(); ++i) {
            if (!is_ident(i, "struct") || !is_ident(i + 1)) continue;
            std::size_t j = i + 2;
            if (is_punct(j, '<')) {
                std::size_t depth = 0;
                for (; j < toks_.size(); ++j) {
                    if (is_punct(j, '<')) ++depth;
                    if (is_punct(j, '>') && text_[toks_[j].begin - 1] != '-' && --depth == 0) break;
                }
                ++j;
            }
            if (!is_ident(j, "where")) {
                // Scanned tokens are not scanned again.
                i = j - 1;
                continue;
            }
            std::size_t depth = 0;
            std::size_t k = j;
            for (; k < toks_.size(); ++k) {
                if (depth == 0 && (is_punct(k, ';') || is_punct(k, '{'))) break;
                if (is_punct(k, '(') || is_punct(k, '[')) ++depth;
                if ((is_punct(k, ')') || is_punct(k, ']')) && depth > 0) --depth;
            }
            if (is_punct(k, ';')) blank_bytes(toks_[j].begin, toks_[k - 1].end);
            i = k;
        }
    }

    // `auto trait Name {}` (auto traits, written in the standard library and by
    // crates on nightly): the grammar knows no `auto`. The trait item starts at
    // the blanked word.
    void blank_auto_of_auto_traits() {
        for (std::size_t i = 0; i + 1 < toks_.size(); ++i) {
            if (!is_ident(i, "auto") || !is_ident(i + 1, "trait")) continue;
            blank(i);
            if (starts_ != nullptr) starts_->emplace_back(toks_[i + 1].begin, toks_[i].begin);
        }
    }

    // Extern blocks. `unsafe` before `extern "ABI" {` and `safe` before items
    // inside such a block are blanked (the grammar predates both); the block
    // starts at its blanked `unsafe`. A foreign type `type Name;` inside any
    // extern block, which the grammar reads only with `= Type`, becomes
    // `use  Name;`, an item of the same extent.
    void mend_extern_blocks() {
        for (std::size_t i = 0; i < toks_.size(); ++i) {
            if (!is_ident(i, "extern")) continue;
            std::size_t open = i + 1;
            if (open < toks_.size() && toks_[open].kind == TokKind::Literal) ++open;
            if (!is_punct(open, '{')) continue;
            const bool is_unsafe = i > 0 && is_ident(i - 1, "unsafe");
            if (is_unsafe) {
                blank(i - 1);
                if (starts_ != nullptr) starts_->emplace_back(toks_[i].begin, toks_[i - 1].begin);
            }
            std::size_t depth = 0;
            std::size_t j = open;
            for (; j < toks_.size(); ++j) {
                if (is_punct(j, '{')) {
                    ++depth;
                } else if (is_punct(j, '}')) {
                    if (--depth == 0) break;
                } else if (depth == 1 && is_unsafe && is_ident(j, "safe") &&
                           (is_ident(j + 1, "fn") || is_ident(j + 1, "static"))) {
                    blank(j);
                } else if (depth == 1 && is_ident(j, "type") && is_ident(j + 1) && is_punct(j + 2, ';')) {
                    out_.replace(toks_[j].begin, 4, "use ");
                }
            }
            i = j;
        }
    }

    // A struct named like a primitive type in a struct expression
    // (`[u128 { hi: 0 }; N]`): the grammar takes the name for the type. The
    // name's last character becomes `_`. Only after `[ ( { , =`, where no impl
    // or function signature puts a primitive type before a body.
    void rename_primitive_named_struct_expressions() {
        static constexpr std::array<std::string_view, 17> kPrimitives = {"u8",  "u16", "u32",  "u64",  "u128", "usize",
                                                                         "i8",  "i16", "i32",  "i64",  "i128", "isize",
                                                                         "f32", "f64", "bool", "char", "str"};
        for (std::size_t i = 1; i + 1 < toks_.size(); ++i) {
            if (!is_ident(i) || !is_punct(i + 1, '{')) continue;
            if (!(is_punct(i - 1, '[') || is_punct(i - 1, '(') || is_punct(i - 1, '{') || is_punct(i - 1, ',') ||
                  is_punct(i - 1, '='))) {
                continue;
            }
            if (std::find(kPrimitives.begin(), kPrimitives.end(), word(i)) == kPrimitives.end()) continue;
            out_[toks_[i].end - 1] = '_';
        }
    }

    // `where (): Bound`: the grammar reads no unit type before a where
    // clause's colon; `u8`, of the same length, is a type it reads there.
    void replace_unit_type_in_where_clauses() {
        bool in_where = false;
        for (std::size_t i = 0; i < toks_.size(); ++i) {
            if (is_ident(i, "where")) {
                in_where = true;
            } else if (is_punct(i, '{') || is_punct(i, ';') || is_punct(i, '=')) {
                in_where = false;
            } else if (in_where && is_punct(i, '(') && is_punct(i + 1, ')') && adjacent(i) && is_lone_colon(i + 2) &&
                       i > 0 && (is_ident(i - 1, "where") || is_punct(i - 1, ','))) {
                out_[toks_[i].begin] = 'u';
                out_[toks_[i].begin + 1] = '8';
            }
        }
    }

    // `'\u{2_FFFF}'`: Rust allows underscores between the digits of a Unicode
    // escape, the grammar does not. Inside character and string literals (not
    // raw strings) they become `0`; the literal's value is never read.
    void drop_underscores_in_unicode_escapes() {
        for (const Tok& t : toks_) {
            if (t.kind != TokKind::Literal) continue;
            std::size_t b = t.begin;
            while (b < t.end && text_[b] != '\'' && text_[b] != '"' && text_[b] != '#') ++b;
            if (b >= t.end || text_[b] == '#' || (b > t.begin && text_[b - 1] == 'r')) continue;
            for (std::size_t p = b + 1; p + 1 < t.end; ++p) {
                if (text_[p] != '\\') continue;
                if (text_[p + 1] == 'u' && p + 2 < t.end && text_[p + 2] == '{') {
                    for (std::size_t q = p + 3; q < t.end && text_[q] != '}'; ++q) {
                        if (text_[q] == '_') out_[q] = '0';
                    }
                }
                ++p;
            }
        }
    }

    // `Vec::<u8>` written as a type (in generic arguments, a type alias, a
    // `let`, `const` or `static` type, a return type, a closure parameter's
    // type, a cast): the grammar reads `::<` only in expression paths. Blanking
    // the `::` leaves `Vec  <u8>`, the same type. Type places are told by a
    // light tracker: generic arguments, opened by `::<`, by `<` right after a
    // name where no expression runs (in item headers and field lists) or in a
    // type, and by `<` starting a qualified path; the type after `->`, after
    // `let pattern:`, `const NAME:` or `static NAME:`, after a closure
    // parameter's `:`, after `as` and after `type Name =`, with the brackets
    // inside them. Expressions run in function bodies and the blocks inside
    // them, after the `=` of a `const`, `static` or enum discriminant, and in
    // the length of an array type `[T; N]`: there `a<b` compares.
    void blank_turbofish_in_types() {
        struct Group {
            std::size_t angle = 0;        // open generic-argument brackets
            bool typed = false;           // the group lies inside a type
            bool expr = false;            // expressions and statements run in the group
            bool bracket = false;         // opened by `[`
            bool type_mode = false;       // a type runs from here to `=`, `;`, `{` or `where`
            std::size_t type_angle = 0;   // ... or to `,`, `|` or `>` at this generic-argument depth
            bool let_pending = false;     // after `let`, `const NAME`, `static NAME`: `:` starts a type
            bool alias_pending = false;   // after `type`: `=` starts a type
            bool header = false;          // an item header, from its keyword to its body or `;`
            bool fn_header = false;       // ... of a function, whose body is a block
            bool value = false;           // after a lone `=` outside expressions: an expression to `;` or `,`
            bool closure_params = false;  // between the bars of a closure's parameters
            bool cast = false;            // the path after `as`, a type
        };
        // An item keyword followed by the item's name (so not `fn(u8)`, a type).
        const auto opens_item = [this](std::size_t i) {
            std::string_view w = word(i);
            if (w == "impl") return true;
            return (w == "fn" || w == "struct" || w == "enum" || w == "union" || w == "trait" || w == "mod") &&
                   is_ident(i + 1);
        };
        // `const NAME` or `static NAME` (not `*const T`, `const fn`, `const {}`).
        const auto opens_typed_value = [this](std::size_t i) {
            std::string_view w = word(i);
            if (w != "const" && w != "static") return false;
            if (i > 0 && is_punct(i - 1, '*')) return false;
            return is_ident(i + 1) && !is_ident(i + 1, "fn") && !is_ident(i + 1, "unsafe") &&
                   !is_ident(i + 1, "async") && !is_ident(i + 1, "extern");
        };
        // A `|` where an expression starts opens a closure's parameters.
        const auto opens_closure = [this](std::size_t i) {
            if (i == 0) return true;
            if (is_ident(i - 1)) {
                std::string_view w = word(i - 1);
                return w == "move" || w == "async" || w == "return";
            }
            if (toks_[i - 1].kind != TokKind::Punct) return false;
            const char p = text_[toks_[i - 1].begin];
            if (p == '>') return toks_[i - 1].begin > 0 && text_[toks_[i - 1].begin - 1] == '=';
            return p == '(' || p == '[' || p == '{' || p == ',' || p == ';' || p == '=' || p == '&' || p == ':';
        };
        std::vector<Group> groups(1);
        for (std::size_t i = 0; i < toks_.size(); ++i) {
            Group& g = groups.back();
            const bool in_type = g.typed || g.type_mode || g.angle > 0;
            const bool in_expr = (g.expr || g.value) && !g.header;
            const Tok& t = toks_[i];
            const char c = t.kind == TokKind::Punct && t.end - t.begin == 1 ? text_[t.begin] : '\0';
            // A cast's type is a path, possibly behind `*const`, `*mut` or `&`.
            if (g.cast && t.kind != TokKind::Ident && c != ':' && c != '*' && c != '&' && c != '<') g.cast = false;
            if (t.kind == TokKind::Ident) {
                std::string_view w = word(i);
                if (w == "let") {
                    g.let_pending = true;
                } else if (g.angle == 0 && opens_typed_value(i)) {
                    g.let_pending = true;
                } else if (w == "type") {
                    g.alias_pending = true;
                } else if (w == "where") {
                    g.type_mode = false;
                } else if (w == "as") {
                    g.cast = true;
                } else if (!in_type && !g.header && opens_item(i)) {
                    g.header = true;
                    g.fn_header = w == "fn";
                } else if (in_type && is_path_sep(i + 1) && is_punct(i + 3, '<') && adjacent(i + 1) &&
                           adjacent(i + 2)) {
                    blank(i + 1);
                    blank(i + 2);
                }
                continue;
            }
            if (c == '\0') continue;
            const char before = t.begin > 0 ? text_[t.begin - 1] : '\0';
            switch (c) {
                case '(':
                case '[': {
                    Group inner;
                    inner.typed = in_type;
                    inner.expr = in_expr;
                    inner.bracket = c == '[';
                    groups.push_back(inner);
                    break;
                }
                case '{': {
                    Group inner;
                    inner.expr = g.header ? g.fn_header : in_expr;
                    g.type_mode = false;
                    g.angle = 0;
                    g.header = g.fn_header = false;
                    groups.push_back(inner);
                    break;
                }
                case ')':
                case ']':
                case '}':
                    if (groups.size() > 1) groups.pop_back();
                    break;
                case '<':
                    if (i > 0 && adjacent(i - 1) && is_punct(i - 1, ':')) {
                        ++g.angle;
                    } else if (i > 0 && adjacent(i - 1) && is_ident(i - 1) && (in_type || g.cast || !in_expr)) {
                        ++g.angle;
                        g.cast = false;
                    } else if (in_expr && !in_type &&
                               (i == 0 || is_punct(i - 1, '(') || is_punct(i - 1, '[') || is_punct(i - 1, '{') ||
                                is_punct(i - 1, ',') || is_punct(i - 1, ';') || is_punct(i - 1, '='))) {
                        // `<T as Trait>::f`, a qualified path where an expression starts.
                        ++g.angle;
                    }
                    break;
                case '>':
                    if (before == '-') {
                        g.type_mode = true;
                        g.type_angle = g.angle;
                    } else if (before != '=' && g.angle > 0) {
                        --g.angle;
                        if (g.angle < g.type_angle) g.type_mode = false;
                    }
                    break;
                case ';':
                    if (g.bracket) {
                        // `[T; N]`: the length is an expression.
                        g.typed = g.type_mode = false;
                        g.expr = true;
                        g.angle = 0;
                        break;
                    }
                    if (!g.typed) g.angle = 0;
                    g.type_mode = g.let_pending = g.alias_pending = false;
                    g.header = g.fn_header = g.value = g.closure_params = false;
                    break;
                case '=':
                    if (g.angle == 0) {
                        const bool doubled = i + 1 < toks_.size() && is_punct(i + 1, '=') && adjacent(i);
                        const bool arrow = i + 1 < toks_.size() && is_punct(i + 1, '>') && adjacent(i);
                        const bool compound = i > 0 && adjacent(i - 1) && toks_[i - 1].kind == TokKind::Punct &&
                                              std::strchr("=!<>+-*/%^&|.", text_[toks_[i - 1].begin]) != nullptr;
                        if (!g.alias_pending && !doubled && !arrow && !compound) g.value = true;
                        g.type_mode = g.alias_pending && !doubled;
                        if (g.type_mode) g.type_angle = 0;
                        g.let_pending = g.alias_pending = false;
                    }
                    break;
                case ':':
                    if (g.angle == 0 && is_lone_colon(i) && (g.let_pending || g.closure_params)) {
                        g.type_mode = true;
                        g.type_angle = 0;
                        g.let_pending = false;
                    }
                    break;
                case ',':
                    if (g.type_mode && g.angle == g.type_angle) g.type_mode = false;
                    if (g.angle == 0) g.value = false;
                    break;
                case '|':
                    if (g.type_mode && g.angle == g.type_angle) g.type_mode = false;
                    if (g.closure_params) {
                        g.closure_params = false;
                    } else if (in_expr && !in_type && opens_closure(i)) {
                        g.closure_params = true;
                    }
                    break;
                default:
                    break;
            }
        }
    }

    // Large tables of literals (`static T: [u16; 18840] = [0x0410, …];`,
    // nested arrays and tuples of literals included): their contents are
    // blanked, leaving an empty array of the same extent. They hold no item,
    // and a table written only of literals, commas and minus signs is always
    // valid, so no error is hidden; the syntax tree of a generated data file
    // stays small. Runs last: it overwrites what other rewrites did inside.
    void blank_literal_tables() {
        constexpr std::size_t kMinLiterals = 64;
        struct Open {
            std::size_t tok;
            char closer;
            bool pure;          // only literals, minus signs, commas and pure groups so far
            bool expect_value;  // after the opening bracket or a comma
            std::size_t literals;
        };
        std::vector<Open> stack;
        std::vector<std::pair<std::size_t, std::size_t>> tables;  // (open, close) tokens
        for (std::size_t j = 0; j < toks_.size(); ++j) {
            const Tok& t = toks_[j];
            const char c = t.kind == TokKind::Punct && t.end - t.begin == 1 ? text_[t.begin] : '\0';
            if (c == '(' || c == '[' || c == '{') {
                if (!stack.empty() && !stack.back().expect_value) stack.back().pure = false;
                if (!stack.empty() && c == '{') stack.back().pure = false;
                stack.push_back({j, c == '(' ? ')' : c == '[' ? ']' : '}', c != '{', true, 0});
            } else if (c == ')' || c == ']' || c == '}') {
                if (stack.empty() || stack.back().closer != c) {
                    stack.clear();
                    continue;
                }
                Open g = stack.back();
                stack.pop_back();
                if (g.pure && c == ']' && g.literals >= kMinLiterals) {
                    while (!tables.empty() && tables.back().first > g.tok) tables.pop_back();
                    tables.emplace_back(g.tok, j);
                }
                if (!stack.empty()) {
                    Open& parent = stack.back();
                    parent.pure = parent.pure && g.pure;
                    parent.literals += g.literals;
                    parent.expect_value = false;
                }
            } else if (!stack.empty() && stack.back().pure) {
                Open& top = stack.back();
                if (t.kind == TokKind::Literal && top.expect_value) {
                    ++top.literals;
                    top.expect_value = false;
                } else if (c == ',' && !top.expect_value) {
                    top.expect_value = true;
                } else if (!(c == '-' && top.expect_value && j + 1 < toks_.size() &&
                             toks_[j + 1].kind == TokKind::Literal)) {
                    top.pure = false;
                }
            }
        }
        for (const auto& [open, close] : tables) blank_bytes(toks_[open].end, toks_[close].begin);
    }

    // A text opening with `#!`. A shebang line is blanked, its line break kept,
    // so lines do not move. The grammar takes any first line `#!` for a shebang
    // unless `[` follows on that line after blanks; an inner attribute whose
    // `[` comes after a line break or a comment is therefore blanked whole,
    // from `#` to its balanced `]` (recovery reads nothing of inner
    // attributes). Runs last, over whatever other rewrites did inside.
    void blank_first_line_of_hash_bang() {
        if (std::size_t shebang = shebang_length(text_)) {
            blank_bytes(0, shebang);
            return;
        }
        if (text_.substr(0, 2) != "#!") return;
        std::size_t p = 2;
        while (p < text_.size() &&
               (text_[p] == ' ' || text_[p] == '\t' || text_[p] == '\r' || text_[p] == '\f' || text_[p] == '\v')) {
            ++p;
        }
        if (p < text_.size() && text_[p] == '[') return;
        if (!is_punct(0, '#') || !is_punct(1, '!') || !is_punct(2, '[')) return;
        std::vector<char> open;
        for (std::size_t j = 2; j < toks_.size(); ++j) {
            if (toks_[j].kind != TokKind::Punct || toks_[j].end - toks_[j].begin != 1) continue;
            const char c = text_[toks_[j].begin];
            if (c == '(' || c == '[' || c == '{') {
                open.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
            } else if (c == ')' || c == ']' || c == '}') {
                // An unbalanced attribute stays for the grammar to refuse.
                if (open.empty() || open.back() != c) return;
                open.pop_back();
                if (open.empty()) {
                    blank_bytes(0, toks_[j].end);
                    return;
                }
            }
        }
    }

    std::string_view text_;
    std::string out_;
    std::vector<std::pair<std::size_t, std::size_t>>* starts_;
    std::vector<Tok> toks_;
};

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

std::string pre_read_rust_source(std::string_view text) { return PreReader(text, nullptr).run(); }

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
    // (offset where the grammar's item starts, offset of the blanked word
    // before it), sorted.
    std::vector<std::pair<std::size_t, std::size_t>> blanked_starts_;
    // Line start offset -> (offset last counted on that line, characters from
    // the line start to it).
    mutable std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::uint64_t>> columns_;
};

}  // namespace

Result<RustSourceFile> parse_rust_source(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    if (text.size() > UINT32_MAX / 2) return Error("Rust source too large to parse");
    std::vector<std::pair<std::size_t, std::size_t>> blanked_starts;
    std::string source = PreReader(text, &blanked_starts).run();
    const Grammar& g = grammar();
    std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    if (!ts_parser_set_language(parser.get(), g.language)) return Error("Rust grammar version not supported");
    std::unique_ptr<TSTree, TreeDeleter> tree(
        ts_parser_parse_string(parser.get(), nullptr, source.data(), static_cast<std::uint32_t>(source.size())));
    if (!tree) return Error("Rust source could not be parsed");
    TSNode root = ts_tree_root_node(tree.get());
    // Names and columns are read from the text as written; the rewritten text
    // has the same bytes at the same offsets wherever they matter.
    Reader reader(text, std::move(blanked_starts));
    if (ts_node_has_error(root)) {
        if (auto error = reader.fatal_error(root)) return reader.syntax_error(*error);
        // Errors only inside macro tokens: the tokens must still nest.
        if (auto byte = unbalanced_delimiter(source)) return reader.syntax_error_at(*byte);
    }
    return reader.read(root);
}

}  // namespace vf::recovery
