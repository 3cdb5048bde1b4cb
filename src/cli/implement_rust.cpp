/*
 * Creates a Rust implementation crate that depends on an existing Rust projection crate.
 * implement_rust looks at the chosen directory and sends it either to the project form, driven by
 * the manifest, or to the crate form, driven by the crate directory alone. Both forms read and
 * check projection.json and Cargo.toml through read_projection_inputs, check that the target root
 * is absent, empty or allowed by --force, render Cargo.toml and src/main.rs, and hand them to
 * write_implementation, which builds them in a staged directory and installs it over the root.
 * Form changes only the wording of errors, not the steps.
 */
#include "cli/implement_rust.hpp"

#include <system_error>
#include <utility>

#include "cli/staged_directory.hpp"
#include "project/manifest.hpp"
#include "project/path_names.hpp"
#include "project/project_guards.hpp"
#include "rust_projection/crate_templates.hpp"
#include "rust_projection/projection_json.hpp"
#include "support/file_io.hpp"
#include "support/utf8.hpp"

namespace vf::cli {

namespace fs = std::filesystem;

namespace {

// Any error from the status call counts as "not a regular file", so directory detection falls
// through to the next candidate instead of failing.
bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The two ways of calling the command name their failures differently.
enum class Form { Project, Crate };

// What the implementation template is made from: the projection model and the
// projection crate's package name, both checked before they are written into
// Rust source and TOML.
struct ProjectionInputs {
    rust::RustProjectionModel model;
    std::string package_name;
};

// Checks run in a fixed order, and the first failure is returned: read projection.json, parse it,
// reject names that are not Rust identifiers or that repeat in one scope, then read Cargo.toml and
// require a usable package.name. In the project form a missing file is reported as a hint to run
// `project rust` first.
Result<ProjectionInputs> read_projection_inputs(const fs::path& crate_root, Form form) {
    const fs::path json_path = crate_root / "projection.json";
    auto json = read_text_file(json_path.string());
    if (!json) {
        return std::move(json).error().context(
            form == Form::Project ? "Rust implementation requires an existing Rust projection; run `project rust` "
                                    "first (missing " +
                                        json_path.string() + ")"
                                  : "failed to read Rust Projection Model JSON: " + json_path.string());
    }
    auto model = rust::read_projection_model_json(*json);
    if (!model) {
        return std::move(model).error().context("failed to parse Rust Projection Model JSON: " + json_path.string());
    }
    // The model's names are later written verbatim into the generated Rust source, so a bad name
    // is refused here rather than producing a crate that cannot compile.
    if (auto bad = rust::first_invalid_template_name(*model)) {
        return Error("Rust Projection Model JSON names '" + *bad +
                     "', which is not a Rust identifier: " + json_path.string());
    }
    if (auto repeated = rust::first_repeated_template_name(*model)) {
        return Error("Rust Projection Model JSON names '" + *repeated +
                     "' twice in one scope, which Rust refuses: " + json_path.string());
    }

    const fs::path cargo_path = crate_root / "Cargo.toml";
    auto cargo = read_text_file(cargo_path.string());
    if (!cargo) {
        return std::move(cargo).error().context(
            form == Form::Project ? "Rust implementation requires a Cargo projection crate; run `project rust` first "
                                    "(missing " +
                                        cargo_path.string() + ")"
                                  : "failed to read Rust projection Cargo.toml: " + cargo_path.string());
    }
    auto name = project::read_cargo_package_name(*cargo);
    if (!name)
        return std::move(name).error().context("failed to parse Rust projection Cargo.toml: " + cargo_path.string());
    // Parsing can succeed with no package.name at all; that empty optional is its own error,
    // separate from a parse failure.
    if (!*name) return Error("Rust projection Cargo.toml has no package.name");
    if (!rust::is_cargo_package_name(**name)) {
        return Error("Rust projection Cargo.toml names the package '" + **name +
                     "', which cannot be used as a Rust crate name: " + cargo_path.string());
    }
    return ProjectionInputs{std::move(*model), std::move(**name)};
}

// Whether the implementation root may be written: absent, an empty directory,
// or (with --force) any directory, which is then replaced. Reads only.
Status prepare_implementation_root(const fs::path& root, bool force) {
    std::error_code ec;
    const fs::file_status status = fs::status(root, ec);
    // A status error is treated like absence, so the root counts as writable and nothing is
    // refused at this point.
    if (ec || status.type() == fs::file_type::not_found) return {};
    if (!fs::is_directory(status))
        return Error("Rust implementation path exists but is not a directory: " + root.string());
    fs::directory_iterator entries(root, ec);
    if (ec) return file_system_error(ec).context("failed to read Rust implementation directory: " + root.string());
    // An iterator that is not at its end means the directory has at least one entry. With --force
    // nothing is removed here; replacement happens only when the staged directory is installed.
    if (entries != fs::directory_iterator() && !force) {
        return Error("Rust implementation already exists: " + root.string() +
                     " (use --force to recreate the implementation template)");
    }
    return {};
}

// Writes Cargo.toml and src/main.rs beside the root and renames them into
// place, replacing what prepare_implementation_root allowed.
Status write_implementation(const fs::path& root, const std::string& cargo_toml, const std::string& main_rs,
                            Form form) {
    const std::string root_text = root.string();
    // Everything is written into the staged directory first, so the existing root is not replaced
    // until install is reached.
    auto staged = StagedDirectory::create(root);
    if (!staged)
        return std::move(staged).error().context("failed to create Rust implementation directory: " + root_text);
    std::error_code ec;
    fs::create_directory(staged->path() / "src", ec);
    if (ec) return file_system_error(ec).context("failed to create Rust implementation directory: " + root_text);

    if (Status s = write_file((staged->path() / "Cargo.toml").string(), cargo_toml); !s) {
        // In the project form, write errors are returned as they come, without the extra context
        // the crate form adds.
        if (form == Form::Project) return s;
        return std::move(s).error().context("failed to write Rust implementation Cargo.toml: " + root_text);
    }
    if (Status s = write_file((staged->path() / "src" / "main.rs").string(), main_rs); !s) {
        if (form == Form::Project) return s;
        return std::move(s).error().context("failed to write Rust implementation source: " + root_text);
    }
    // install takes two messages: one for failing to remove the existing root and one for failing
    // to put the new directory in place.
    return staged->install("failed to remove existing Rust implementation: " + root_text,
                           "failed to create Rust implementation directory: " + root_text);
}

// When the path has no last name, or that name is not valid UTF-8, "vellumforge" is used instead;
// both cases still go through cargo_package_name.
std::string package_name_of_directory(const fs::path& dir) {
    auto name = project::last_name(dir.string());
    if (!name || !utf8::is_valid(*name)) return rust::cargo_package_name("vellumforge");
    return rust::cargo_package_name(*name);
}

}  // namespace

// The manifest decides the crate root and the implementation root. The package is named after the
// project directory: a project in .../shop is named from cargo_package_name("shop") plus
// "-implementation".
Status implement_rust_manifest_project(const fs::path& project_dir, bool force) {
    auto loaded = project::load_implement_rust_manifest(project_dir);
    if (!loaded) return std::move(loaded).error();
    const project::ProjectManifest& manifest = loaded->manifest;
    const fs::path crate_root = project::normal_path(loaded->crate_root);

    auto inputs = read_projection_inputs(crate_root, Form::Project);
    if (!inputs) return std::move(inputs).error();

    const fs::path root = project::normal_path(project_dir / manifest.implementation->rust.path);
    // The manifest's placement of the root is accepted before the root's contents are inspected,
    // and both checks finish before anything is written.
    if (Status s = project::check_implementation_root(project_dir, manifest, root, crate_root); !s) return s;
    if (Status s = prepare_implementation_root(root, force); !s) return s;

    // The dependency path is computed from the two normalized paths and becomes the path that the
    // generated Cargo.toml gives for the projection crate.
    auto dependency_path = rust::pathdiff_for_include(root, crate_root);
    if (!dependency_path) return std::move(dependency_path).error();
    const std::string cargo_toml = rust::implementation_cargo_toml(
        package_name_of_directory(project_dir) + "-implementation", inputs->package_name, *dependency_path);
    const std::string main_rs = rust::render_rust_dependency_implementation_template(
        inputs->model, rust::crate_identifier(inputs->package_name));
    return write_implementation(root, cargo_toml, main_rs, Form::Project);
}

Status implement_rust_projection_crate(const fs::path& crate_dir, bool force) {
    auto inputs = read_projection_inputs(crate_dir, Form::Crate);
    if (!inputs) return std::move(inputs).error();

    // The implementation root is a sibling of the crate directory: .../out/shop gives
    // .../out/shop-implementation. The package name comes from the projection's package.name, not
    // from the directory.
    const auto name = project::last_name(crate_dir.string());
    if (!name || !utf8::is_valid(*name)) return Error("invalid Rust projection crate directory: " + crate_dir.string());
    const fs::path dir = project::normal_path(crate_dir);
    const fs::path root = dir.parent_path() / (*name + "-implementation");
    if (Status s = prepare_implementation_root(root, force); !s) return s;

    auto dependency_path = rust::pathdiff_for_include(root, dir);
    if (!dependency_path) return std::move(dependency_path).error();
    const std::string cargo_toml = rust::implementation_cargo_toml(
        rust::cargo_package_name(inputs->package_name) + "-implementation", inputs->package_name, *dependency_path);
    const std::string main_rs = rust::render_rust_dependency_implementation_template(
        inputs->model, rust::crate_identifier(inputs->package_name));
    return write_implementation(root, cargo_toml, main_rs, Form::Crate);
}

// PROJECT is made canonical so that the parent lookups below work on the real path; without
// PROJECT the working directory is used.
Status implement_rust(const std::optional<std::string>& project, bool force) {
    fs::path dir;
    std::error_code ec;
    if (project) {
        dir = fs::canonical(*project, ec);
        if (ec) return file_system_error(ec).context("failed to canonicalize Rust project directory: " + *project);
    } else {
        dir = fs::current_path(ec);
        if (ec) return file_system_error(ec).context("failed to get current project directory");
    }

    // A manifest in the directory itself wins over everything else.
    if (is_file(project::manifest_path(dir))) return implement_rust_manifest_project(dir, force);
    // All three files must be present for the directory to count as a projection crate. If the
    // directory two levels up holds a manifest (for /p/a/b, the manifest in /p), the project form
    // runs there instead.
    if (is_file(dir / "Cargo.toml") && is_file(dir / "projection.json") && is_file(dir / "src" / "lib.rs")) {
        if (const auto parent = project::parent_path(dir.string())) {
            if (const auto grandparent = project::parent_path(*parent)) {
                if (is_file(project::manifest_path(*grandparent))) {
                    return implement_rust_manifest_project(*grandparent, force);
                }
            }
        }
        return implement_rust_projection_crate(dir, force);
    }
    // Neither a project nor a projection crate: the error names both layouts it looked for.
    return Error("Rust implementation requires either a VellumForge project with " +
                 project::manifest_path(dir).string() +
                 " or a Rust projection crate containing Cargo.toml, projection.json, and src/lib.rs");
}

// Only forwards the parsed options.
Status run_implement_rust(const ImplementRust& args) { return implement_rust(args.project, args.force); }

}  // namespace vf::cli
