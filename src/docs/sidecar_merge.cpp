/*
 * Merges sidecar entries into a copy of a parsed Document. merge_basic_ast_and_sidecar_yaml parses
 * the YAML, reads the entries and passes them to merge_sidecar_entries. That function runs every
 * reclassify entry and then every injection, each in list order, through one Merger. Merger finds
 * the target section by number, then either builds a node for the entry's type and places it by
 * the target's selectors, or wraps a range of existing children in an admonition. Its strict flag
 * decides whether soft problems fail the merge or only go to the warning sink while the entry is
 * skipped or appended. Because reclassify runs first, injection positions count the children that
 * remain after the wraps.
 */
#include "docs/sidecar_merge.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "docs/table_text.hpp"
#include "extraction/yaml_json.hpp"
#include "support/utf8.hpp"
#include "support/yaml.hpp"

namespace vf::docs {

namespace {

using namespace narrative;

// The deepest nesting of admonitions that wraps may build.
constexpr std::size_t kMaxAdmonitionNesting = 32;

// Matched case-sensitively, whereas default_admonition_level folds ASCII case.
constexpr std::string_view kAdmonitionTypes[] = {"admonition", "note", "tip", "warning", "important", "example"};

bool is_admonition_type(std::string_view type) {
    return std::find(std::begin(kAdmonitionTypes), std::end(kAdmonitionTypes), type) != std::end(kAdmonitionTypes);
}

// "tip", "important", "warning" and "example" map to their upper-case level, e.g. "warning" gives
// "WARNING". "admonition", "note" and any other text give "NOTE".
std::string default_admonition_level(std::string_view type) {
    const std::string lower = utf8::ascii_lower(type);
    if (lower == "tip") return "TIP";
    if (lower == "important") return "IMPORTANT";
    if (lower == "warning") return "WARNING";
    if (lower == "example") return "EXAMPLE";
    return "NOTE";
}

// Lets "3.2.", "3.2.." and "3.2" all compare equal.
std::string_view without_trailing_dots(std::string_view number) {
    while (number.ends_with('.')) number.remove_suffix(1);
    return number;
}

// The first section, in document order, whose number matches: depth first, a
// section before its own children; only sections are descended into.
SectionNode* find_section_mut(std::vector<Node>& nodes, std::string_view number) {
    const std::string_view wanted = without_trailing_dots(number);
    // Each stack frame is a child list plus the next index to visit there, so the walk is
    // pre-order without recursion.
    std::vector<std::pair<std::vector<Node>*, std::size_t>> stack{{&nodes, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        // The frame's index advances before any child frame is pushed, so the parent resumes at
        // the next sibling.
        Node& node = (*list)[next++];
        if (auto* section = node.get_if<SectionNode>()) {
            if (without_trailing_dots(section->number) == wanted) return section;
            stack.emplace_back(&section->children, 0);
        }
    }
    return nullptr;
}

// The first complete range pair of a target, in its fixed order.
std::optional<std::pair<std::uint64_t, std::uint64_t>> range_pair(const TargetSpec& t) {
    // References bind to the target's own optionals. A half pair is skipped, so start_block=1 with
    // from_node=2 and to_node=4 yields (2, 4).
    const std::pair<const std::optional<std::uint64_t>&, const std::optional<std::uint64_t>&> pairs[] = {
        {t.start_block, t.end_block},
        {t.from_block, t.to_block},
        {t.start_node, t.end_node},
        {t.from_node, t.to_node},
    };
    for (const auto& [first, last] : pairs) {
        if (first && last) return std::pair{*first, *last};
    }
    return std::nullopt;
}

std::optional<RenderHints> value_to_render_hints(const std::optional<yaml::Value>& value) {
    if (!value) return std::nullopt;
    // A failed conversion or a non-object value, such as a list, drops the hints entirely without
    // an error.
    auto json = extraction::yaml_to_json(*value);
    if (!json || !json->is_object()) return std::nullopt;
    RenderHints hints;
    for (auto& [key, member] : json->items()) hints.insert_or_assign(key, std::move(member));
    return hints;
}

std::optional<RenderHints> merge_extra_hints(const std::optional<yaml::Value>& value, const std::string& key,
                                             const std::optional<std::string>& extra) {
    // The extra field overrides a same-named key from render_hints, e.g. {title: A} plus title B
    // gives title B. An empty result becomes nullopt, so the node carries no hints.
    RenderHints hints = value_to_render_hints(value).value_or(RenderHints{});
    if (extra) hints.insert_or_assign(key, Json(*extra));
    if (hints.empty()) return std::nullopt;
    return hints;
}

std::string default_id(const InjectionSpec& entry, std::size_t index) {
    // The generated id uses the type and the list index, e.g. a paragraph at index 2 gives
    // "inj-paragraph-2". Indexes restart in each list, so a reclassify and an injection of the
    // same type and index share an id.
    return entry.id ? *entry.id : "inj-" + entry.type + "-" + std::to_string(index);
}

template <class Predicate>
std::optional<std::size_t> nth_block_index(const std::vector<Node>& children, std::uint64_t n, Predicate matches) {
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!matches(children[i])) continue;
        if (seen == n) return i;
        ++seen;
    }
    return std::nullopt;
}

bool is_paragraph(const Node& node) { return node.is<ParagraphNode>(); }
bool is_list(const Node& node) { return node.is<BulletListNode>() || node.is<OrderedListNode>(); }
bool matches_note_admonition(const Node& node) {
    const auto* admonition = node.get_if<AdmonitionNode>();
    // Only admonitions whose level folds to "note" count, e.g. "Note" or "NOTE".
    return admonition != nullptr && utf8::ascii_lower(admonition->level) == "note";
}

// How many admonitions stand inside one another in `nodes` (0 when none);
// walked with an explicit stack.
std::size_t admonition_depth(const std::vector<Node>& nodes) {
    std::size_t deepest = 0;
    // Each frame holds a list and the number of admonitions enclosing it. Only admonition children
    // are walked further. For example, [Adm[Adm[]], P] gives 2.
    std::vector<std::pair<const std::vector<Node>*, std::size_t>> stack{{&nodes, 0}};
    while (!stack.empty()) {
        const std::vector<Node>* list = stack.back().first;
        const std::size_t depth = stack.back().second;
        stack.pop_back();
        for (const Node& node : *list) {
            if (const auto* admonition = node.get_if<AdmonitionNode>()) {
                deepest = std::max(deepest, depth + 1);
                stack.emplace_back(&admonition->children, depth + 1);
            }
        }
    }
    return deepest;
}

// Converts an index to an iterator offset; callers check the range before using it.
std::vector<Node>::difference_type offset(std::size_t position) {
    return static_cast<std::vector<Node>::difference_type>(position);
}

class Merger {
public:
    // warn_ is held by reference, so the sink must outlive the Merger, as it does inside
    // merge_sidecar_entries.
    Merger(bool strict, const MergeWarningSink& warn) : strict_(strict), warn_(warn) {}

