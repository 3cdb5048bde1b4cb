#include "recovery/rust_turbofish_repair.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <optional>

namespace vf::recovery {
namespace {

// A turbofish to blank: its `::` (`Vec  <u8>` is the same type as
// `Vec::<u8>`), or in a pattern the whole of `::<…>` (`S::<u8> { a }`: the
// grammar reads generic arguments in no struct pattern).
struct Blank {
    std::size_t index;
    bool whole;
};

// The nodes where a pattern is read: a turbofish next to an error among them
// is a struct pattern's when a `{` follows its generic arguments.
bool is_pattern_context(const RustGrammar& g, TSNode node) {
    if (ts_node_is_null(node)) return false;
    const TSSymbol s = ts_node_symbol(node);
    return s == g.generic_pattern || s == g.struct_pattern || s == g.match_block || s == g.match_pattern ||
           s == g.let_condition;
}

// An error that a match arm holds before its value: the grammar read the
// start of the arm's pattern (`S` of `S::<u8> { a: b }`) and gave up on the
// rest.
bool in_arm_pattern(const RustGrammar& g, TSNode error, TSNode parent) {
    if (ts_node_is_null(parent) || ts_node_symbol(parent) != g.match_arm) return false;
    const TSNode value = ts_node_child_by_field_id(parent, g.f_value);
    return ts_node_is_null(value) || ts_node_start_byte(error) < ts_node_start_byte(value);
}

class TurbofishRepair {
public:
    TurbofishRepair(const RustGrammar& g, std::string& source, const std::vector<RustTurbofish>& turbofish)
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
            if (!blanked_[index] && !put_back_[index]) {
                found.push_back({index, (pattern || starts_pattern(index)) && brace_follows(index)});
            }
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
            const bool pattern = is_pattern_context(g_, parent) || in_arm_pattern(g_, error, parent);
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
                // A struct pattern's turbofish whose `::` alone went, while
                // the tree could not yet tell a pattern there (`S  <u8> { a }`
                // read as a type): its generic arguments go too.
                if (pattern && ts_node_symbol(child) == g_.generic_type) {
                    if (auto index = blanked_at_angle(child); index && brace_follows(*index)) {
                        found.push_back({*index, true});
                    }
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
            found[i].blank.whole = (is_pattern_context(g_, sep.parent) || starts_pattern(found[i].blank.index)) &&
                                   brace_follows(found[i].blank.index);
            kept.push_back(found[i]);
        }
        return kept;
    }

