#pragma once

#include <set>
#include <string>
#include <string_view>

#include "graph/projection.hpp"
#include "model/model.hpp"

namespace vf::graph {

// Turns a Canonical System Model into a graph projection model: which elements
// become nodes, which elements merge under name aggregation, and which
// relationships become edges between the resulting nodes. A pure function of
// its inputs; never fails.
struct GraphProjector {
    static GraphProjectionModel project_with_options(const model::CanonicalSystemModel& model,
                                                     const GraphProjectionOptions& options);

    // With the default options: every element but relationships, every
    // relationship whose ends are nodes.
    static GraphProjectionModel project(const model::CanonicalSystemModel& model);

    // The text graph of the default projection.
    static std::string project_text(const model::CanonicalSystemModel& model);

    // The SVG graph of the default projection, with the default render options.
    static std::string project_svg(const model::CanonicalSystemModel& model);

    // True when `show` is empty or holds `name`, and `hide` does not hold it.
    static bool kind_is_visible(std::string_view name, const std::set<std::string>& show,
                                const std::set<std::string>& hide);
};

}  // namespace vf::graph
