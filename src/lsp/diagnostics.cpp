/*
 * Turns compile results into LSP diagnostics and the notifications that carry them. The text is
 * split into lines once. The frontend's 1-based line numbers become 0-based ranges clamped to the
 * text, with character offsets counted in UTF-16 units. When a message quotes something between
 * apostrophes, the range narrows to where that fragment appears. analyze_source gathers frontend
 * and Rust preflight findings, and publish_diagnostics wraps them in a JSON-RPC notification.
 */
#include "lsp/diagnostics.hpp"

#include <algorithm>

#include "frontend/compile.hpp"
#include "rust_projection/projector.hpp"
#include "support/utf8.hpp"

namespace vf::lsp {

namespace {

// The lines of a text: pieces between line feeds, a carriage return before a
// line feed dropped; a final line feed starts no further line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Empty text gives no lines, and a final line feed adds no empty one: "a\r\nb\n" gives "a" and
    // "b".
    while (start < text.size()) {
        const auto lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        auto line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = lf + 1;
    }
    return lines;
}

// Code points, with those above U+FFFF counted twice. Bytes that are not a
// lead byte of a four-byte sequence or a continuation byte each start a code
// point, so this needs no decoding.
std::uint32_t utf16_length(std::string_view text) {
    std::uint64_t units = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) == 0x80) continue;
        // "é𝄞" counts 1 + 2 = 3 units: the two bytes of é start one code point, and the four-byte
        // 𝄞 counts two.
        units += c >= 0xF0 ? 2 : 1;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(units, UINT32_MAX));
}

std::uint64_t line_index(std::uint64_t line_number) { return line_number == 0 ? 0 : line_number - 1; }

std::uint32_t to_u32(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

Range line_range_of(const std::vector<std::string_view>& lines, std::uint64_t start_line, std::uint64_t end_line) {
    // Lines past the end clamp to the last line; with no lines, every position is 0:0.
    const std::uint64_t last = lines.empty() ? 0 : lines.size() - 1;
    const auto first = std::min(line_index(start_line), last);
    const auto end = std::min(line_index(end_line), last);
    const std::uint32_t end_character = lines.empty() ? 0 : utf16_length(lines[end]);
    return Range{{to_u32(first), 0}, {to_u32(end), end_character}};
}

// Empty text still counts as one line, so whole-document ranges have a line to point at.
std::uint64_t line_count(const std::vector<std::string_view>& lines) { return lines.empty() ? 1 : lines.size(); }

Range diagnostic_range_of(const std::vector<std::string_view>& lines, std::uint64_t start_line, std::uint64_t end_line,
                          std::string_view message) {
    const auto fragments = quoted_fragments(message);
    const std::uint64_t last = lines.empty() ? 0 : lines.size() - 1;
    const auto first_index = std::min(line_index(start_line), last);
    // The unclamped end is compared, so a span that ends before its start skips the search and
    // falls back to the line range.
    const auto end_index = line_index(end_line);
    const auto last_index = std::min(end_index, last);
    if (!lines.empty() && end_index >= first_index) {
        // The last fragment is tried on every line before the one before it, and within one
        // fragment the earliest line wins: for "type 'Foo' in 'Bar'", a 'Bar' on any line beats
        // 'Foo'.
        for (auto f = fragments.rbegin(); f != fragments.rend(); ++f) {
            for (auto i = first_index; i <= last_index; ++i) {
                const auto at = lines[i].find(*f);
                if (at == std::string_view::npos) continue;
                // Offsets count the UTF-16 units before the match, and the range stays on that one
                // line.
                const auto before = utf16_length(lines[i].substr(0, at));
                return Range{{to_u32(i), before}, {to_u32(i), to_u32(std::uint64_t{before} + utf16_length(*f))}};
            }
        }
    }
    return line_range_of(lines, start_line, end_line);
}

}  // namespace

