#include "cli/project_graph.hpp"

#include "cli/handlers.hpp"
#include "cli/output_names.hpp"

namespace vf::cli {

// Only the default output names are derived so far (both, also when -o and
// --svg-output are given); the graph projection itself is not part of this
// build yet.
Status run_project_graph(const GraphArgs& args) {
    auto text_default = default_text_output(args.input, "graph");
    if (!text_default) return std::move(text_default).error();
    auto svg_default = default_named_output(args.input, "graph.svg");
    if (!svg_default) return std::move(svg_default).error();
    return not_available("project graph");
}

}  // namespace vf::cli
