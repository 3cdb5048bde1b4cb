#pragma once

#include <toml++/toml.h>

#include <string_view>

#include "support/error.hpp"

namespace vf {

// Reads a whole TOML text into its document tree: dotted keys and inline
// tables become nested tables, and a key defined twice is an error. The error
// is the reader's description followed by " at line L column C" when it has a
// place.
//
// The reader builds and frees nested tables recursively, and every '.' of a
// dotted key or table header adds a level, so a line with more than 1024 dots
// outside strings and comments is refused before the text is parsed with
// "too many dotted key parts (more than 1024)". Real files need a handful per
// line.
Result<toml::table> parse_toml(std::string_view text);

}  // namespace vf
