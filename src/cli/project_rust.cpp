#include "cli/project_rust.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/canonical_cli.hpp"
#include "rust_projection/model_json.hpp"
#include "rust_projection/projector.hpp"
#include "rust_projection/renderer.hpp"
#include "support/file_io.hpp"
#include "support/utf8.hpp"

namespace vf::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProjectModeUnavailable =
    "project mode of 'project rust' (a project directory, or no INPUT) is not available in this build; "
    "give a VFG source file and -o";
constexpr const char* kProjectTargetUnavailable =
    "creating or refreshing a VellumForge Rust project is not available in this build; "
    "give -o to write the Rust source file";

// Creates the parent directory of an output file, with its ancestors, when the
// path has one.
Status ensure_parent_directory(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) return {};
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return Error(ec.message()).context("failed to create output directory: " + parent.string());
    return {};
}

Status write_files(const RustProjectPlan::Files& files, const std::string& json, const std::string& source) {
    if (files.projection_json) {
        const std::string& path = *files.projection_json;
        if (Status s = ensure_parent_directory(path); !s.ok()) return s;
        if (Status s = write_file(path, json); !s.ok()) {
            return std::move(s).error().context("failed to write Rust Projection Model JSON: " + path);
        }
    }
    if (Status s = ensure_parent_directory(files.output); !s.ok()) return s;
    if (Status s = write_file(files.output, source); !s.ok()) {
        return std::move(s).error().context("failed to write Rust source file: " + files.output);
    }
    return {};
}

}  // namespace

Result<RustProjectPlan> resolve_rust_project_plan(const std::optional<std::string>& input,
                                                  const std::optional<std::string>& output,
                                                  const std::optional<std::string>& projection_json, bool standalone,
                                                  bool /*force: projections are always regenerated*/) {
    if (!input) return Error(kProjectModeUnavailable);
    std::error_code ec;
    if (fs::is_directory(*input, ec)) return Error(kProjectModeUnavailable);

    RustProjectPlan plan;
    plan.source = *input;
    plan.standalone = standalone;
    if (output) {
        plan.target = RustProjectPlan::Files{*output, projection_json};
        return plan;
    }
    if (projection_json) {
        return Error(
            "--projection-json requires -o/--o in explicit source-file mode; omit both to create or refresh the "
            "default VellumForge project");
    }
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
    const auto* files = std::get_if<RustProjectPlan::Files>(&plan.target);
    if (files == nullptr) return Error(kProjectTargetUnavailable);

    auto build = build_validated_model(plan.source, plan.standalone);
    if (!build) return std::move(build).error();

    auto projected = rust::RustProjector::project(build->model);
    if (const auto* error = std::get_if<rust::RustProjectionError>(&projected)) {
        return rust::to_error(*error).context("failed to project Canonical System Model to Rust");
    }
    const auto& model = std::get<rust::RustProjectionModel>(projected);

    auto rendered = rust::RustRenderer::render(model);
    if (const auto* error = std::get_if<rust::RustRenderError>(&rendered)) {
        return rust::to_error(*error).context("failed to render Rust Projection Model");
    }

    const std::string json = files->projection_json ? rust::projection_model_json(model) : std::string();
    return write_files(*files, json, std::get<std::string>(rendered));
}

Status run_project_rust(const RustArgs& args) {
    auto plan = resolve_rust_project_plan(args.input, args.o, args.projection_json, args.standalone, args.force);
    if (!plan) return std::move(plan).error();
    return project_rust(*plan);
}

}  // namespace vf::cli
