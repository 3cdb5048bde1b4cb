#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "docs/build_plan.hpp"
#include "docs/page.hpp"
#include "docs/sidecar_merge.hpp"
#include "support/error.hpp"
#include "support/json_pieces.hpp"

namespace vf::docs {

// Writes one output file whole, its text handed to the sink piece by piece; a
// failure carries `context`. The caller decides how files are opened.
using OutputWriter = std::function<Status(const std::filesystem::path& path, const std::string& context,
                                          const std::function<Status(const TextSink&)>& write)>;

// What the pipeline hands back to its caller: the files it writes and the
// warnings of a lenient merge, as they arise.
struct PipelineOutputs {
    OutputWriter write;
    MergeWarningSink warn;
};

// The documentation pipeline over a source text already read: BASE document,
// BASE JSON, sidecar merge (in the project directory), FINAL JSON,
// declarations, projection JSON, page (in the project directory), page file.
// `projection_json` names the projection model's file when one is asked for;
// `polish` adds the print polish block. Files written before a failing step
// stay.
Status run_pipeline(const BuildPlan& plan, std::string source, RenderProfile profile, bool polish,
                    const std::optional<std::string>& projection_json, const PipelineOutputs& outputs);

// Runs `step` with the working directory set to `dir` and sets it back
// afterwards on every path; a failed restore wins over the step's result.
Status with_current_dir(const std::filesystem::path& dir, const std::function<Status()>& step);

}  // namespace vf::docs
