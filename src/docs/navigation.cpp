/*
 * Builds the HTML around a document page: metadata lookup, the collapsible section outline, the
 * intro section, and substitution of {metadata.*} placeholders. Non-empty cover metadata stands in
 * for the document's own metadata in lookups and placeholders. In resolve_placeholder, sidecar
 * metadata overrides both. The outline and the intro escape all document text they write.
 */
#include "docs/navigation.hpp"

#include "docs/blocks.hpp"
#include "docs/inline.hpp"
#include "docs/templates.hpp"
#include "support/utf8.hpp"

namespace vf::docs {

namespace {

using namespace narrative;

// Only a-z are changed; every other byte, including parts of UTF-8 sequences, is kept.
std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace

const TextMap& document_metadata_map(const Document& document) {
    // An empty cover map does not hide the document's metadata; lookup falls back to it.
    if (document.cover && !document.cover->metadata.empty()) return document.cover->metadata;
    return document.metadata;
}

std::optional<std::string> doc_metadata_value(const Document& document, std::string_view key) {
    const TextMap& map = document_metadata_map(document);
    std::string capitalised(key);
    if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z') {
        capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
    }
    // Example: key "author" tries "Author", then "author", then "AUTHOR", and the first hit wins.
    // A key that is already capitalised is simply looked up twice.
    for (const std::string& candidate : {capitalised, std::string(key), ascii_upper(key)}) {
        if (const auto it = map.find(candidate); it != map.end()) return it->second;
    }
    return std::nullopt;
}

std::string render_outline(const std::vector<Node>& nodes, std::optional<std::uint8_t> max_depth) {
    // The tree as first-child / next-sibling links over the sections, so
    // building it allocates nothing per entry. An entry hangs below the
    // nearest open entry one level up; an entry deeper than its place allows
    // (a level-3 section straight after a level-1 section) is left out.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Entry {
        const SectionNode* section;
        unsigned level;
        std::size_t first_child = kNone;
        std::size_t last_child = kNone;
        std::size_t next_sibling = kNone;
    };
    std::vector<Entry> entries;
    std::size_t first_root = kNone;
    std::size_t last_root = kNone;
    std::vector<std::size_t> open;  // the chain of entries at levels 1, 2, ...
    for (const Node& node : nodes) {
        const auto* s = node.get_if<SectionNode>();
        if (s == nullptr) continue;
        // A level of 0 is treated as level 1.
        const unsigned level = s->level == 0 ? 1u : static_cast<unsigned>(s->level);
        while (open.size() >= level) open.pop_back();
        // A skipped entry never joins open, so sections below it are skipped as well, unless a
        // shallower section reopens their level.
        if (open.size() + 1 != level) continue;
        const std::size_t i = entries.size();
        entries.push_back(Entry{s, level});
        if (open.empty()) {
            if (last_root == kNone) {
                first_root = i;
            } else {
                entries[last_root].next_sibling = i;
            }
            last_root = i;
        } else {
            Entry& parent = entries[open.back()];
            if (parent.last_child == kNone) {
                parent.first_child = i;
            } else {
                entries[parent.last_child].next_sibling = i;
            }
            parent.last_child = i;
        }
        open.push_back(i);
    }
    // By default only level-1 entries start expanded. max_depth 0 counts as 1, which expands none,
    // and max_depth 3 expands levels 1 and 2.
    const unsigned open_depth = max_depth ? (*max_depth == 0 ? 1u : *max_depth) : 2u;

