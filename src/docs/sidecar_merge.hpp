#pragma once

#include <string_view>

#include "narrative_ast/document.hpp"
#include "support/error.hpp"

namespace vf::docs {

// The FINAL document: a copy of BASE with the sidecar's `reclassify` and
// `injections` entries applied. The sidecar text must be valid YAML as a
// whole ("failed to parse sidecar YAML" otherwise); the render options in the
// same file are read by the page's own line reader, not here.
Result<narrative::Document> merge_basic_ast_and_sidecar_yaml(const narrative::Document& base,
                                                             std::string_view sidecar_text, bool strict);

}  // namespace vf::docs
