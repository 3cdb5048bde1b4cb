#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rust_projection/model.hpp"
#include "support/error.hpp"

namespace vf::rust {

// The texts of the two Cargo packages of a VellumForge Rust project: the
// machine-owned projection crate and the human-owned implementation crate
// that depends on it. Pure functions; the command layer writes the files.

// A Cargo package name made from a directory name: ASCII capitals lower-cased,
// ASCII lower-case letters, digits, '-' and '_' kept, every other character
// (one per Unicode scalar value) becomes '-'. The empty name gives
// "vellumforge". Cargo wants a name that starts with a letter or '_' and is no
// Rust keyword as a crate identifier, so any other result gets the prefix
// "vf-". Applying the function to its own result changes nothing.
std::string cargo_package_name(std::string_view name);

// Whether `name` is a package name that the templates may write: ASCII
// letters, digits, '-' and '_', starting with a letter or '_', and its crate
// identifier a Rust identifier that is no keyword.
bool is_cargo_package_name(std::string_view name);

// The identifier under which Rust source refers to a package: every '-'
// becomes '_'.
std::string crate_identifier(std::string_view package_name);

// The projection crate's Cargo.toml for the package `package_name` (already
// made by cargo_package_name).
std::string projection_crate_cargo_toml(std::string_view package_name);

// The implementation crate's Cargo.toml: the package `package_name`, depending
// on the projection crate `dependency_name` at the relative path
// `dependency_path`. Values are written as escaped TOML strings.
std::string implementation_cargo_toml(std::string_view package_name, std::string_view dependency_name,
                                      std::string_view dependency_path);

// The type text of the implementation template: the renderer's type text.
std::string render_implementation_type(const RustType& type);

// The implementation crate's src/main.rs: one unit struct per trait of the
// model implementing it with todo!() bodies, and a main that prints the ready
// line. `crate_identifier` names the projection crate.
std::string render_rust_dependency_implementation_template(const RustProjectionModel& model,
                                                           std::string_view crate_identifier);

// The first name that the implementation template would write (trait, method,
// parameter, named type or error name) that is not a Rust identifier or is a
// keyword; none when every name may be written. A model read back from a
// hand-edited projection.json is checked with this before it is rendered.
std::optional<std::string> first_invalid_template_name(const RustProjectionModel& model);

// The first name that the implementation template would write twice in one
// scope, which Rust refuses: a trait named like an earlier one, a method like
// an earlier one of its trait, or a parameter like an earlier one of its
// method. None when every name is alone in its scope. Checked with
// first_invalid_template_name on a model read back from projection.json.
std::optional<std::string> first_repeated_template_name(const RustProjectionModel& model);

// The relative path from directory `from` to directory `to`, with '/' as
// separator: ".." for each component of `from` after the common part, then the
// rest of `to`. Fails with "projected Rust path is not valid UTF-8".
Result<std::string> pathdiff_for_include(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vf::rust
