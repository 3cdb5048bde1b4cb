#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "project/manifest.hpp"
#include "support/error.hpp"

namespace vf::project {

// The projection crate and the implementation crate are directories that the
// Rust workflow replaces as a whole: the crate on every `project rust`, the
// implementation on `implement rust --force`. The checks here make sure that
// such a directory, as the manifest names it, can only ever hold what the
// workflow itself put there. They read file metadata and never write.

// `path` with "." and ".." resolved lexically and without a trailing separator.
std::filesystem::path normal_path(const std::filesystem::path& path);

// Whether `inner` is `outer` or lies below it, component by component after
// lexical normalisation.
bool path_is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

// The first existing component below `base` on the way to `target` (`target`
// included) that is a symbolic link; none when there is none.
std::optional<std::filesystem::path> first_symbolic_link(const std::filesystem::path& base,
                                                         const std::filesystem::path& target);

// A manifest value naming a directory that the workflow replaces must be a
// relative path without ".." components: "{key} must be a relative path inside
// the project directory without '..': {value}".
Status check_relative_project_path(std::string_view key, std::string_view value);

// The projection crate root derived from projection.rust.output: relative
// without "..", strictly below the project directory, reached without
// symbolic links, holding neither the manifest, the project's source nor the
// implementation crate, and not lying inside the implementation crate.
Status check_projection_crate_root(const std::filesystem::path& project_dir, const ProjectManifest& manifest,
                                   const std::filesystem::path& crate_root);

// The implementation root named by implementation.rust.path: not blank,
// relative without "..", strictly below the project directory, reached
// without symbolic links, holding neither the manifest, the project's source
// nor the projection crate, and not lying inside the projection crate.
Status check_implementation_root(const std::filesystem::path& project_dir, const ProjectManifest& manifest,
                                 const std::filesystem::path& root, const std::filesystem::path& crate_root);

// What lies at a projection crate root before it is regenerated.
enum class CrateRootState {
    Absent,     // nothing there
    Empty,      // an empty directory
    Generated,  // a crate as `project rust` writes it, with at most Cargo's
                // target/ and Cargo.lock besides
};

// Looks at a crate root without following symbolic links. A symbolic link, a
// file, or a directory with anything else in it fails, and nothing may be
// deleted then.
Result<CrateRootState> inspect_projection_crate_root(const std::filesystem::path& crate_root);

}  // namespace vf::project
