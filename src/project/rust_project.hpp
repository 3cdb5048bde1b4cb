#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/error.hpp"

namespace vf::project {

// The project name of a directory as typed: its last component, which must be
// valid UTF-8 text. Fails with "invalid project directory name: {}" (for
// example for "." or "..").
Result<std::string> project_directory_name(const std::filesystem::path& target);

// Finishes a project made from the Rust starter tree: the starter source
// `input.vfg` becomes `<name>.vfg` (renamed, or replaced by a copy of
// `custom_source`, which is already canonical), then the manifest is written
// with standalone false. A file is never copied onto itself, and the custom
// source is never deleted, even when it is the starter's path.
Status finalize_rust_project(const std::filesystem::path& target,
                             const std::optional<std::filesystem::path>& custom_source);

}  // namespace vf::project
