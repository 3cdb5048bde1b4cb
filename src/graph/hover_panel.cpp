/*
 * Builds the text and link targets of a node's hover panel. The lines give the node's identity
 * and, for each provenance record, its path, source file, span and evidence, with fixed
 * placeholder lines when there are no records. The panel height is worked out from the record
 * count without building the lines, so its count must match the lines built here. Links join a
 * record's file onto an optional root and percent-escape a few characters.
 */
#include "graph/hover_panel.hpp"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <limits>

#include "graph/svg_text.hpp"

namespace vf::graph {

namespace {

constexpr std::int32_t kLinePitch = 20;
constexpr std::int32_t kPanelPadding = 32;

}  // namespace

void push_provenance_lines(std::vector<std::string>& lines, const GraphNodeProvenance& record) {
    lines.push_back("path: " + record.readable_path);
    lines.push_back("source: " + record.source_file);
    if (record.source_span) {
        const auto& span = *record.source_span;
        // Start line and column, an en dash, then end line and column, e.g. "span: 3:5–7:1".
        lines.push_back("span: " + std::to_string(span.start_line) + ":" + std::to_string(span.start_column) +
                        "\u2013" + std::to_string(span.end_line) + ":" + std::to_string(span.end_column));
    } else {
        lines.emplace_back("span: not recorded");
    }
    lines.push_back("evidence: " + record.evidence_kind + " \u00b7 " + record.rust_path);
}

std::vector<std::string> node_tooltip_panel_lines(const PositionedNode& node) {
    std::vector<std::string> lines;
    // A node without provenance always gets exactly seven lines, four of them placeholders.
    if (node.provenance.empty()) {
        lines.reserve(7);
        lines.push_back("Canonical ID: " + node.id);
        lines.push_back("Kind: " + node.kind);
        lines.push_back("Multiplicity: " + std::to_string(node.multiplicity));
        lines.emplace_back("path: not recorded");
        lines.emplace_back("source: not recorded");
        lines.emplace_back("span: not recorded");
        lines.emplace_back("evidence: not attached");
        return lines;
    }
    // Each record adds its Canonical ID plus four provenance lines, and Kind and Multiplicity come
    // once after the first ID, so n records give 2 + 5n lines.
    lines.reserve(2 + node.provenance.size() * 5);
    for (std::size_t k = 0; k < node.provenance.size(); ++k) {
        const auto& record = node.provenance[k];
        lines.push_back("Canonical ID: " + record.canonical_id);
        if (k == 0) {
            lines.push_back("Kind: " + node.kind);
            lines.push_back("Multiplicity: " + std::to_string(node.multiplicity));
        }
        push_provenance_lines(lines, record);
    }
    return lines;
}

std::int32_t panel_height_for_lines(std::size_t line_count) {
    // The cap keeps lines x 20 + 32 within int32. For example, 3 records give 17 lines and a
    // height of 372.
    constexpr auto kMaxLines =
        static_cast<std::size_t>((std::numeric_limits<std::int32_t>::max() - kPanelPadding) / kLinePitch);
    return static_cast<std::int32_t>(std::min(line_count, kMaxLines)) * kLinePitch + kPanelPadding;
}

std::int32_t node_tooltip_panel_height(const PositionedNode& node) {
    // Must match the line counts built by node_tooltip_panel_lines.
    const std::size_t lines = node.provenance.empty() ? 7 : 2 + node.provenance.size() * 5;
    return panel_height_for_lines(lines);
}

std::string uri_path_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case ' ':
                out += "%20";
                break;
            case '#':
                out += "%23";
                break;
            // Percent signs already in the path are escaped too, so they are not read as escapes.
            case '%':
                out += "%25";
                break;
            case '?':
                out += "%3F";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string source_link_href(const std::optional<std::string>& root, SvgSourceLinks mode,
                             const GraphNodeProvenance& record) {
    // An absent root joins onto an empty path, which leaves the source file alone; an absolute
    // source file replaces the root.
    const std::filesystem::path joined = std::filesystem::path(root.value_or(std::string())) / record.source_file;
    std::string path = lossy_utf8(joined.string());
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    const std::string escaped = uri_path_escape(path);
    // Any other mode, None included, gives the file form.
    if (mode == SvgSourceLinks::Vscode) {
        const std::uint64_t line = record.source_span ? record.source_span->start_line : 1;
        const std::uint64_t column = record.source_span ? record.source_span->start_column : 1;
        return "vscode://file" + escaped + ":" + std::to_string(line) + ":" + std::to_string(column);
    }
    return "file://" + escaped;
}

}  // namespace vf::graph
