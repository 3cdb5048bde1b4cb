#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

namespace vf::lsp {

// A place in a document: 0-based line index and the offset in the line in
// UTF-16 code units.
struct Position {
    std::uint32_t line = 0;
    std::uint32_t character = 0;

    friend bool operator==(const Position&, const Position&) = default;
};

// From `start` to `end`, the end exclusive.
struct Range {
    Position start;
    Position end;

    friend bool operator==(const Range&, const Range&) = default;
};

// One diagnostic as the editor receives it.
struct LspDiagnostic {
    Range range;
    std::uint8_t severity = 1;  // 1 error, 2 warning
    std::string code;
    std::string source = "vellumforge";
    std::string message;

    friend bool operator==(const LspDiagnostic&, const LspDiagnostic&) = default;
};

// The diagnostics of one document text: those of the compile pipeline (the text
// read as a mixed source), then the Rust preflight finding when a model was
// built. Never fails.
std::vector<LspDiagnostic> analyze_source(std::string_view text);

// The non-empty pieces of `message` between single quotes: the pieces at odd
// positions after splitting at every '\''.
std::vector<std::string_view> quoted_fragments(std::string_view message);

// The range of a diagnostic spanning the 1-based lines start_line..end_line: the
// first occurrence of the last quoted fragment of `message` found on those
// lines (trying the fragments from the last to the first), else the lines.
Range diagnostic_range(std::string_view text, std::uint64_t start_line, std::uint64_t end_line,
                       std::string_view message);
// From the start of start_line to the end of end_line, both limited to the last line.
Range line_range(std::string_view text, std::uint64_t start_line, std::uint64_t end_line);
// The whole document.
Range document_range(std::string_view text);

// JSON forms, members in field order.
Json to_json(const Position& position);
Json to_json(const Range& range);
Json to_json(const LspDiagnostic& diagnostic);

// The textDocument/publishDiagnostics notification for one document text;
// "version" is null when there is none.
Json publish_diagnostics(std::string_view uri, std::optional<std::int64_t> version, std::string_view text);
// The same notification with no diagnostics and no "version", for a closed document.
Json clear_diagnostics(std::string_view uri);

}  // namespace vf::lsp