    Status apply_reclassify(Document& document, const InjectionSpec& entry, std::size_t index) {
        // Unknown target keys are checked first. In a lenient merge they only warn, and the entry
        // is still applied.
        if (Status s = validate_target_keys(entry); !s) {
            return std::move(s).error().context(
                entry_context("failed to validate target keys for reclassify", entry, index));
        }
        if (Status s = reclassify(document, entry, index); !s) {
            return std::move(s).error().context(entry_context("failed to apply reclassify", entry, index));
        }
        return {};
    }

    Status apply_injection(Document& document, const InjectionSpec& entry, std::size_t index) {
        if (Status s = validate_target_keys(entry); !s) {
            return std::move(s).error().context(
                entry_context("failed to validate target keys for injection", entry, index));
        }
        if (Status s = inject(document, entry, index); !s) {
            return std::move(s).error().context(entry_context("failed to apply injection", entry, index));
        }
        return {};
    }

private:
    static std::string entry_context(std::string_view lead, const InjectionSpec& entry, std::size_t index) {
        // For example, "failed to apply injection #2 (figure)".
        return std::string(lead) + " #" + std::to_string(index) + " (" + entry.type + ")";
    }

    // A problem that fails a strict merge and is only reported otherwise.
    Status soft(const std::string& message, std::string_view warning_suffix = {}) {
        // Strict mode returns the bare message as an error. Lenient mode sends the message plus
        // its suffix (e.g. "; appending") to the sink, or does nothing when no sink is set.
        if (strict_) return Error(message);
        if (warn_) warn_(message + std::string(warning_suffix));
        return {};
    }

