/*
 * Finishes a new Rust project directory. It derives the project name from the target path, turns
 * the starter source input.vfg into <name>.vfg (by rename, or by replacing it with a copy of a
 * custom source), then writes the manifest. Existence and identity tests pass error codes, so a
 * failing `symlink_status` or `equivalent` reads as absent or as different rather than throwing.
 */
#include "project/rust_project.hpp"

#include <system_error>

#include "project/manifest.hpp"
#include "project/path_names.hpp"
#include "support/file_io.hpp"
#include "support/utf8.hpp"

namespace vf::project {

namespace fs = std::filesystem;

namespace {

bool exists_any_kind(const fs::path& path) {
    std::error_code ec;
    // `symlink_status` does not follow links, so a dangling link still counts as existing.
    return fs::exists(fs::symlink_status(path, ec));
}

// True when both paths name the same existing file.
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // `equivalent` reports false with an error when either path is missing, so only two existing
    // paths to one file match.
    return fs::equivalent(a, b, ec) && !ec;
}

// Copies the custom source the user named, which may be a pipe.
Status copy_file_contents(const fs::path& from, const fs::path& to) {
    // The whole source is read into memory before anything is written.
    auto bytes = read_binary_file(from.string(), FileKinds::RegularOrStream);
    if (!bytes) return std::move(bytes).error();
    return write_file(to.string(), *bytes);
}

}  // namespace

Result<std::string> project_directory_name(const fs::path& target) {
    // `last_name` works on the path as typed, so "demo/" gives "demo", while "." and ".." give
    // none and produce the error.
    auto name = last_name(target.native());
    if (!name || !utf8::is_valid(*name)) return Error("invalid project directory name: " + target.string());
    return std::move(*name);
}

Status finalize_rust_project(const fs::path& target, const std::optional<fs::path>& custom_source) {
    auto name = project_directory_name(target);
    if (!name) return std::move(name).error();
    const std::string source_name = *name + ".vfg";
    const fs::path starter = target / "input.vfg";
    const fs::path destination = target / source_name;

    if (custom_source) {
        // This avoids truncating a file by copying it onto itself, for example when the custom
        // source is already <name>.vfg.
        if (!same_file(*custom_source, destination)) {
            if (auto copied = copy_file_contents(*custom_source, destination); !copied) {
                return std::move(copied).error().context("failed to copy custom VFG source from " +
                                                         custom_source->string() + " to " + destination.string());
            }
        }
        // The starter is removed only if it is neither the destination nor the custom source. A
        // custom source at target/input.vfg is therefore kept.
        if (exists_any_kind(starter) && starter != destination && !same_file(starter, destination) &&
            !same_file(starter, *custom_source)) {
            std::error_code ec;
            fs::remove(starter, ec);
            if (ec) return file_system_error(ec).context("failed to remove starter VFG source: " + starter.string());
        }
    } else if (exists_any_kind(starter) && starter != destination && !same_file(starter, destination)) {
        std::error_code ec;
        fs::rename(starter, destination, ec);
        if (ec) {
            return file_system_error(ec).context("failed to rename Rust starter source from " + starter.string() +
                                                 " to " + destination.string());
        }
    }
    return write_rust_project_manifest(target, source_name, false);
}

}  // namespace vf::project
