/*
 * Resolves page assets on the file system. FsAssetResolver reads paths as given and rejects an
 * empty one. RootedAssetResolver joins relative paths onto its root before reading.
 */
#include "docs/assets.hpp"

#include "support/file_io.hpp"

namespace vf::docs {

Result<std::string> FsAssetResolver::read_text(const std::string& path) const {
    if (path.empty()) return Error("empty path");
    return read_text_file(path);
}

Result<std::string> FsAssetResolver::read_bytes(const std::string& path) const {
    if (path.empty()) return Error("empty path");
    return read_binary_file(path);
}

std::string RootedAssetResolver::resolve(const std::string& path) const {
    const std::filesystem::path p(path);
    // operator/ would also let an absolute path replace the root; returning early keeps the string
    // exactly as given.
    if (p.is_absolute()) return path;
    return (root_ / p).string();
}

Result<std::string> RootedAssetResolver::read_text(const std::string& path) const {
    return read_text_file(resolve(path));
}

Result<std::string> RootedAssetResolver::read_bytes(const std::string& path) const {
    return read_binary_file(resolve(path));
}

}  // namespace vf::docs
