#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/commands.hpp"
#include "support/error.hpp"

namespace vf::cli {

// `implement rust`: finds the project or projection crate at PROJECT (made
// canonical) or in the working directory and creates its implementation
// crate. A directory holding vellumforge.toml is a project; one holding
// Cargo.toml, projection.json and src/lib.rs is a projection crate, which is
// implemented through the project two levels up when there is one.
Status implement_rust(const std::optional<std::string>& project, bool force);

// The project form: the implementation goes where the manifest's
// [implementation.rust] section says, depending on the crate that
// projection.rust.output names. Every input is read and checked before
// anything is removed or written.
Status implement_rust_manifest_project(const std::filesystem::path& project_dir, bool force);

// The crate form: the implementation goes into the sibling directory named
// after the crate directory with "-implementation" appended.
Status implement_rust_projection_crate(const std::filesystem::path& crate_dir, bool force);

// `implement rust` with its arguments.
Status run_implement_rust(const ImplementRust& args);

}  // namespace vf::cli