    Status validate_target_keys(const InjectionSpec& entry) {
        if (entry.target.other_keys.empty()) return {};
        std::vector<std::string> keys = entry.target.other_keys;
        // Sorting a copy makes the message independent of written order, so [zeta, alpha] reads
        // "alpha, zeta".
        std::sort(keys.begin(), keys.end());
        std::string joined;
        for (const std::string& key : keys) {
            if (!joined.empty()) joined += ", ";
            joined += key;
        }
        return soft("unsupported target selector key(s): " + joined);
    }

    // The target section; none (after the warning) when a lenient merge skips the entry.
    Result<SectionNode*> find_target(Document& document, const InjectionSpec& entry) {
        SectionNode* section = find_section_mut(document.children, entry.target.section);
        if (section != nullptr) return section;
        if (Status s = soft("target section not found: " + entry.target.section); !s) return std::move(s).error();
        // A null pointer with success marks a lenient skip, and both callers check for it.
        return static_cast<SectionNode*>(nullptr);
    }

    Status reclassify(Document& document, const InjectionSpec& entry, std::size_t index) {
        auto section = find_target(document, entry);
        if (!section) return std::move(section).error();
        if (*section == nullptr) return {};
        // The type is checked only after the section is found, so a missing section is reported
        // first.
        if (!is_admonition_type(entry.type)) return soft("unsupported reclassify type: " + entry.type);
        const auto range = range_pair(entry.target);
        // A missing range is a hard error even in a lenient merge.
        if (!range) {
            return Error(
                "reclassify admonition requires start/end block selectors (start_block/end_block, from_block/to_block, "
                "start_node/end_node, or from_node/to_node)");
        }
        return wrap_block_range_as_admonition(**section, entry, index, range->first, range->second);
    }

    Status wrap_block_range_as_admonition(SectionNode& section, const InjectionSpec& entry, std::size_t index,
                                          std::uint64_t start, std::uint64_t end) {
        std::vector<Node>& children = section.children;
        // Checks run in this order: empty section (soft), reversed range (hard), end past the last
        // child (soft). With 3 children, range 1..3 reports "child count 3".
        if (children.empty()) return soft("section " + section.number + " has no child blocks");
        if (end < start) return Error("invalid admonition block range: start_block > end_block");
        if (end >= children.size()) {
            return soft("admonition block range [" + std::to_string(start) + "..=" + std::to_string(end) +
                        "] exceeds section '" + section.number + "' child count " + std::to_string(children.size()));
        }
        AdmonitionNode admonition;
        admonition.level = entry.level ? *entry.level : default_admonition_level(entry.type);
        const auto first = children.begin() + offset(start);
        const auto last = children.begin() + offset(end + 1);
        // The range is inclusive: start 1 and end 2 move children 1 and 2.
        admonition.children.assign(std::make_move_iterator(first), std::make_move_iterator(last));
        // Wraps of wraps nest without end otherwise, and every later stage
        // (JSON indentation, page markup) grows with the depth.
        if (admonition_depth(admonition.children) >= kMaxAdmonitionNesting) {
            // Content depth 31 plus the new wrapper makes 32, which is allowed, so the result
            // never exceeds kMaxAdmonitionNesting.
            return Error("admonitions nest more than " + std::to_string(kMaxAdmonitionNesting) + " levels deep");
        }
        admonition.render_hints = merge_extra_hints(entry.render_hints, "title", entry.title);
        admonition.node_id = default_id(entry, index);
        // Erasing and then inserting at start puts the wrapper where the first wrapped child
        // stood: [a,b,c,d] with 1..2 becomes [a, Adm(b,c), d].
        children.erase(first, last);
        children.insert(children.begin() + offset(start), Node(std::move(admonition)));
        return {};
    }