    std::string out = "<ul class=\"pwz-outline-tree\">";
    out.reserve(entries.size() * 200 + 32);
    auto link = [&out](const SectionNode& s) {
        out += "<a class=\"pwz-outline-link\" href=\"#";
        append_escaped(out, section_anchor(s));
        out += "\">";
        append_escaped(out, s.number);
        out += ' ';
        append_escaped(out, s.title);
        out += "</a>";
    };
    // Depth first with an explicit stack of the next sibling to write.
    std::vector<std::size_t> stack{first_root};
    while (!stack.empty()) {
        const std::size_t current = stack.back();
        if (current == kNone) {
            stack.pop_back();
            // A finished nested list closes its parent's list, details and item. The root list is
            // closed after the loop instead.
            if (!stack.empty()) out += "</ul></details></li>";
            continue;
        }
        const Entry& entry = entries[current];
        // The top is advanced to the sibling before the children are pushed, so writing resumes
        // there once the children are done.
        stack.back() = entry.next_sibling;
        out += "<li>";
        if (entry.first_child == kNone) {
            // Leaf rows carry a spacer where branch rows carry the toggle.
            out += "<div class=\"pwz-outline-row\"><span class=\"pwz-outline-spacer\" aria-hidden=\"true\"></span>";
            link(*entry.section);
            out += "</div></li>";
            continue;
        }
        out += entry.level < open_depth ? "<details open>" : "<details>";
        out +=
            "<summary><div class=\"pwz-outline-row\"><span class=\"pwz-outline-toggle\" aria-hidden=\"true\"></span>";
        link(*entry.section);
        out += "</div></summary><ul>";
        stack.push_back(entry.first_child);
    }
    out += "</ul>";
    return out;
}

std::string render_document_intro(const Document& document) {
    std::string out = "<section class=\"pwz-doc-intro\"><h1>";
    append_escaped(out, document.title);
    out += "</h1>";
    if (document.subtitle) {
        out += "<p class=\"cover-subtitle\" style=\"color:#5a6676;\">";
        append_escaped(out, *document.subtitle);
        out += "</p>";
    }
    if (document.description) {
        out += "<p class=\"pwz-paragraph\">";
        const std::string escaped = escape_html(*document.description);
        // The description is escaped first and its line feeds are then turned into breaks, so the
        // inserted tags are never escaped.
        for (const char c : escaped) {
            if (c == '\n') {
                out += "<br/>\n";
            } else {
                out += c;
            }
        }
        out += "</p>";
    }
    // The document's own metadata is listed here, even when the cover supplies the metadata used
    // elsewhere.
    if (!document.metadata.empty()) {
        out += "<ul class=\"pwz-doc-meta\">";
        for (const auto& [key, value] : document.metadata) {
            out += "<li><strong>";
            append_escaped(out, key);
            out += "</strong>: ";
            append_escaped(out, value);
            out += "</li>";
        }
        out += "</ul>";
    }
    out += "</section>";
    return out;
}

std::string resolve_placeholder(std::string_view text, const Document& document, const SidecarRenderHints& hints) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string title;
    // The title comes from sidecar metadata first, then a non-empty cover title, then the document
    // title.
    if (auto v = sidecar_metadata_value(hints, "title")) {
        title = *v;
    } else if (document.cover && !document.cover->title.empty()) {
        title = document.cover->title;
    } else {
        title = document.title;
    }
    pairs.emplace_back("{metadata.title}", title);
    auto sidecar_or = [&hints](const char* key, const std::optional<std::string>& fallback) {
        if (auto v = sidecar_metadata_value(hints, key)) return *v;
        return fallback.value_or(std::string());
    };
    pairs.emplace_back("{metadata.subtitle}", sidecar_or("subtitle", document.subtitle));
    pairs.emplace_back("{metadata.description}", sidecar_or("description", document.description));
    for (const auto& [key, value] : hints.metadata) pairs.emplace_back("{metadata." + key + "}", value);
    for (const auto& [key, value] : document_metadata_map(document)) {
        const std::string lower = utf8::ascii_lower(key);
        // A sidecar key overrides every case form of a document key. Example: with document
        // "Author" and sidecar "author", only {metadata.author} is produced, with the sidecar's
        // value, and {metadata.Author} is not produced at all.
        if (hints.metadata.count(lower) != 0) continue;
        pairs.emplace_back("{metadata." + key + "}", value);
        pairs.emplace_back("{metadata." + lower + "}", value);
    }
    std::vector<Replacement> views;
    views.reserve(pairs.size());
    // Each replacement is built from the finished pairs, in order: title, subtitle, description,
    // sidecar keys, then document keys under both spellings.
    for (const auto& [placeholder, value] : pairs) views.emplace_back(placeholder, value);
    return tpl(text, views);
}

}  // namespace vf::docs
