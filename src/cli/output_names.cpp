#include "cli/output_names.hpp"

#include <optional>
#include <string_view>

#include "support/file_io.hpp"

namespace vf::cli {

namespace {

struct SplitPath {
    std::string parent;  // empty when the path has no parent part
    std::string stem;
};

// The last component of the path with its parent, following the usual path
// rules: repeated and trailing separators are ignored, and "." components
// other than a leading one are dropped. No last component: an empty path, a
// root, or a path ending in "..".
std::optional<SplitPath> split(const std::string& input) {
    std::string_view path = input;
    // Drop trailing separators and "." components ("a/b/." names b).
    for (;;) {
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
            path.remove_suffix(2);
            if (path.empty()) return std::nullopt;  // "/." is the root
            continue;
        }
        break;
    }
    if (path.empty() || path == "/" || path == ".") return std::nullopt;
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "..") return std::nullopt;
    std::string_view parent = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    // The parent keeps one separator; a bare "/" parent stays the root.
    while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);

    std::string_view stem = name;
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot != 0) stem = name.substr(0, dot);
    return SplitPath{std::string(parent), std::string(stem)};
}

Result<std::string> derive(const std::string& input, const std::string& file_suffix) {
    auto parts = split(input);
    if (!parts) return Error("cannot derive output name from input path: " + input);
    const std::string file_name = parts->stem + "." + file_suffix;
    if (parts->parent.empty()) return file_name;
    if (parts->parent == "/") return "/" + file_name;
    return parts->parent + "/" + file_name;
}

}  // namespace

Result<std::string> default_json_output(const std::string& input, const std::string& kind) {
    return derive(input, kind + ".json");
}

Result<std::string> default_text_output(const std::string& input, const std::string& kind) {
    return derive(input, kind + ".txt");
}

Result<std::string> default_named_output(const std::string& input, const std::string& name) {
    return derive(input, name);
}

Status check_default_output_source(const std::string& input, std::string_view option) {
    const NamedFile file = inspect_named_file(input);
    std::string_view what;
    if (file.descriptor) {
        what = "a file descriptor";
    } else if (file.kind == NamedFileKind::CharacterDevice) {
        what = "a character device";
    } else if (file.kind == NamedFileKind::BlockDevice) {
        what = "a block device";
    } else if (file.kind == NamedFileKind::Socket) {
        what = "a socket";
    } else {
        return {};
    }
    return Error("cannot derive output name from input path " + input + ", which names " + std::string(what) +
                 ": give an output path with " + std::string(option));
}

}  // namespace vf::cli
