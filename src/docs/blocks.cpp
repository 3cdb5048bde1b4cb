/*
 * Renders narrative document nodes into HTML by filling the context's block templates, skipping
 * any component the hints disable. append_node walks sections and admonitions with an explicit
 * stack, gathering each container's children in a per-depth buffer before wrapping them, so deep
 * nesting does not recurse. List items are walked the same way. Paragraphs and code blocks build
 * their inner HTML in thread-local scratch strings that keep their capacity between calls. Helpers
 * derive section anchors, admonition titles, lowercased levels and data: URIs for figure images
 * read through the asset resolver.
 */
#include "docs/blocks.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

#include "docs/inline.hpp"
#include "docs/table_text.hpp"
#include "support/base64.hpp"
#include "support/utf8.hpp"

namespace vf::docs {

namespace {

using namespace narrative;

// "<strong>first</strong><br/>\nrest" (or without the emphasis) for a text
// with a line feed; the rest's own line feeds become breaks.
void append_running_text(std::string& out, std::string_view text, bool emphasis) {
    // Only the first line feed splits the text. For example, 'Title\nline two' gives 'Title'
    // (strong when emphasised), then a break, then 'line two' passed on to append_inline_text.
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
        if (emphasis) out += "<strong>";
        append_inline_text(out, text);
        if (emphasis) out += "</strong>";
        return;
    }
    if (emphasis) out += "<strong>";
    append_inline_text(out, text.substr(0, nl));
    if (emphasis) out += "</strong>";
    out += "<br/>\n";
    append_inline_text(out, text.substr(nl + 1));
}

std::string render_list(const std::vector<ListItemNode>& items, bool ordered, const BlockContext& c) {
    std::string item_html;
    // With list_item disabled, the list template is still filled, with empty items. Only bullet
    // items that have children get the emphasised first line.
    if (is_component_enabled(c.hints, "list_item")) {
        for (const ListItemNode& item : items) append_list_item(item_html, item, !ordered && !item.children.empty());
    }
    return tpl(c.templates.list, {{"{TAG}", ordered ? "ol" : "ul"},
                                  {"{LIST_CLASS}", ordered ? "pwz-ordered-list" : "pwz-bullet-list"},
                                  {"{ITEMS}", item_html},
                                  {"{CONTENT}", ""}});
}

std::string render_figure(const FigureNode& figure, const BlockContext& c) {
    // The source is embedded, or left as written, before escaping, so a data: URI is escaped for
    // the attribute as well.
    const std::string src = escape_html(maybe_embed_src(figure.src, c.resolver));
    const std::string alt = figure.alt ? escape_html(*figure.alt) : std::string();
    const std::string width = figure.width ? " style=\"max-width:" + escape_html(*figure.width) + ";\"" : std::string();
    const std::string caption_text = figure.caption ? escape_html(*figure.caption) : std::string();
    const std::string caption =
        figure.caption ? "<figcaption class=\"pwz-figure-caption\">" + caption_text + "</figcaption>" : std::string();
    return tpl(c.templates.figure, {{"{SRC}", src},
                                    {"{ALT}", alt},
                                    {"{WIDTH_ATTR}", width},
                                    {"{CAPTION}", caption},
                                    {"{FIGURE_SRC}", src},
                                    {"{FIGURE_ALT}", alt},
                                    {"{FIGURE_CAPTION}", caption_text}});
}

// Scratch text reused from block to block (one thread), so that rendering a
// block allocates nothing once the buffers have grown.
std::string& scratch(int which) {
    // There are two buffers because a code block needs its caption and content at once. Each call
    // clears its buffer, so a caller must be done with it before asking for the same index again.
    static thread_local std::string buffers[2];
    std::string& b = buffers[which];
    b.clear();
    return b;
}

void append_paragraph(std::string& out, const ParagraphNode& paragraph, const Templates& templates) {
    std::string& html = scratch(0);
    // Text without a line feed is rendered inline, skipping the emphasised-first-line form.
    if (paragraph.text.find('\n') == std::string::npos) {
        append_inline_text(html, paragraph.text);
    } else {
        append_running_text(html, paragraph.text, true);
    }
    append_tpl(out, templates.paragraph, {{"{TEXT}", html}});
}

void append_code_block(std::string& out, const CodeBlockNode& block, const Templates& templates) {
    std::string& caption = scratch(0);
    if (block.caption) {
        caption += "<div class=\"pwz-codeblock-caption\">";
        append_escaped(caption, *block.caption);
        caption += "</div>";
    }
    std::string& content = scratch(1);
    append_escaped(content, block.content);
    // A block without a language is labelled 'plain'. {CONTENT} and {CODE} both receive the
    // escaped content, so a template may use either placeholder.
    const std::string language = block.language ? escape_html(*block.language) : std::string("plain");
    append_tpl(out, templates.code_block,
               {{"{CAPTION}", caption}, {"{LANGUAGE}", language}, {"{CONTENT}", content}, {"{CODE}", content}});
}

// A leaf block (anything but a section or an admonition).
void append_leaf(std::string& out, const Node& node, const BlockContext& c) {
    const auto on = [&c](const char* name) { return is_component_enabled(c.hints, name); };
    // Each leaf type is gated by its own component hint, and a disabled one appends nothing.
    if (const auto* p = node.get_if<ParagraphNode>()) {
        if (on("paragraph")) append_paragraph(out, *p, c.templates);
    } else if (const auto* b = node.get_if<BulletListNode>()) {
        if (on("bullet_list")) out += render_list(b->items, false, c);
    } else if (const auto* o = node.get_if<OrderedListNode>()) {
        if (on("ordered_list")) out += render_list(o->items, true, c);
    } else if (const auto* item = node.get_if<ListItemNode>()) {
        // A list item standing on its own always gets the emphasised first line.
        if (on("list_item")) append_list_item(out, *item, true);
    } else if (const auto* f = node.get_if<FigureNode>()) {
        if (on("figure")) out += render_figure(*f, c);
    } else if (const auto* k = node.get_if<CodeBlockNode>()) {
        if (on("code_block")) append_code_block(out, *k, c.templates);
    } else if (const auto* t = node.get_if<TableNode>()) {
        if (on("table")) out += render_table(*t, c.templates);
    }
    // A cover node renders as nothing: the cover belongs to page assembly.
}

const std::vector<Node>* container_children(const Node& node) {
    if (const auto* s = node.get_if<SectionNode>()) return &s->children;
    if (const auto* a = node.get_if<AdmonitionNode>()) return &a->children;
    return nullptr;
}

// Wraps the finished content of a section or an admonition.
void append_container(std::string& out, const Node& node, const std::string& content, const BlockContext& c) {
    if (const auto* s = node.get_if<SectionNode>()) {
        // A disabled section still emits its content unwrapped, while a disabled admonition drops
        // its content altogether.
        if (!is_component_enabled(c.hints, "section")) {
            out += content;
            return;
        }
        const std::string level = std::to_string(s->level);
        // Levels 1 to 4 map to h2 to h5. Any other level, including 0 and 5 or above, becomes h6.
        const std::string hlevel = std::to_string(s->level >= 1 && s->level <= 4 ? s->level + 1 : 6);
        const std::string anchor = escape_html(section_anchor(*s));
        const std::string secnum = escape_html(s->number);
        const std::string title = escape_html(s->title);
        append_tpl(out, c.templates.section,
                   {{"{LEVEL}", level},
                    {"{ANCHOR}", anchor},
                    {"{HLEVEL}", hlevel},
                    {"{SECNUM}", secnum},
                    {"{TITLE}", title},
                    {"{CONTENT}", content}});
        return;
    }
    const auto& a = node.as<AdmonitionNode>();
    if (!is_component_enabled(c.hints, "admonition")) return;
    const std::string level = escape_html(unicode_lower(a.level));
    const std::string title = escape_html(admonition_title(a));
    append_tpl(out, c.templates.admonition, {{"{LEVEL}", level}, {"{CONTENT}", content}, {"{TITLE}", title}});
}

}  // namespace

