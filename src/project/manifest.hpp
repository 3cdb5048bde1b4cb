#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace vf::project {

// The file that makes a directory a project of the Rust workflow.
inline constexpr std::string_view kManifestFileName = "vellumforge.toml";

// [project]
struct ProjectSection {
    std::string source;
    bool standalone = false;
};

// [projection.rust]
struct RustProjectionSection {
    std::string output;
    std::optional<std::string> projection_json;
};

// [projection]
struct ProjectionSection {
    RustProjectionSection rust;
};

// [implementation.rust]
struct RustImplementationSection {
    std::string path;
    std::string template_;
};

// [implementation]
struct ImplementationSection {
    RustImplementationSection rust;
};

// The project manifest `vellumforge.toml`. Strings are kept exactly as
// written; keys the record does not know are ignored at every level.
struct ProjectManifest {
    ProjectSection project;
    ProjectionSection projection;
    std::optional<ImplementationSection> implementation;
};

// Reads a manifest from its whole text. The error is the reader's own: a TOML
// syntax error or a key given twice (with its line and column), a missing
// required key, or a value of the wrong type (with the key path).
Result<ProjectManifest> parse_project_manifest(std::string_view text);

// `<project_dir>/vellumforge.toml`.
std::filesystem::path manifest_path(const std::filesystem::path& project_dir);

// Which command reads the manifest: they report an unreadable file differently.
enum class ManifestReader { ProjectRust, ImplementRust };

// Reads and parses `<project_dir>/vellumforge.toml`. An unreadable file fails
// with the reader's own message ("project mode requires {} when ..." for
// `project rust`, "failed to read project manifest: {}" for `implement rust`),
// an unparsable one with "failed to parse project manifest: {}"; the
// underlying error is the cause. No value checks are made here.
Result<ProjectManifest> read_project_manifest(const std::filesystem::path& project_dir, ManifestReader reader);

// The value checks of `project rust`, in order: project.source and
// projection.rust.output not blank; when [implementation.rust] is present, its
// path not blank and its template exactly "binary" or "library"; then no path
// value holding a NUL character ("{key} must not contain a NUL character").
Status check_project_rust_manifest(const ProjectManifest& manifest);

// The value checks of `implement rust`, in order: [implementation.rust]
// present, its template exactly "binary", no path value holding a NUL
// character.
Status check_implement_rust_manifest(const ProjectManifest& manifest);

// The root of the Rust projection crate: `output` joined to the project
// directory must lie directly in a directory named `src`, whose parent is the
// crate root.
Result<std::filesystem::path> rust_projection_crate_root(const std::filesystem::path& project_dir,
                                                         std::string_view output);

// `project rust` on a project directory: reads the manifest and applies its
// value checks (the crate root is derived separately, where it is needed).
Result<ProjectManifest> load_project_rust_manifest(const std::filesystem::path& project_dir);

// `implement rust` on a project directory: reads the manifest, applies its
// value checks and derives the projection crate root.
struct ImplementRustManifest {
    ProjectManifest manifest;
    std::filesystem::path crate_root;
};
Result<ImplementRustManifest> load_implement_rust_manifest(const std::filesystem::path& project_dir);

// The string `package.name` of a Cargo manifest's text: none when the table or
// the key is missing or the value is not a string. The error is the TOML
// reader's, for a text that is not TOML.
Result<std::optional<std::string>> read_cargo_package_name(std::string_view text);

// `text` as a TOML basic string, quotes included.
std::string toml_basic_string(std::string_view text);

// The manifest that a new Rust project starts with: the given source and
// standalone flag, the projection crate under projected/rust and a binary
// implementation crate under implementation/rust.
std::string rust_project_manifest_text(std::string_view source_name, bool standalone);

// Writes that manifest to `<dir>/vellumforge.toml`, replacing any existing
// file; fails with "failed to write project manifest in {}" (the directory).
Status write_rust_project_manifest(const std::filesystem::path& dir, std::string_view source_name, bool standalone);

}  // namespace vf::project
