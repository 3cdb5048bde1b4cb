#include "docs/print.hpp"

namespace vf::docs {

// The print profile is not offered by this build yet (the commands that would
// ask for it report so before rendering); its parts are empty meanwhile.

std::string render_print_styles(const narrative::Document&, const SidecarRenderHints&, const AssetResolver&) {
    return {};
}

std::string render_pdf_toc(const std::vector<narrative::Node>&, const SidecarRenderHints&) { return {}; }

std::string render_print_runtime_script() { return {}; }

}  // namespace vf::docs
