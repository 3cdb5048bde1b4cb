/*
 * Splits a path string into components and answers "last name" and "parent" questions from them.
 * Both public functions go through `components`, which records a leading '/' as the root and drops
 * empty components and every "." except a leading one of a relative path. That is why "demo/",
 * "demo/." and "./demo" all end in "demo", and why "/" has no parts at all.
 */
#include "project/path_names.hpp"

#include <vector>

namespace vf::project {

namespace {

struct Components {
    bool root = false;
    std::vector<std::string_view> parts;  // "." only as the first part of a relative path
};

Components components(std::string_view path) {
    Components out;
    std::size_t pos = 0;
    if (!path.empty() && path.front() == '/') {
        out.root = true;
        pos = 1;
    }
    bool first = true;
    // `<=` lets the loop run once more when the path ends in '/': `pos` then equals the size and
    // yields an empty part, which is skipped.
    while (pos <= path.size()) {
        const std::size_t slash = path.find('/', pos);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view part = path.substr(pos, end - pos);
        if (part == ".") {
            // Keeping a leading "." of a relative path gives "./demo" the parent "." rather than
            // "". Any later "." is dropped, so "./." keeps only its first part.
            if (first && !out.root) out.parts.push_back(part);
        } else if (!part.empty()) {
            out.parts.push_back(part);
        }
        // `first` is cleared by the first non-empty part, so a "." after a real name, as in
        // "demo/.", is never kept.
        if (!part.empty()) first = false;
        if (slash == std::string_view::npos) break;
        pos = slash + 1;
    }
    return out;
}

}  // namespace

std::optional<std::string> last_name(std::string_view path) {
    const Components c = components(path);
    if (c.parts.empty()) return std::nullopt;
    const std::string_view last = c.parts.back();
    if (last == "." || last == "..") return std::nullopt;
    return std::string(last);
}

std::optional<std::string> parent_path(std::string_view path) {
    const Components c = components(path);
    if (c.parts.empty()) return std::nullopt;
    std::string parent = c.root ? "/" : "";
    // Joins every part but the last. Traces: "a/b/" gives "a", "/a" gives "/", and "demo" gives
    // the empty string, not none.
    for (std::size_t i = 0; i + 1 < c.parts.size(); ++i) {
        if (i > 0) parent += '/';
        parent += c.parts[i];
    }
    return parent;
}

}  // namespace vf::project
