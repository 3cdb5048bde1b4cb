#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/error.hpp"

namespace vf::docs {

// Every path one documentation build reads and writes. Paths from -o,
// --base-json and --final-json are kept as typed (relative to the starting
// directory); derived paths are absolute.
struct BuildPlan {
    std::filesystem::path input;
    std::optional<std::filesystem::path> sidecar;
    std::filesystem::path output;
    std::optional<std::filesystem::path> base_json;
    std::optional<std::filesystem::path> final_json;
    std::filesystem::path project_dir;
    bool strict = true;
    // Project-directory mode: the input is the project's input.vfg, found by
    // the program rather than named by the user.
    bool project_mode = false;
};

// Project-directory mode when `input` names an existing directory, else file
// mode. Reads metadata only; writes nothing.
Result<BuildPlan> make_build_plan(const std::string& input, const std::optional<std::string>& sidecar,
                                  const std::optional<std::string>& output, const std::optional<std::string>& base_json,
                                  const std::optional<std::string>& final_json, bool strict);
Result<BuildPlan> make_project_build_plan(const std::string& input, const std::optional<std::string>& sidecar,
                                          const std::optional<std::string>& output,
                                          const std::optional<std::string>& base_json,
                                          const std::optional<std::string>& final_json, bool strict);
Result<BuildPlan> make_file_build_plan(const std::string& input, const std::optional<std::string>& sidecar,
                                       const std::optional<std::string>& output,
                                       const std::optional<std::string>& base_json,
                                       const std::optional<std::string>& final_json, bool strict);

// The print pages' default output: <project_dir>/<name>.print.html.
Status apply_print_output_name(BuildPlan& plan);

}  // namespace vf::docs
