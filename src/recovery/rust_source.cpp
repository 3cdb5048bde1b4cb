#include "recovery/rust_source.hpp"

#include <tree_sitter/api.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "recovery/rust_grammar.hpp"
#include "recovery/rust_pre_reader.hpp"
#include "recovery/rust_turbofish_repair.hpp"
#include "support/heap.hpp"
#include "support/utf8.hpp"

namespace vf::recovery {
namespace {

// ---------------------------------------------------------------------------
// Reading the syntax tree.

struct ParserDeleter {
    void operator()(TSParser* p) const { ts_parser_delete(p); }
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

const RustGrammar& grammar() {
    static const RustGrammar g = [] {
        ts_set_allocator(parser_malloc, parser_calloc, parser_realloc, std::free);
        return RustGrammar();
    }();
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
    const RustGrammar& g_;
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

// The turbofish repair's parses together may do this many times the work of
// the first parse (its steps and the bytes it allocated, each counted as at
// least the floor below). Where the repair mends a text, its parses together
// did at most 4.3 times the first one's steps and 5.3 times its bytes on the
// Debian registry's files with a turbofish in every type path (most did less
// than the first parse: a parse after a change reuses what the change leaves
// of the tree). A text that keeps the repair going without reading is
// refused, with the errors of the last round the repair could afford, once
// its rounds have done that much.
constexpr std::uint64_t kRepairParses = 6;
constexpr std::uint64_t kMinRepairSteps = 64;
constexpr std::uint64_t kMinRepairAllocation = std::uint64_t{1} << 20;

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

// The text the grammar read and its tree; no tree when the text does not lex
// or a parse ran out of budget.
struct GrammarReading {
    PreReadRust pre;
    RustTree tree;
    RustParseWork work;
    // The tree of the first parse, kept when the repair changed the text.
    RustTree first;
};

// Pre-reads the text and parses it; where the tree's errors lead to turbofish
// that the grammar does not read (`Vec::<u8>` in a type), those are blanked
// and the text parsed again. Each parse has at most the whole budget for the
// text's size, and the repair's parses together at most a few times the work
// of the first, so the work stays linear in the size. A turbofish that the
// grammar reads is never touched.
GrammarReading read_with_grammar(std::string_view text) {
    GrammarReading reading{pre_read_rust(text), nullptr, RustParseWork{}, nullptr};
    if (reading.pre.fault) return reading;
    const RustGrammar& g = grammar();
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
    // What the repair's parses may still do together: unbounded until the
    // first parse is done.
    std::uint64_t repair_steps = UINT64_MAX;
    std::uint64_t repair_allocation = UINT64_MAX;
    // Parses the text into `tree`, again after the bytes in `span` changed
    // in place (none for the first parse), reusing what the edit leaves of
    // the tree; the tree is null when the parse ran past its budget or past
    // what the repair may still do.
    const auto parse = [&](RustTree& tree, std::optional<RustByteSpan> span) {
        if (span) {
            const TSPoint start = point(span->first);
            const TSPoint end = point(span->second);
            const TSInputEdit edit{span->first, span->second, span->second, start, end, end};
            ts_tree_edit(tree.get(), &edit);
        }
        RustParseWork one = work;
        one.steps = 0;
        one.step_budget = std::min(work.step_budget, repair_steps);
        one.allocation_budget = std::min(work.allocation_budget, repair_allocation);
        t_parser_allocated = 0;
        const TSParseOptions options{&one, over_budget};
        tree.reset(ts_parser_parse_with_options(parser.get(), tree.get(), input, options));
        one.allocated = t_parser_allocated;
        work.steps = std::max(work.steps, one.steps);
        work.allocated = std::max(work.allocated, one.allocated);
        if (tree) {
            repair_steps -= std::min(repair_steps, one.steps);
            repair_allocation -= std::min(repair_allocation, one.allocated);
            return RustReparse::Parsed;
        }
        return one.steps > work.step_budget || one.allocated > work.allocation_budget ? RustReparse::OverBudget
                                                                                      : RustReparse::RepairSpent;
    };
    RustTree tree;
    parse(tree, std::nullopt);
    if (tree && ts_node_has_error(ts_tree_root_node(tree.get()))) {
        reading.first.reset(ts_tree_copy(tree.get()));
        repair_steps = kRepairParses * std::max(work.steps, kMinRepairSteps);
        repair_allocation = kRepairParses * std::max(work.allocated, kMinRepairAllocation);
        tree = repair_turbofish(g, source, reading.pre.turbofish, std::move(tree),
                                [&parse](RustTree& t, RustByteSpan changed) { return parse(t, changed); });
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
