#include "docs/navigation.hpp"

#include "docs/blocks.hpp"
#include "docs/inline.hpp"
#include "docs/templates.hpp"

namespace vf::docs {

namespace {

using namespace narrative;

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

struct OutlineItem {
    std::string label;
    std::string anchor;
    unsigned level = 1;
    std::vector<std::size_t> children;  // positions in the flat entry list
};

}  // namespace

const TextMap& document_metadata_map(const Document& document) {
    if (document.cover && !document.cover->metadata.empty()) return document.cover->metadata;
    return document.metadata;
}

std::optional<std::string> doc_metadata_value(const Document& document, std::string_view key) {
    const TextMap& map = document_metadata_map(document);
    std::string capitalised(key);
    if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z') {
        capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
    }
    for (const std::string& candidate : {capitalised, std::string(key), ascii_upper(key)}) {
        if (const auto it = map.find(candidate); it != map.end()) return it->second;
    }
    return std::nullopt;
}

std::string render_outline(const std::vector<Node>& nodes, std::optional<std::uint8_t> max_depth) {
    std::vector<OutlineItem> entries;
    for (const Node& node : nodes) {
        if (const auto* s = node.get_if<SectionNode>()) {
            entries.push_back(OutlineItem{s->number + " " + s->title,
                                          section_anchor(*s),
                                          s->level == 0 ? 1u : static_cast<unsigned>(s->level),
                                          {}});
        }
    }
    // The tree: an entry hangs below the nearest open entry one level up; an
    // entry deeper than its place allows is left out (a level-3 section
    // straight after a level-1 section), as is one above the first level.
    std::vector<std::size_t> roots;
    std::vector<std::size_t> open;  // the chain of entries at levels 1, 2, ...
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const unsigned level = entries[i].level;
        while (open.size() >= level) open.pop_back();
        if (open.size() + 1 != level) continue;  // skips levels: missing from the outline
        if (open.empty()) {
            roots.push_back(i);
        } else {
            entries[open.back()].children.push_back(i);
        }
        open.push_back(i);
    }
    const unsigned open_depth = max_depth ? (*max_depth == 0 ? 1u : *max_depth) : 2u;

    std::string out = "<ul class=\"pwz-outline-tree\">";
    auto link = [&out](const OutlineItem& item) {
        out += "<a class=\"pwz-outline-link\" href=\"#";
        append_escaped(out, item.anchor);
        out += "\">";
        append_escaped(out, item.label);
        out += "</a>";
    };
    // Depth first with an explicit stack: (list of positions, next index).
    std::vector<std::pair<const std::vector<std::size_t>*, std::size_t>> stack{{&roots, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            if (!stack.empty()) out += "</ul></details></li>";
            continue;
        }
        const OutlineItem& item = entries[(*list)[next++]];
        out += "<li>";
        if (item.children.empty()) {
            out += "<div class=\"pwz-outline-row\"><span class=\"pwz-outline-spacer\" aria-hidden=\"true\"></span>";
            link(item);
            out += "</div></li>";
            continue;
        }
        out += item.level < open_depth ? "<details open>" : "<details>";
        out +=
            "<summary><div class=\"pwz-outline-row\"><span class=\"pwz-outline-toggle\" aria-hidden=\"true\"></span>";
        link(item);
        out += "</div></summary><ul>";
        stack.emplace_back(&item.children, 0);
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
        for (const char c : escaped) {
            if (c == '\n') {
                out += "<br/>\n";
            } else {
                out += c;
            }
        }
        out += "</p>";
    }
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
        const std::string lower = ascii_lower(key);
        if (hints.metadata.count(lower) != 0) continue;
        pairs.emplace_back("{metadata." + key + "}", value);
        pairs.emplace_back("{metadata." + lower + "}", value);
    }
    std::vector<Replacement> views;
    views.reserve(pairs.size());
    for (const auto& [placeholder, value] : pairs) views.emplace_back(placeholder, value);
    return tpl(text, views);
}

}  // namespace vf::docs
