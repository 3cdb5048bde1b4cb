/*
 * Turns the `project rust` arguments into a plan, then compiles the VFG source, projects it to a
 * Rust model, renders it, and writes the result. `resolve_rust_project_plan` picks one of three
 * targets: loose files (`-o`, with optional projection JSON), the crate of an existing project (a
 * project directory or the working directory), or a new project made beside a source file.
 * `project_rust` reads the source once and hands the rendered source and projection JSON to the
 * writer for that target. The project writers check everything that could refuse the run before
 * writing anything, and crates are built in a staging directory and moved into place at the end.
 */
#include "cli/project_rust.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/canonical_cli.hpp"
#include "cli/handlers.hpp"
#include "cli/output_names.hpp"
#include "cli/staged_directory.hpp"
#include "project/embedded_tree.hpp"
#include "project/manifest.hpp"
#include "project/path_names.hpp"
#include "project/project_guards.hpp"
#include "rust_projection/crate_templates.hpp"
#include "rust_projection/projection_json.hpp"
#include "rust_projection/projector.hpp"
#include "rust_projection/renderer.hpp"
#include "support/file_io.hpp"
#include "support/utf8.hpp"

namespace vf::cli {

namespace fs = std::filesystem;

namespace {

// The file name of the example source in the embedded starter tree; a new project's own source
// replaces it unless the two names are the same.
constexpr const char* kStarterSource = "input.vfg";

// The projection JSON is written first, and only when a path was given, so a failed JSON write
// leaves the Rust source unwritten; `json` is not used when no path is set.
Status write_files(const RustProjectPlan::Files& files, const std::string& json, const std::string& source) {
    if (files.projection_json) {
        const std::string& path = *files.projection_json;
        if (Status s = ensure_parent_directory(path); !s.ok()) return s;
        if (Status s = write_named_output_file(path, json); !s.ok()) {
            return std::move(s).error().context("failed to write Rust Projection Model JSON: " + path);
        }
    }
    if (Status s = ensure_parent_directory(files.output); !s.ok()) return s;
    if (Status s = write_named_output_file(files.output, source); !s.ok()) {
        return std::move(s).error().context("failed to write Rust source file: " + files.output);
    }
    return {};
}

// The final component of a directory when it is a name in valid UTF-8.
std::optional<std::string> directory_name(const fs::path& dir) {
    auto name = project::last_name(dir.string());
    // A name that is not valid UTF-8 is treated like no name, so callers fall back to a default or
    // refuse.
    if (!name || !utf8::is_valid(*name)) return std::nullopt;
    return name;
}

// The manifest gives the source path relative to `project_dir`, and standalone mode is on if
// either the flag or the manifest asks for it; with -o the projection JSON path from the arguments
// wins over the manifest's.
Result<RustProjectPlan> resolve_project_mode(const fs::path& project_dir, const std::optional<std::string>& output,
                                             const std::optional<std::string>& projection_json, bool standalone) {
    auto manifest = project::load_project_rust_manifest(project_dir);
    if (!manifest) return std::move(manifest).error();

    RustProjectPlan plan;
    plan.source = (project_dir / manifest->project.source).string();
    // In project mode the source comes from the manifest, so `project_rust` reads it only as a
    // regular file, not through a pipe.
    plan.source_named = false;
    plan.standalone = standalone || manifest->project.standalone;
    if (output) {
        std::optional<std::string> json = projection_json;
        if (!json && manifest->projection.rust.projection_json) {
            json = (project_dir / *manifest->projection.rust.projection_json).string();
        }
        plan.target = RustProjectPlan::Files{*output, std::move(json)};
        return plan;
    }
    // Without -o the crate root comes from the manifest's output setting and is checked against
    // the project before anything is compiled.
    auto crate_root = project::rust_projection_crate_root(project_dir, manifest->projection.rust.output);
    if (!crate_root) return std::move(crate_root).error();
    if (Status s = project::check_projection_crate_root(project_dir, *manifest, *crate_root); !s) {
        return std::move(s).error();
    }
    const auto name = directory_name(project_dir);
    // An unusable directory name falls back to "vellumforge" before it is made into a Cargo
    // package name.
    plan.target = RustProjectPlan::Crate{crate_root->string(), rust::cargo_package_name(name.value_or("vellumforge"))};
    return plan;
}

// The bytes of the starter tree's example source.
std::string_view starter_source_bytes() {
    // Returns an empty view when the starter tree has no file with that name.
    for (const project::EmbeddedEntry& entry : project::INIT_RUST_PROJECT.entries) {
        if (const auto* file = std::get_if<project::EmbeddedFile>(&entry.value)) {
            if (file->path == kStarterSource) return file->bytes();
        }
    }
    return {};
}

// Writes the projection crate into a staging directory beside `crate_root`
// and renames it into place, replacing what is there (which the caller has
// inspected).
Status write_projection_crate(const fs::path& crate_root, const std::string& package_name, const std::string& source,
                              const std::string& json) {
    const std::string root = crate_root.string();
    auto staged = StagedDirectory::create(crate_root);
    if (!staged) return std::move(staged).error().context("failed to create Rust projection crate directory: " + root);
    std::error_code ec;
    // `src` must exist in the staging directory before `lib.rs` can be written into it.
    fs::create_directory(staged->path() / "src", ec);
    if (ec) return file_system_error(ec).context("failed to create Rust projection crate directory: " + root);

    // The package name is passed through `cargo_package_name` here as well, so a raw directory
    // name from a new project is made into a Cargo name too.
    if (Status s = write_file((staged->path() / "Cargo.toml").string(),
                              rust::projection_crate_cargo_toml(rust::cargo_package_name(package_name)));
        !s) {
        return std::move(s).error().context("failed to write Rust projection Cargo.toml: " + root);
    }
    if (Status s = write_file((staged->path() / "src" / "lib.rs").string(), source); !s) {
        return std::move(s).error().context("failed to write Rust projection source: " + root);
    }
    if (Status s = write_file((staged->path() / "projection.json").string(), json); !s) {
        return std::move(s).error().context("failed to write Rust Projection Model JSON: " +
                                            (crate_root / "projection.json").string());
    }
    // The existing crate root is replaced only here, after all three files are written; an earlier
    // failure returns before anything at `crate_root` is touched.
    return staged->install("failed to remove existing Rust projection crate: " + root,
                           "failed to create Rust projection crate directory: " + root);
}

// Regenerates the crate of an existing project: what is at the crate root must
// be absent, empty or a generated crate.
Status materialize_rust_projection_crate(const fs::path& crate_root, const std::string& package_name,
                                         const std::string& source, const std::string& json) {
    // Only the error matters here: it refuses a crate root that holds anything other than nothing
    // or a generated crate.
    auto state = project::inspect_projection_crate_root(crate_root);
    if (!state) return std::move(state).error();
    return write_projection_crate(crate_root, package_name, source, json);
}

// Absent: nothing at the path; Empty: an empty directory; Existing: a directory with a manifest
// file.
enum class ProjectDirState { Absent, Empty, Existing };

// Where a new or refreshed project stands, read before anything is written.
Result<ProjectDirState> inspect_project_dir(const fs::path& dir) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    // A status that cannot be read counts as absent, so the later `create_directories` is what
    // reports it.
    if (ec || status.type() == fs::file_type::not_found) {
        return ProjectDirState::Absent;
    }
    if (!fs::is_directory(status)) {
        return Error("VellumForge project path exists but is not a directory: " + dir.string());
    }
    // A manifest makes the directory a project whatever else it holds; without one, only an empty
    // directory is accepted.
    if (fs::is_regular_file(project::manifest_path(dir), ec)) return ProjectDirState::Existing;
    fs::directory_iterator entries(dir, ec);
    if (ec) return file_system_error(ec).context("failed to read VellumForge project directory: " + dir.string());
    if (entries != fs::directory_iterator()) {
        return Error("target directory already exists and is not a VellumForge project: " + dir.string());
    }
    return ProjectDirState::Empty;
}

// `source_text` is the VFG source as read for the compilation, copied into the
// project: a source that came through a pipe cannot be read again.
Status materialize_vellumforge_rust_project(const fs::path& project_dir, const std::string& plan_source,
                                            const std::string& source_text, bool standalone, const std::string& source,
                                            const std::string& json) {
    const auto name = directory_name(project_dir);
    // The directory name is needed for both the copied source's name and the package name.
    if (!name) return Error("invalid VellumForge project directory: " + project_dir.string());

    // Everything that can refuse the run is looked at before the first write.
    auto state = inspect_project_dir(project_dir);
    if (!state) return std::move(state).error();
    // A new or refreshed project always keeps its crate at `projected/rust`, whatever an existing
    // manifest says.
    const fs::path crate_root = project_dir / "projected" / "rust";
    if (*state == ProjectDirState::Existing) {
        // Symbolic links and foreign contents are checked only for an existing project, since a
        // new or empty one has no crate yet.
        if (auto link = project::first_symbolic_link(project_dir, crate_root)) {
            return Error("refusing to replace Rust projection crate " + crate_root.string() +
                         ": the path leads through a symbolic link: " + link->string());
        }
        auto crate = project::inspect_projection_crate_root(crate_root);
        if (!crate) return std::move(crate).error();
    }
    // Example: for the project directory `/w/demo`, the source is copied to `/w/demo/demo.vfg` and
    // the crate goes to `/w/demo/projected/rust`.
    const std::string source_name = *name + ".vfg";
    const fs::path destination = project_dir / source_name;

    if (*state == ProjectDirState::Absent) {
        std::error_code ec;
        fs::create_directories(project_dir, ec);
        if (ec) return file_system_error(ec).context("failed to create VellumForge project: " + project_dir.string());
    }
    if (*state != ProjectDirState::Existing) {
        // The starter tree is laid down only in an absent or empty directory, so an existing
        // project keeps its files.
        if (Status s = project::write_dir_recursive(project::INIT_RUST_PROJECT, project_dir, false); !s) return s;
    }
    // The copy overwrites any file of that name, so a refreshed project holds the text that was
    // just compiled.
    if (Status s = write_file(destination.string(), source_text); !s) {
        return std::move(s).error().context("failed to copy VFG source from " + plan_source + " to " +
                                            destination.string());
    }
    // The starter's example source goes; a file of that name that the user
    // has changed is theirs and stays.
    if (source_name != kStarterSource) {
        const fs::path starter = project_dir / kStarterSource;
        std::error_code ec;
        // `symlink_status` keeps a link named like the starter source from being followed; a file
        // that cannot be read is left in place.
        if (fs::is_regular_file(fs::symlink_status(starter, ec))) {
            auto bytes = read_binary_file(starter.string());
            if (bytes && *bytes == starter_source_bytes()) {
                fs::remove(starter, ec);
                if (ec)
                    return file_system_error(ec).context("failed to remove starter VFG source: " + starter.string());
            }
        }
    }
    // The manifest is written after the source copy and records its name and the standalone
    // setting.
    if (Status s = project::write_rust_project_manifest(project_dir, source_name, standalone); !s) return s;
    return write_projection_crate(crate_root, *name, source, json);
}

}  // namespace

