#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vf::docs {

// Table data as text: one row per line, cells separated by runs of two or
// more space characters (U+0020 only: a single space, tabs and commas belong
// to the cell). Each cell is trimmed of white space; the text after the last
// run is always a cell, so "  a" gives an empty first cell and "a  " an
// empty last one.
std::vector<std::string> split_table_row(std::string_view line);

// The lines of a text split at line feeds, a carriage return before a line
// feed dropped with it.
std::vector<std::string_view> table_lines(std::string_view text);

// Rows as table-data text: cells joined with two spaces, rows with line
// feeds, no line feed at the end.
std::string rows_to_table_data(const std::vector<std::vector<std::string>>& rows);

}  // namespace vf::docs
