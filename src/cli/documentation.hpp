#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cli/commands.hpp"
#include "docs/build_plan.hpp"
#include "docs/page.hpp"
#include "support/error.hpp"

namespace vf::cli {

// project html (alias doc): the plan, then the screen page.
Status run_project_html(const DocumentationArgs& args);
// project pdf: the plan, <name>.print.html unless -o is given, then the
// polished print page.
Status run_project_pdf(const DocumentationArgs& args);
// The hidden build: the plan, then the profile named by --profile; the words
// pdf and print exactly (any letter case) also polish.
Status run_build(const BuildArgs& args);
// The hidden build-pdf: as project pdf, without the projection JSON.
Status run_build_pdf(const BuildPdfArgs& args);

// The documentation pipeline: source, BASE JSON, sidecar merge (in the project
// directory), FINAL JSON, declarations, projection JSON, page (in the project
// directory), page file. Files written before a failing step stay.
Status project_documentation(const docs::BuildPlan& plan, bool print,
                             const std::optional<std::string>& projection_json);
Status build_with_profile(const docs::BuildPlan& plan, docs::RenderProfile profile, bool polish);

// Runs `step` with the working directory set to `dir` and sets it back
// afterwards on every path; a failed restore wins over the step's result.
Status with_current_dir(const std::filesystem::path& dir, const std::function<Status()>& step);

}  // namespace vf::cli
