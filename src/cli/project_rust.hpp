#pragma once

#include <optional>
#include <string>
#include <variant>

#include "cli/commands.hpp"
#include "support/error.hpp"

namespace vf::cli {

// What `project rust` writes, decided from its arguments before anything is
// compiled or written.
struct RustProjectPlan {
    // The rendered source to `output` and, when given, the model JSON to
    // `projection_json`; both paths as written on the command line.
    struct Files {
        std::string output;
        std::optional<std::string> projection_json;
    };
    // The Rust projection crate of an existing project.
    struct Crate {
        std::string crate_root;
        std::string package_name;
    };
    // A new or refreshed project around one source file.
    struct NewProject {
        std::string project_dir;
    };

    std::string source;
    // Whether the source was named on the command line (it may then be a
    // pipe) rather than by a project's manifest.
    bool source_named = true;
    std::variant<Files, Crate, NewProject> target;
    bool standalone = false;
};

// Chooses the form of `project rust` from INPUT, -o, --projection-json,
// --standalone and --force (which changes nothing). An existing directory
// INPUT (made canonical) or no INPUT (the working directory) is a project
// directory whose manifest is read and checked here; the projection crate root
// it names is checked so that replacing the crate can never remove anything
// else of the project. Reads at most the manifest; writes nothing.
Result<RustProjectPlan> resolve_rust_project_plan(const std::optional<std::string>& input,
                                                  const std::optional<std::string>& output,
                                                  const std::optional<std::string>& projection_json, bool standalone,
                                                  bool force);

// Carries out a plan: compile, project and render first, and look at what is
// on disk (the project directory, the crate root) before the first write. A
// projection crate is written beside its place and renamed into it; an
// existing crate is replaced only when it looks generated.
Status project_rust(const RustProjectPlan& plan);

// `project rust`.
Status run_project_rust(const RustArgs& args);

}  // namespace vf::cli