// With no input, the working directory is the project; a directory input is canonicalized and used
// as the project; any other input is a source file, which becomes loose files with -o, or a new
// project beside it without -o.
Result<RustProjectPlan> resolve_rust_project_plan(const std::optional<std::string>& input,
                                                  const std::optional<std::string>& output,
                                                  const std::optional<std::string>& projection_json, bool standalone,
                                                  bool /*force: projections are always regenerated*/) {
    std::error_code ec;
    if (!input) {
        const fs::path cwd = fs::current_path(ec);
        if (ec) return file_system_error(ec).context("failed to get current project directory");
        return resolve_project_mode(cwd, output, projection_json, standalone);
    }
    // If the directory check fails, the input falls through to source-file mode.
    if (fs::is_directory(*input, ec)) {
        const fs::path dir = fs::canonical(*input, ec);
        if (ec) return file_system_error(ec).context("failed to canonicalize project directory: " + *input);
        return resolve_project_mode(dir, output, projection_json, standalone);
    }

    RustProjectPlan plan;
    plan.source = *input;
    plan.standalone = standalone;
    if (output) {
        plan.target = RustProjectPlan::Files{*output, projection_json};
        return plan;
    }
    // The projection JSON path means nothing for a new project, whose crate always holds
    // `projection.json`.
    if (projection_json) {
        return Error(
            "--projection-json requires -o/--o in explicit source-file mode; omit both to create or refresh the "
            "default VellumForge project");
    }
    // The project is made beside the source: a source named by a descriptor
    // or a device has no such place, and is refused before it is read.
    if (auto checked = check_default_output_source(*input, "-o"); !checked) return std::move(checked).error();
    // Example: `specs/demo.vfg` gives the project directory `specs/demo`, and `demo.vfg` gives
    // `demo`; `specs/` has an empty file name and is refused.
    const fs::path path(*input);
    const fs::path name = path.filename();
    const std::string stem = path.stem().string();
    if (name.empty() || name == "." || name == ".." || stem.empty() || !utf8::is_valid(stem)) {
        return Error("cannot derive VellumForge project name from input path: " + *input);
    }
    const fs::path parent = path.parent_path();
    plan.target = RustProjectPlan::NewProject{parent.empty() ? stem : (parent / stem).string()};
    return plan;
}