void append_node(std::string& out, const Node& root, const BlockContext& c) {
    // Leaves take a direct path and touch no container buffers.
    if (container_children(root) == nullptr) {
        append_leaf(out, root, c);
        return;
    }
    // The content of the container at depth d is gathered in buffers[d];
    // the buffers keep their capacity from block to block.
    static thread_local std::vector<std::string> buffers;
    struct Frame {
        const Node* node;
        const std::vector<Node>* children;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    auto open = [&](const Node& node) {
        // buffers grows only when this thread reaches a deeper level than ever before. Entering a
        // level clears whatever an earlier block left there.
        if (buffers.size() <= stack.size()) buffers.emplace_back();
        buffers[stack.size()].clear();
        stack.push_back(Frame{&node, container_children(node), 0});
    };
    open(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        // When every child is done, the frame is popped and stack.size() becomes its depth. Its
        // content is then wrapped into the parent's buffer, or into out for the root. For example,
        // in section S holding admonition A, A's content fills buffers[1] and is wrapped into
        // buffers[0], and S's wrapping goes to out.
        if (top.next == top.children->size()) {
            const Node* done = top.node;
            stack.pop_back();
            std::string& target = stack.empty() ? out : buffers[stack.size() - 1];
            append_container(target, *done, buffers[stack.size()], c);
            continue;
        }
        // next is advanced before open may push onto the stack, because a push can invalidate top.
        const Node& child = (*top.children)[top.next++];
        if (container_children(child) != nullptr) {
            open(child);
        } else {
            // A leaf goes into the buffer of its innermost open container.
            append_leaf(buffers[stack.size() - 1], child, c);
        }
    }
}

std::string render_node(const Node& node, const BlockContext& context) {
    std::string out;
    append_node(out, node, context);
    return out;
}

std::string render_paragraph(const ParagraphNode& paragraph, const Templates& templates) {
    std::string out;
    append_paragraph(out, paragraph, templates);
    return out;
}

void append_list_item(std::string& out, const ListItemNode& root, bool emphasis) {
    // Nested items are walked with an explicit stack: (item, next child).
    std::vector<std::pair<const ListItemNode*, std::size_t>> stack;
    auto open = [&out, &stack](const ListItemNode& item, bool emphasised) {
        out += "<li>";
        append_running_text(out, item.text, emphasised);
        // A nested list is opened only for items with children and is closed after the last child.
        // Nested items are never emphasised.
        if (!item.children.empty()) out += "\n<ul class=\"pwz-list pwz-bullet-list\">\n";
        stack.emplace_back(&item, 0);
    };
    open(root, emphasis);
    while (!stack.empty()) {
        auto& [item, next] = stack.back();
        if (next < item->children.size()) {
            // next is advanced in the argument, before open pushes and possibly reallocates the
            // stack that item and next refer to.
            open(item->children[next++], false);
            continue;
        }
        if (!item->children.empty()) out += "</ul>\n";
        out += "</li>\n";
        stack.pop_back();
    }
}

std::string render_list_item(const ListItemNode& item, bool emphasis) {
    std::string out;
    append_list_item(out, item, emphasis);
    return out;
}

std::string render_code_block(const CodeBlockNode& block, const Templates& templates) {
    std::string out;
    append_code_block(out, block, templates);
    return out;
}

std::string render_table(const TableNode& table, const Templates& templates) {
    const std::string caption =
        table.caption ? "<div class=\"pwz-table-caption\">" + escape_html(*table.caption) + "</div>" : std::string();
    std::vector<std::vector<std::string>> rows;
    std::size_t longest = 0;
    for (const std::string_view line : table_lines(table.data_source)) {
        const std::string_view trimmed = utf8::trim(line);
        // Blank lines are skipped. Without declared columns, the longest row sets the width.
        if (trimmed.empty()) continue;
        rows.push_back(split_table_row(trimmed));
        longest = std::max(longest, rows.back().size());
    }
    // With declared columns, rows are cut or padded to that count. For example, with 2 columns a
    // 3-cell row keeps its first 2 cells, and a 1-cell row gets an empty second cell.
    const std::size_t width = table.columns ? table.columns->size() : longest;
    std::string html;
    if (table.columns) {
        html += "<table class=\"pwz-table-inner\"><thead><tr>";
        for (const std::string& column : *table.columns) {
            html += "<th>";
            append_escaped(html, column);
            html += "</th>";
        }
        html += "</tr></thead><tbody>";
    } else {
        html += "<table class=\"pwz-table-inner\"><tbody>";
    }
    for (const auto& row : rows) {
        html += "<tr>";
        for (std::size_t i = 0; i < width; ++i) {
            html += "<td>";
            if (i < row.size()) append_escaped(html, row[i]);
            html += "</td>";
        }
        html += "</tr>";
    }
    // A table with no rows still gets one empty row. With declared columns that row spans all of
    // them, and at least 1.
    if (rows.empty()) {
        html += table.columns ? "<tr><td colspan=\"" + std::to_string(std::max<std::size_t>(width, 1)) + "\"></td></tr>"
                              : std::string("<tr><td></td></tr>");
    }
    html += "</tbody></table>";
    return tpl(templates.table,
               {{"{CAPTION}", caption}, {"{TABLE}", html}, {"{DATA_SOURCE}", escape_html(table.data_source)}});
}

std::string admonition_title(const AdmonitionNode& admonition) {
    if (admonition.render_hints) {
        const auto it = admonition.render_hints->find("title");
        if (it != admonition.render_hints->end() && it->second.is_string()) {
            // A title hint counts only if it is a string that is not blank once trimmed.
            const std::string_view title = utf8::trim(it->second.get_ref<const std::string&>());
            if (!title.empty()) return std::string(title);
        }
    }
    // Otherwise the level text is the title, with its case unchanged.
    return admonition.level;
}

std::string sanitize_id(std::string_view text) {
    std::string mapped;
    mapped.reserve(text.size());
    // Only ASCII letters, digits, '-' and '_' survive, with uppercase lowered. Dots and white
    // space become hyphens, and every other code point is dropped. For example, ' Intro. Part 2 '
    // maps to '-intro--part-2-' and collapses to 'intro-part-2'.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = utf8::decode(text, i);
        if (cp >= 'A' && cp <= 'Z') {
            mapped += static_cast<char>(cp - 'A' + 'a');
        } else if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') || cp == '-' || cp == '_') {
            mapped += static_cast<char>(cp);
        } else if (cp == '.' || utf8::is_white_space(cp)) {
            mapped += '-';
        }
    }
    // Runs of hyphens shrink to one; none at either end.
    std::string out;
    out.reserve(mapped.size());
    for (const char c : mapped) {
        if (c == '-' && (out.empty() || out.back() == '-')) continue;
        out += c;
    }
    if (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

std::string section_anchor(const SectionNode& section) {
    // A node id takes precedence. Otherwise the number and title are joined, so number '2.1' and
    // title 'Scope' give '2-1-scope'.
    if (!section.node_id.empty()) return sanitize_id(section.node_id);
    return sanitize_id(section.number + "-" + section.title);
}

std::string mime_from_path(std::string_view path) {
    std::string lower(path);
    // Lowering ASCII letters alone is enough for the extension checks, e.g. 'Logo.PNG' gives
    // image/png.
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    const std::string_view p = lower;
    if (p.ends_with(".png")) return "image/png";
    if (p.ends_with(".jpg") || p.ends_with(".jpeg")) return "image/jpeg";
    if (p.ends_with(".gif")) return "image/gif";
    if (p.ends_with(".webp")) return "image/webp";
    if (p.ends_with(".svg")) return "image/svg+xml";
    // An unknown extension falls back to a generic binary type.
    return "application/octet-stream";
}

std::string maybe_embed_src(const std::string& src, const AssetResolver& resolver) {
    if (src.empty()) return {};
    if (src.starts_with("data:") || src.starts_with("http://") || src.starts_with("https://")) return src;
    auto bytes = resolver.read_bytes(src);
    // A source that cannot be read is kept as written, so the page refers to it instead of
    // failing.
    if (!bytes) return src;
    return "data:" + mime_from_path(src) + ";base64," + base64_encode(*bytes);
}

std::string unicode_lower(std::string_view text) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the process locale.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace vf::docs
