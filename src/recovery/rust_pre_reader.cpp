#include "recovery/rust_pre_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "support/utf8.hpp"

namespace vf::recovery {
namespace {

bool is_ident_start(unsigned char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}
bool is_ident_char(unsigned char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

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

// pos is just past the opening quote; returns the position past the closing
// one, or npos when the text ends first.
std::size_t skip_quoted(std::string_view t, std::size_t pos, char quote) {
    while (pos < t.size()) {
        if (t[pos] == '\\') {
            pos += 2;
        } else if (t[pos] == quote) {
            return pos + 1;
        } else {
            ++pos;
        }
    }
    return std::string_view::npos;
}

std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// A quote at `pos`: a char literal (returns past it, or npos when it runs to
// the end of the text; sets literal) or a lifetime or label (returns past its
// name).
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
    while (next < t.size() && is_ident_char(static_cast<unsigned char>(t[next])) && white_space_length(t, next) == 0) {
        ++next;
    }
    return next;
}

// The end of the comment starting at `pos` (a line comment ends before its
// line break; block comments nest), or `pos` when none starts there. A block
// comment that the text ends inside sets `unterminated`.
std::size_t comment_end(std::string_view t, std::size_t pos, bool* unterminated = nullptr) {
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
    if (unterminated != nullptr) *unterminated = depth > 0;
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

}  // namespace

// A shebang line gives no tokens, so nothing on it (a quote, a comment opener)
// reaches the rest.
RustTokens lex_rust(std::string_view t) {
    RustTokens out;
    std::vector<RustToken>& toks = out.tokens;
    const auto fail = [&out](std::size_t at, std::string_view what) { out.fault = RustLexFault{at, what}; };
    // The kind of string a prefix opens, for the fault of an unterminated one.
    const auto string_kind = [](std::string_view prefix) -> std::string_view {
        if (prefix == "b") return "unterminated byte string";
        if (prefix == "c") return "unterminated C string";
        if (prefix == "br") return "unterminated raw byte string";
        if (prefix == "cr") return "unterminated raw C string";
        return prefix == "r" ? "unterminated raw string" : "unterminated string";
    };
    std::size_t pos = shebang_length(t);
    while (pos < t.size() && !out.fault) {
        auto c = static_cast<unsigned char>(t[pos]);
        bool open_comment = false;
        if (std::size_t w = white_space_length(t, pos)) {
            if (c >= 0x80) out.wide_spaces.emplace_back(static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(w));
            pos += w;
        } else if (std::size_t past_comment = comment_end(t, pos, &open_comment); past_comment != pos) {
            if (open_comment) fail(pos, "unterminated block comment");
            pos = past_comment;
        } else if (c == '"') {
            std::size_t end = skip_quoted(t, pos + 1, '"');
            if (end == std::string_view::npos) {
                fail(pos, string_kind(""));
                break;
            }
            toks.push_back({RustTokenKind::Literal, pos, end});
            pos = end;
        } else if (c == '\'') {
            bool literal = false;
            std::size_t end = skip_quote(t, pos, literal);
            if (end == std::string_view::npos) {
                fail(pos, "unterminated character literal");
                break;
            }
            toks.push_back({literal ? RustTokenKind::Literal : RustTokenKind::Punct, pos, end});
            pos = end;
        } else if (c >= '0' && c <= '9') {
            std::size_t end = pos;
            while (end < t.size()) {
                auto d = static_cast<unsigned char>(t[end]);
                if (is_ident_char(d) && white_space_length(t, end) == 0) {
                    ++end;
                } else if (d == '.' && end + 1 < t.size() && t[end + 1] >= '0' && t[end + 1] <= '9') {
                    ++end;
                } else {
                    break;
                }
            }
            toks.push_back({RustTokenKind::Literal, pos, end});
            pos = end;
        } else if (is_ident_start(c)) {
            std::size_t end = pos;
            while (end < t.size() && is_ident_char(static_cast<unsigned char>(t[end])) &&
                   white_space_length(t, end) == 0) {
                ++end;
            }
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
                    if (close == std::string_view::npos) {
                        fail(pos, string_kind(word));
                        break;
                    }
                    end = close + closing.size();
                    toks.push_back({RustTokenKind::Literal, pos, end});
                    pos = end;
                    continue;
                }
                if (word == "r" && hashes == 1) {
                    // Raw identifier.
                    while (q < t.size() && is_ident_char(static_cast<unsigned char>(t[q])) &&
                           white_space_length(t, q) == 0) {
                        ++q;
                    }
                    toks.push_back({RustTokenKind::Ident, pos, q});
                    pos = q;
                    continue;
                }
            } else if ((word == "b" || word == "c") && next == '"') {
                end = skip_quoted(t, end + 1, '"');
                if (end == std::string_view::npos) {
                    fail(pos, string_kind(word));
                    break;
                }
                toks.push_back({RustTokenKind::Literal, pos, end});
                pos = end;
                continue;
            } else if (word == "b" && next == '\'') {
                bool literal = false;
                end = skip_quote(t, end, literal);
                if (end == std::string_view::npos) {
                    fail(pos, "unterminated character literal");
                    break;
                }
                toks.push_back({RustTokenKind::Literal, pos, end});
                pos = end;
                continue;
            }
            toks.push_back({RustTokenKind::Ident, pos, end});
            pos = end;
        } else {
            toks.push_back({RustTokenKind::Punct, pos, pos + 1});
            ++pos;
        }
    }
    return out;
}