Status project_rust(const RustProjectPlan& plan) {
    // The source is read once: a new project keeps a copy of the very text
    // that was compiled.
    auto text = read_input_file(plan.source, plan.source_named ? FileKinds::RegularOrStream : FileKinds::Regular);
    if (!text) return std::move(text).error();
    auto build = build_validated_model_from_text(*text, plan.standalone);
    if (!build) return std::move(build).error();
    // Only a new project needs the source text after compilation; in the other modes its memory is
    // released before projection.
    if (!std::holds_alternative<RustProjectPlan::NewProject>(plan.target)) std::string().swap(*text);

    auto projected = rust::RustProjector::project(build->model);
    if (const auto* error = std::get_if<rust::RustProjectionError>(&projected)) {
        return rust::to_error(*error).context("failed to project Canonical System Model to Rust");
    }
    const auto& model = std::get<rust::RustProjectionModel>(projected);

    auto rendered = rust::RustRenderer::render(model);
    if (const auto* error = std::get_if<rust::RustRenderError>(&rendered)) {
        return rust::to_error(*error).context("failed to render Rust Projection Model");
    }
    const std::string& source = std::get<std::string>(rendered);

    if (const auto* files = std::get_if<RustProjectPlan::Files>(&plan.target)) {
        // In file mode the projection JSON is rendered only when a path for it was given.
        const std::string json = files->projection_json ? rust::projection_model_json(model) : std::string();
        return write_files(*files, json, source);
    }
    // Both project modes always write `projection.json` into the crate.
    const std::string json = rust::projection_model_json(model);
    if (const auto* crate = std::get_if<RustProjectPlan::Crate>(&plan.target)) {
        return materialize_rust_projection_crate(crate->crate_root, crate->package_name, source, json);
    }
    const auto& project = std::get<RustProjectPlan::NewProject>(plan.target);
    return materialize_vellumforge_rust_project(project.project_dir, plan.source, *text, plan.standalone, source, json);
}

Status run_project_rust(const RustArgs& args) {
    // `force` is accepted but not used by the plan, since projections are always regenerated.
    auto plan = resolve_rust_project_plan(args.input, args.o, args.projection_json, args.standalone, args.force);
    if (!plan) return std::move(plan).error();
    return project_rust(*plan);
}

}  // namespace vf::cli
