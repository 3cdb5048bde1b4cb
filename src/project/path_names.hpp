#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vf::project {

// Names of a path read component by component: repeated and trailing '/' and
// inner "." components do not count, so "demo/", "demo/." and "./demo" all
// end in the name "demo".

// The last component when it is a name; none for a path that ends in "..",
// is "." or "/", or is empty.
std::optional<std::string> last_name(std::string_view path);

// The path without its last component; none when nothing is left to remove
// (the root, or an empty path). A single relative component has the empty
// path as its parent.
std::optional<std::string> parent_path(std::string_view path);

}  // namespace vf::project
