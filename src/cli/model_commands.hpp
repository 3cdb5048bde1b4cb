#pragma once

#include <string>

#include "builder/semantic_document.hpp"
#include "model/builder.hpp"
#include "support/error.hpp"

namespace vf::cli {

// Builds the Canonical System Model of a validated document. A failed build's
// error message is its whole list of model diagnostics as a pretty JSON array.
Result<model::CanonicalBuild> build_model(const builder::SemanticDocument& document);

// The ten-line text summary of `model --format text`, without a final line break.
std::string model_summary_text(const model::CanonicalBuild& build);

// The report of `model`: the build envelope as pretty JSON, or the text summary.
std::string model_report(const model::CanonicalBuild& build, bool json);

}  // namespace vf::cli