    Status inject(Document& document, const InjectionSpec& entry, std::size_t index) {
        auto found = find_target(document, entry);
        if (!found) return std::move(found).error();
        if (*found == nullptr) return {};
        SectionNode& section = **found;
        const std::string& type = entry.type;
        if (type == "paragraph") {
            // The text becomes the paragraph body, and the node id comes from default_id.
            if (!entry.text) return Error("paragraph injection requires text");
            return insert_node(section, Node(ParagraphNode{*entry.text, default_id(entry, index)}), entry.target,
                               false);
        }
        if (type == "figure") {
            if (!entry.src) return Error("figure injection requires src");
            FigureNode figure;
            figure.src = *entry.src;
            figure.alt = entry.alt;
            figure.caption = entry.caption;
            figure.width = entry.width;
            // The alignment value is stored in the render hints under "alignment".
            figure.render_hints = merge_extra_hints(entry.render_hints, "alignment", entry.alignment);
            figure.node_id = default_id(entry, index);
            return insert_node(section, Node(std::move(figure)), entry.target, false);
        }
        // Three spellings are accepted. Content wins over code when both are given.
        if (type == "code" || type == "code_block" || type == "codeblock") {
            if (!entry.content && !entry.code) return Error("code_block injection requires content or code");
            CodeBlockNode block;
            block.language = entry.language;
            block.content = entry.content ? *entry.content : *entry.code;
            block.caption = entry.caption;
            block.render_hints = value_to_render_hints(entry.render_hints);
            block.node_id = default_id(entry, index);
            return insert_node(section, Node(std::move(block)), entry.target, false);
        }
        if (type == "table") {
            auto table = build_table(entry, index);
            if (!table) return std::move(table).error();
            return insert_node(section, Node(std::move(table).value()), entry.target, false);
        }
        if (is_admonition_type(type)) {
            // A full range pair makes the entry wrap existing children instead of creating new
            // content. Its text and placement selectors are then not used.
            if (const auto range = range_pair(entry.target)) {
                return wrap_block_range_as_admonition(section, entry, index, range->first, range->second);
            }
            AdmonitionNode admonition;
            admonition.level = entry.level ? *entry.level : default_admonition_level(type);
            if (entry.text) {
                // The body paragraph's id depends only on the index, e.g. "inj-3-p0", whatever
                // entry.id says.
                admonition.children.emplace_back(ParagraphNode{*entry.text, "inj-" + std::to_string(index) + "-p0"});
            }
            admonition.render_hints = merge_extra_hints(entry.render_hints, "title", entry.title);
            admonition.node_id = default_id(entry, index);
            // Passing true lets after_block take precedence over prepend for new admonitions.
            return insert_node(section, Node(std::move(admonition)), entry.target, true);
        }
        // An unknown type is a soft problem; a lenient merge skips the entry.
        return soft("unsupported injection type: " + type);
    }

    static Result<TableNode> build_table(const InjectionSpec& entry, std::size_t index) {
        TableNode table;
        // Sources are tried in order: data_source, then csv, then headers plus rows. columns is
        // used only with data_source.
        if (entry.data_source) {
            table.data_source = *entry.data_source;
            table.columns = entry.columns;
        } else if (entry.csv) {
            // The inline table's first line supplies the columns and the remaining lines become
            // its data.
            auto inline_table = parse_inline_table(*entry.csv);
            if (!inline_table) return std::move(inline_table).error();
            table.columns = std::move(inline_table->header);
            table.data_source = rows_to_table_data(inline_table->rows);
        } else if (entry.headers && entry.rows) {
            table.columns = entry.headers;
            table.data_source = rows_to_table_data(*entry.rows);
        } else {
            return Error("table injection requires data_source, csv, or headers+rows");
        }
        table.caption = entry.caption;
        table.render_hints = value_to_render_hints(entry.render_hints);
        table.node_id = default_id(entry, index);
        return table;
    }

    // Places `node` by the first placement selector present; a new
    // admonition goes by `after_block` before anything else.
    Status insert_node(SectionNode& section, Node node, const TargetSpec& target, bool admonition) {
        std::vector<Node>& children = section.children;
        // Only the first selector present applies: after_block (admonitions only), prepend,
        // after_block, before_paragraph, after_paragraph, after_list, after_note, else append. So
        // prepend plus after_block=2 prepends a paragraph but puts an admonition after child 2.
        if (admonition && target.after_block) return insert_after_block(section, std::move(node), *target.after_block);
        if (target.prepend) {
            children.insert(children.begin(), std::move(node));
            return {};
        }
        if (target.after_block) return insert_after_block(section, std::move(node), *target.after_block);
        if (target.before_paragraph) {
            // Shift 0 inserts in front of the matched paragraph; the other selectors below use
            // shift 1 to insert after theirs.
            return insert_at_match(section, std::move(node),
                                   nth_block_index(children, *target.before_paragraph, is_paragraph), 0, "paragraph",
                                   *target.before_paragraph);
        }
        if (target.after_paragraph) {
            return insert_at_match(section, std::move(node),
                                   nth_block_index(children, *target.after_paragraph, is_paragraph), 1, "paragraph",
                                   *target.after_paragraph);
        }
        if (target.after_list) {
            return insert_at_match(section, std::move(node), nth_block_index(children, *target.after_list, is_list), 1,
                                   "list", *target.after_list);
        }
        if (target.after_note) {
            return insert_at_match(section, std::move(node),
                                   nth_block_index(children, *target.after_note, matches_note_admonition), 1,
                                   "note admonition", *target.after_note);
        }
        // With no placement selector, the node goes at the end.
        children.push_back(std::move(node));
        return {};
    }