    // Blanks the turbofish in the text; returns the span of bytes changed.
    RustByteSpan blank(const std::vector<Blank>& blanks) {
        RustByteSpan span{UINT32_MAX, 0};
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
    RustByteSpan apply(const std::vector<Trial>& trials) {
        std::vector<Blank> blanks;
        RustByteSpan span{UINT32_MAX, 0};
        for (const Trial& t : trials) {
            if (!t.put_back) {
                blanks.push_back(t.blank);
                continue;
            }
            const RustByteSpan changed = copy_back(t.blank, written_);
            blanked_[t.blank.index] = false;
            put_back_[t.blank.index] = true;
            span = {std::min(span.first, changed.first), std::max(span.second, changed.second)};
        }
        const RustByteSpan blanked = blank(blanks);
        return {std::min(span.first, blanked.first), std::max(span.second, blanked.second)};
    }

    // Undoes a trial as the text was in `before`, never to be tried again;
    // returns the span of bytes changed.
    RustByteSpan restore(const Trial& t, std::string_view before) {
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
    RustByteSpan copy_back(const Blank& b, std::string_view from) {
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

    // The path of the turbofish (`S::<u8>`, `a::S::<u8>`) follows `let` or
    // the `for` of a loop (after white space): it starts a pattern, whatever
    // the tree made of it. The `for` of an impl header follows a trait.
    bool starts_pattern(std::size_t index) const {
        const auto word = [this](std::size_t i) {
            return std::isalnum(static_cast<unsigned char>(source_[i - 1])) != 0 || source_[i - 1] == '_';
        };
        const auto among = [this](std::size_t i, const char* set) {
            return source_[i - 1] != '\0' && std::strchr(set, source_[i - 1]) != nullptr;
        };
        constexpr const char* kSpace = " \t\n\r\f\v";
        std::size_t at = turbofish_[index].colons;
        for (;;) {
            while (at > 0 && word(at)) --at;
            if (at < 2 || source_[at - 1] != ':' || source_[at - 2] != ':') break;
            at -= 2;
        }
        const std::size_t end = at;
        while (at > 0 && among(at, kSpace)) --at;
        if (at == end) return false;
        const std::size_t keyword_end = at;
        while (at > 0 && word(at)) --at;
        const std::string_view keyword = std::string_view(source_).substr(at, keyword_end - at);
        if (keyword == "let") return true;
        if (keyword != "for") return false;
        while (at > 0 && among(at, kSpace)) --at;
        return at == 0 || among(at, "{};(,=:") || (at >= 2 && source_[at - 1] == '>' && source_[at - 2] == '=');
    }

    // The turbofish blanked up to its `<` (its `::` alone) whose `<` opens
    // the generic arguments of `type`, a generic type.
    std::optional<std::size_t> blanked_at_angle(TSNode type) const {
        const TSNode arguments = ts_node_child_by_field_id(type, g_.f_type_arguments);
        if (ts_node_is_null(arguments)) return std::nullopt;
        const std::uint32_t angle = ts_node_start_byte(arguments);
        const auto at = std::lower_bound(turbofish_.begin(), turbofish_.end(), angle, by_colons);
        if (at == turbofish_.begin() || std::prev(at)->angle != angle) return std::nullopt;
        const auto index = static_cast<std::size_t>(std::prev(at) - turbofish_.begin());
        if (!blanked_[index] || blanked_whole_[index]) return std::nullopt;
        return index;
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

    const RustGrammar& g_;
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

// The repair of turbofish written in types takes at most this many rounds
// of blanking and parsing again. Each round blanks every turbofish its errors
// lead to at once, so a round is needed only where blanking one uncovers
// another (generic arguments nested in each other) and to try the turbofish
// before errors that none leads to: the Debian registry's 8,799 files need
// one at most, the deepest forms of the tests three. A text needing more
// keeps the errors left, and is refused with the first.
constexpr int kMaxRepairRounds = 8;

}  // namespace

RustTree repair_turbofish(const RustGrammar& g, std::string& source, const std::vector<RustTurbofish>& turbofish,
                          RustTree tree, const RustReparser& reparse) {
    TurbofishRepair repair(g, source, turbofish);
    // The text and the tree as each round found them: a round whose parses
    // the repair cannot afford, or whose trials move no error on, is undone,
    // and the repair ends.
    std::string round_text;
    RustTree round_tree;
    const auto undo_round = [&] {
        source = round_text;
        return std::move(round_tree);
    };
    for (int round = 0; ts_node_has_error(ts_tree_root_node(tree.get())); ++round) {
        if (round == kMaxRepairRounds) break;
        const TSNode root = ts_tree_root_node(tree.get());
        round_text = source;
        round_tree.reset(ts_tree_copy(tree.get()));
        const std::vector<Blank> stray = repair.stray(root);
        if (!stray.empty()) {
            const RustReparse parsed = reparse(tree, repair.blank(stray));
            if (parsed == RustReparse::OverBudget) return nullptr;
            if (parsed == RustReparse::RepairSpent) return undo_round();
            continue;
        }
        // Turbofish before errors that none leads to are tried, and each is
        // kept blanked only where its error moved on.
        const std::vector<std::uint32_t> errors = fatal_error_starts(g, root);
        const std::vector<TurbofishRepair::Trial> trials = repair.trials(root, errors);
        if (trials.empty()) break;
        const RustReparse tried = reparse(tree, repair.apply(trials));
        if (tried == RustReparse::OverBudget) return nullptr;
        if (tried == RustReparse::RepairSpent) return undo_round();
        const std::vector<std::uint32_t> after = fatal_error_starts(g, ts_tree_root_node(tree.get()));
        RustByteSpan restored{UINT32_MAX, 0};
        auto next = after.begin();
        std::size_t kept = 0;
        for (const auto& t : trials) {
            next = std::lower_bound(next, after.end(), t.after ? *t.after + 1 : 0);
            if (next == after.end() || *next > t.error) {
                ++kept;
                continue;
            }
            const RustByteSpan changed = repair.restore(t, round_text);
            restored = {std::min(restored.first, changed.first), std::max(restored.second, changed.second)};
        }
        if (restored.first == UINT32_MAX) continue;
        // Nothing moved on: the tree before the trials stands.
        if (kept == 0) return undo_round();
        const RustReparse parsed = reparse(tree, restored);
        if (parsed == RustReparse::OverBudget) return nullptr;
        if (parsed == RustReparse::RepairSpent) return undo_round();
    }
    return tree;
}

}  // namespace vf::recovery