namespace {

// Rewrites the text so that the grammar reads forms of stable Rust that it does
// not know. Every rewrite replaces bytes in place (no byte moves, so lines and
// offsets stay), touches only tokens outside literals and comments except
// where it says so, and never changes an identifier that names a recovered
// item. It records, for each item whose first word is blanked, the offset
// where the grammar's item now starts and the offset of that word.
class PreReader {
public:
    explicit PreReader(std::string_view text) : text_(text), out_(text) {
        RustTokens lexed = lex_rust(text);
        toks_ = std::move(lexed.tokens);
        wide_spaces_ = std::move(lexed.wide_spaces);
        fault_ = lexed.fault;
    }

    PreReadRust run() && {
        PreReadRust read;
        read.fault = fault_;
        // A text that does not lex is refused whole; nothing is rewritten.
        if (fault_) {
            read.text = std::move(out_);
            return read;
        }
        blank_wide_spaces();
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
        blank_literal_tables();
        blank_leading_inner_attributes();
        std::sort(starts_.begin(), starts_.end());
        read.text = std::move(out_);
        read.blanked_starts = std::move(starts_);
        read.turbofish = turbofish();
        return read;
    }

private:
    std::string_view word(std::size_t i) const { return text_.substr(toks_[i].begin, toks_[i].end - toks_[i].begin); }
    bool is_ident(std::size_t i) const { return i < toks_.size() && toks_[i].kind == RustTokenKind::Ident; }
    bool is_ident(std::size_t i, std::string_view w) const { return is_ident(i) && word(i) == w; }
    bool is_punct(std::size_t i, char p) const {
        return i < toks_.size() && toks_[i].kind == RustTokenKind::Punct && toks_[i].end - toks_[i].begin == 1 &&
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

    // Rust's white space beyond ASCII between tokens (U+0085, U+200E, U+200F,
    // U+2028, U+2029), which the grammar takes for part of a word or for an
    // unknown character: each of its bytes becomes a space.
    void blank_wide_spaces() {
        for (const auto& [at, length] : wide_spaces_) blank_bytes(at, at + length);
    }

    // Every `::` that a `<` follows, in source order, each with the turbofish
    // that holds it. One pass matches the brackets opened after a turbofish's
    // `<`: `<` and `>` (not the `>` of `->`) pair inside angle brackets,
    // parentheses and square brackets, where types are written; inside braces
    // (a constant expression) they are operators and no outer turbofish holds
    // what is written there. A `;` outside braces or a closing bracket that
    // matches nothing ends every open turbofish.
    std::vector<RustTurbofish> turbofish() const {
        struct Open {
            char closer;
            std::uint32_t holder;     // the turbofish holding what is written inside
            std::uint32_t turbofish;  // the turbofish this `<` opens, if it does
        };
        std::vector<RustTurbofish> found;
        std::vector<Open> open;
        for (std::size_t i = 0; i < toks_.size(); ++i) {
            if (is_path_sep(i) && is_punct(i + 2, '<')) {
                const std::uint32_t holder = open.empty() ? RustTurbofish::kNone : open.back().holder;
                found.push_back({toks_[i].begin, toks_[i + 2].begin, holder});
                const auto index = static_cast<std::uint32_t>(found.size() - 1);
                open.push_back({'>', index, index});
                i += 2;
                continue;
            }
            if (open.empty() || toks_[i].kind != RustTokenKind::Punct) continue;
            const char c = text_[toks_[i].begin];
            const bool in_braces = open.back().closer == '}';
            if (c == '<' && !in_braces) {
                open.push_back({'>', open.back().holder, RustTurbofish::kNone});
            } else if (c == '>' && !in_braces) {
                const bool arrow = i > 0 && is_punct(i - 1, '-') && adjacent(i - 1);
                if (!arrow && open.back().closer == '>') {
                    if (open.back().turbofish != RustTurbofish::kNone) {
                        found[open.back().turbofish].close = toks_[i].begin;
                    }
                    open.pop_back();
                }
            } else if (c == '(' || c == '[') {
                open.push_back({c == '(' ? ')' : ']', open.back().holder, RustTurbofish::kNone});
            } else if (c == '{') {
                open.push_back({'}', RustTurbofish::kNone, RustTurbofish::kNone});
            } else if (c == ')' || c == ']' || c == '}') {
                while (!open.empty() && open.back().closer != c) open.pop_back();
                if (!open.empty()) open.pop_back();
            } else if (c == ';' && !in_braces && open.back().closer != ']') {
                open.clear();
            }
        }
        return found;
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
            starts_.emplace_back(toks_[i + 1].begin, toks_[i].begin);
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
            if (open < toks_.size() && toks_[open].kind == RustTokenKind::Literal) ++open;
            if (!is_punct(open, '{')) continue;
            const bool is_unsafe = i > 0 && is_ident(i - 1, "unsafe");
            if (is_unsafe) {
                blank(i - 1);
                starts_.emplace_back(toks_[i].begin, toks_[i - 1].begin);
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
        for (const RustToken& t : toks_) {
            if (t.kind != RustTokenKind::Literal) continue;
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
            const RustToken& t = toks_[j];
            const char c = t.kind == RustTokenKind::Punct && t.end - t.begin == 1 ? text_[t.begin] : '\0';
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
                if (t.kind == RustTokenKind::Literal && top.expect_value) {
                    ++top.literals;
                    top.expect_value = false;
                } else if (c == ',' && !top.expect_value) {
                    top.expect_value = true;
                } else if (!(c == '-' && top.expect_value && j + 1 < toks_.size() &&
                             toks_[j + 1].kind == RustTokenKind::Literal)) {
                    top.pure = false;
                }
            }
        }
        for (const auto& [open, close] : tables) blank_bytes(toks_[open].end, toks_[close].begin);
    }

    // The inner attributes that open the text, and a shebang line. A shebang
    // line is blanked, its line break kept, so lines do not move. Until its
    // first token the grammar takes `#!` followed by anything but `[` for a
    // shebang running to the line's end, even after comments and blank lines:
    // an inner attribute there whose `[` does not follow `#!` at once is read
    // as a shebang with the rest of its line (the items after it on that line
    // are lost, a comment or body opened there breaks the parse), and breaks
    // the parse when it does not end on its line. Such an attribute is
    // blanked whole, from `#` to its balanced `]` (recovery reads nothing of
    // inner attributes), unless only blanks separate `#!` and `[` and only
    // blanks follow the attribute to its line's end, and so is the next while
    // one follows. Runs last, over whatever other rewrites did inside.
    void blank_leading_inner_attributes() {
        if (std::size_t shebang = shebang_length(text_)) {
            blank_bytes(0, shebang);
            return;
        }
        std::size_t i = 0;
        while (is_punct(i, '#') && adjacent(i) && is_punct(i + 1, '!') && is_punct(i + 2, '[') && !adjacent(i + 1)) {
            // An unbalanced attribute stays for the grammar to refuse.
            const std::size_t close = closing_of_group(i + 2);
            if (close == toks_.size()) return;
            const std::string_view gap(out_.data() + toks_[i + 1].end, toks_[i + 2].begin - toks_[i + 1].end);
            const std::string_view attribute(out_.data() + toks_[i].begin, toks_[close].end - toks_[i].begin);
            const std::size_t line_end = std::min(out_.find('\n', toks_[close].end), out_.size());
            const std::string_view rest(out_.data() + toks_[close].end, line_end - toks_[close].end);
            if (gap.find_first_not_of(" \t\r\f\v") == std::string_view::npos &&
                attribute.find('\n') == std::string_view::npos &&
                rest.find_first_not_of(" \t\r\f\v") == std::string_view::npos) {
                return;
            }
            blank_bytes(toks_[i].begin, toks_[close].end);
            i = close + 1;
        }
    }

    // The token closing the bracket at `open`, any kind of bracket nesting
    // inside; the token count when the brackets do not balance.
    std::size_t closing_of_group(std::size_t open) const {
        std::vector<char> expected;
        for (std::size_t j = open; j < toks_.size(); ++j) {
            if (toks_[j].kind != RustTokenKind::Punct || toks_[j].end - toks_[j].begin != 1) continue;
            const char c = text_[toks_[j].begin];
            if (c == '(' || c == '[' || c == '{') {
                expected.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
            } else if (c == ')' || c == ']' || c == '}') {
                if (expected.empty() || expected.back() != c) return toks_.size();
                expected.pop_back();
                if (expected.empty()) return j;
            }
        }
        return toks_.size();
    }

    std::string_view text_;
    std::string out_;
    std::vector<std::pair<std::size_t, std::size_t>> starts_;
    std::vector<RustToken> toks_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> wide_spaces_;
    std::optional<RustLexFault> fault_;
};

}  // namespace

PreReadRust pre_read_rust(std::string_view text) { return PreReader(text).run(); }

std::optional<std::size_t> unbalanced_delimiter(std::string_view text) {
    const std::vector<RustToken> toks = lex_rust(text).tokens;
    std::vector<std::size_t> open;
    for (const RustToken& t : toks) {
        if (t.kind != RustTokenKind::Punct || t.end - t.begin != 1) continue;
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

}  // namespace vf::recovery