    Status insert_after_block(SectionNode& section, Node node, std::uint64_t k) {
        std::vector<Node>& children = section.children;
        // k counts children from 0, and the node is inserted at k+1. With 3 children, k=2 lands at
        // the end; k=3 is out of range, so it warns and then appends.
        if (k < children.size()) {
            children.insert(children.begin() + offset(k + 1), std::move(node));
            return {};
        }
        if (Status s = soft("after_block=" + std::to_string(k) + " is out of range for section '" + section.number +
                                "' with " + std::to_string(children.size()) + " child blocks",
                            "; appending");
            !s) {
            return s;
        }
        children.push_back(std::move(node));
        return {};
    }

    // Before (shift 0) or after (shift 1) the matched child; appended after
    // the warning when there is none.
    Status insert_at_match(SectionNode& section, Node node, std::optional<std::size_t> match, std::size_t shift,
                           std::string_view kind, std::uint64_t n) {
        std::vector<Node>& children = section.children;
        if (match) {
            // For children [P, L, P] with after_paragraph=1, the match is 2 and the insert lands
            // at 3.
            children.insert(children.begin() + offset(*match + shift), std::move(node));
            return {};
        }
        if (Status s = soft(
                "target " + std::string(kind) + " #" + std::to_string(n) + " not found in section " + section.number,
                "; appending");
            !s) {
            return s;
        }
        children.push_back(std::move(node));
        return {};
    }

    // When true, every soft problem fails the merge instead of warning.
    bool strict_;
    const MergeWarningSink& warn_;
};

}  // namespace

// Blank lines are skipped wherever they appear; the first non-blank line is the header and each
// later line is a row. Only text with no non-blank line at all fails.
Result<InlineTable> parse_inline_table(std::string_view text) {
    InlineTable table;
    bool header = true;
    for (const std::string_view line : table_lines(text)) {
        if (utf8::is_blank(line)) continue;
        if (header) {
            table.header = split_table_row(line);
            header = false;
        } else {
            table.rows.push_back(split_table_row(line));
        }
    }
    if (header) return Error("inline table data is empty");
    return table;
}

Result<Document> merge_sidecar_entries(const Document& base, const SidecarRoot& entries, bool strict,
                                       const MergeWarningSink& warn) {
    // The merge works on a copy. The base is never changed, and on error the partly merged copy is
    // dropped.
    Document document = base;
    Merger merger(strict, warn);
    // The index counts from 0 within each list and appears in error contexts and generated ids.
    for (std::size_t i = 0; i < entries.reclassify.size(); ++i) {
        if (Status s = merger.apply_reclassify(document, entries.reclassify[i], i); !s) return std::move(s).error();
    }
    for (std::size_t i = 0; i < entries.injections.size(); ++i) {
        if (Status s = merger.apply_injection(document, entries.injections[i], i); !s) return std::move(s).error();
    }
    return document;
}

Result<Document> merge_basic_ast_and_sidecar_yaml(const Document& base, std::string_view sidecar_text, bool strict,
                                                  const MergeWarningSink& warn) {
    // Parse, read and merge errors each get their own context line, so the stage that failed is
    // clear.
    auto root = yaml::parse(sidecar_text);
    if (!root) return std::move(root).error().context("failed to parse sidecar YAML");
    auto entries = read_sidecar_entries(*root);
    if (!entries) return std::move(entries).error().context("failed to extract injections from sidecar YAML");
    return merge_sidecar_entries(base, *entries, strict, warn);
}

}  // namespace vf::docs
