#pragma once

#include "cli/commands.hpp"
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

}  // namespace vf::cli
