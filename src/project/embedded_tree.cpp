#include "project/embedded_tree.hpp"

#include <optional>
#include <system_error>

#include "project/path_names.hpp"
#include "support/file_io.hpp"
#include "support/overloaded.hpp"

namespace vf::project {

namespace fs = std::filesystem;

namespace {

bool is_kept(const fs::path& destination, const fs::path* keep) {
    if (keep == nullptr) return false;
    std::error_code ec;
    return fs::equivalent(destination, *keep, ec) && !ec;
}

// The tree is the program's own constant data, so its depth is fixed at build
// time and the walk may recurse.
Status write_tree(const EmbeddedDir& dir, const fs::path& target, bool force, const fs::path* keep) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return file_system_error(ec).context("failed to create directory: " + target.string());

    for (const EmbeddedEntry& entry : dir.entries) {
        Status status = std::visit(
            Overloaded{
                [&](const EmbeddedFile& file) -> Status {
                    const auto name = last_name(file.path);
                    if (!name) return Error("embedded file entry has no file name: " + std::string(file.path));
                    const fs::path destination = target / *name;
                    std::error_code exists_ec;
                    const bool exists = fs::exists(fs::symlink_status(destination, exists_ec));
                    if (exists && !force) return Error("file already exists: " + destination.string());
                    if (exists && is_kept(destination, keep)) return {};
                    auto written = write_file(destination.string(), file.bytes());
                    if (!written)
                        return std::move(written).error().context("failed to write file: " + destination.string());
                    return {};
                },
                [&](const EmbeddedDir& child) -> Status {
                    const auto name = last_name(child.path);
                    if (!name) return Error("embedded directory entry has no file name: " + std::string(child.path));
                    return write_tree(child, target / *name, force, keep);
                },
            },
            entry.value);
        if (!status) return status;
    }
    return {};
}

// The first directory of the tree that exists below `target` as a symbolic
// link. Files written there would land wherever the link points, so the whole
// tree is looked at before the first write. Links to files need no check: a
// file is written beside its destination and renamed over it, which replaces
// the link itself.
std::optional<fs::path> linked_directory(const EmbeddedDir& dir, const fs::path& target) {
    for (const EmbeddedEntry& entry : dir.entries) {
        const auto* child = std::get_if<EmbeddedDir>(&entry.value);
        if (child == nullptr) continue;
        const auto name = last_name(child->path);
        if (!name) continue;
        const fs::path path = target / *name;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (fs::is_symlink(status)) return path;
        if (status.type() != fs::file_type::directory) continue;
        if (auto link = linked_directory(*child, path)) return link;
    }
    return std::nullopt;
}

Status write_checked_tree(const EmbeddedDir& tree, const fs::path& target, bool force, const fs::path* keep) {
    if (auto link = linked_directory(tree, target)) {
        return Error("refusing to write starter files below " + target.string() +
                     ": the path leads through a symbolic link: " + link->string());
    }
    return write_tree(tree, target, force, keep);
}

}  // namespace

Status write_dir_recursive(const EmbeddedDir& tree, const fs::path& target, bool force) {
    return write_checked_tree(tree, target, force, nullptr);
}

Status write_dir_recursive_keeping(const EmbeddedDir& tree, const fs::path& target, bool force, const fs::path& keep) {
    return write_checked_tree(tree, target, force, &keep);
}

}  // namespace vf::project
