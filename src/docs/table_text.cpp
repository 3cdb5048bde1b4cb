/*
 * Converts between table-data text and rows of cells. Text is split into lines at line feeds, each
 * line is split into trimmed cells at runs of two or more spaces, and rows are joined back with
 * two spaces and line feeds. The three functions share no state.
 */
#include "docs/table_text.hpp"

#include "support/utf8.hpp"

namespace vf::docs {

std::vector<std::string> split_table_row(std::string_view line) {
    std::vector<std::string> cells;
    std::size_t cell_start = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != ' ') {
            ++i;
            continue;
        }
        // A single space stays inside the cell; only a run of two or more ends it, so "a b  c"
        // gives "a b" and "c".
        std::size_t run_end = i;
        while (run_end < line.size() && line[run_end] == ' ') ++run_end;
        if (run_end - i >= 2) {
            cells.emplace_back(utf8::trim(line.substr(cell_start, i - cell_start)));
            cell_start = run_end;
        }
        i = run_end;
    }
    cells.emplace_back(utf8::trim(line.substr(cell_start)));
    return cells;
}

std::vector<std::string_view> table_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        // With no further line feed the rest of the text is the last line, so empty text gives one
        // empty line and a trailing line feed gives an empty last line.
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // A carriage return on the last line, with no line feed after it, is kept.
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::string rows_to_table_data(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r != 0) out += '\n';
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c != 0) out += "  ";
            out += rows[r][c];
        }
    }
    return out;
}

}  // namespace vf::docs