std::vector<std::string_view> quoted_fragments(std::string_view message) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    std::size_t position = 0;
    // position counts the quotes passed so far, so odd pieces lie inside quotes: "a 'x' b '' c 'y"
    // gives "x" and "y". The empty piece at position 3 is dropped, and an unclosed last quote
    // still yields its tail.
    while (true) {
        const auto quote = message.find('\'', start);
        const auto piece =
            message.substr(start, quote == std::string_view::npos ? std::string_view::npos : quote - start);
        if (position % 2 == 1 && !piece.empty()) out.push_back(piece);
        if (quote == std::string_view::npos) break;
        start = quote + 1;
        ++position;
    }
    return out;
}

Range diagnostic_range(std::string_view text, std::uint64_t start_line, std::uint64_t end_line,
                       std::string_view message) {
    return diagnostic_range_of(split_lines(text), start_line, end_line, message);
}

Range line_range(std::string_view text, std::uint64_t start_line, std::uint64_t end_line) {
    return line_range_of(split_lines(text), start_line, end_line);
}

Range document_range(std::string_view text) {
    const auto lines = split_lines(text);
    return line_range_of(lines, 1, line_count(lines));
}

std::vector<LspDiagnostic> analyze_source(std::string_view text) {
    const auto lines = split_lines(text);
    const auto compilation = frontend::compile(text, false);
    std::vector<LspDiagnostic> out;
    out.reserve(compilation.diagnostics.size() + 1);
    for (const auto& d : compilation.diagnostics) {
        LspDiagnostic diagnostic;
        // A diagnostic with no source place covers the whole document.
        diagnostic.range = d.source ? diagnostic_range_of(lines, d.source->start_line, d.source->end_line, d.message)
                                    : line_range_of(lines, 1, line_count(lines));
        // Every severity other than Error is sent as a warning.
        diagnostic.severity = d.severity == frontend::FrontendSeverity::Error ? 1 : 2;
        diagnostic.code = d.code;
        diagnostic.message = d.message;
        out.push_back(std::move(diagnostic));
    }
    if (compilation.canonical) {
        // Preflight findings carry no lines, so they search all lines for their quoted fragments
        // and otherwise cover the whole document.
        for (auto& p : rust::RustProjector::preflight(compilation.canonical->model)) {
            LspDiagnostic diagnostic;
            diagnostic.range = diagnostic_range_of(lines, 1, line_count(lines), p.message);
            diagnostic.severity = 2;
            diagnostic.code = std::move(p.code);
            diagnostic.message = std::move(p.message);
            out.push_back(std::move(diagnostic));
        }
    }
    return out;
}

Json to_json(const Position& position) {
    Json out = Json::object();
    out["line"] = position.line;
    out["character"] = position.character;
    return out;
}

Json to_json(const Range& range) {
    Json out = Json::object();
    out["start"] = to_json(range.start);
    out["end"] = to_json(range.end);
    return out;
}

Json to_json(const LspDiagnostic& diagnostic) {
    Json out = Json::object();
    out["range"] = to_json(diagnostic.range);
    out["severity"] = diagnostic.severity;
    out["code"] = diagnostic.code;
    out["source"] = diagnostic.source;
    out["message"] = diagnostic.message;
    return out;
}

Json publish_diagnostics(std::string_view uri, std::optional<std::int64_t> version, std::string_view text) {
    Json diagnostics = Json::array();
    for (const auto& d : analyze_source(text)) diagnostics.push_back(to_json(d));
    Json params = Json::object();
    params["uri"] = std::string(uri);
    params["version"] = version ? Json(*version) : Json(nullptr);
    params["diagnostics"] = std::move(diagnostics);
    Json out = Json::object();
    out["jsonrpc"] = "2.0";
    out["method"] = "textDocument/publishDiagnostics";
    out["params"] = std::move(params);
    return out;
}

Json clear_diagnostics(std::string_view uri) {
    Json params = Json::object();
    params["uri"] = std::string(uri);
    params["diagnostics"] = Json::array();
    Json out = Json::object();
    out["jsonrpc"] = "2.0";
    out["method"] = "textDocument/publishDiagnostics";
    out["params"] = std::move(params);
    return out;
}

}  // namespace vf::lsp
