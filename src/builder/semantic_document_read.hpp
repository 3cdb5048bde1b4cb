#pragma once

#include "builder/semantic_document.hpp"
#include "support/error.hpp"
#include "support/json_read.hpp"

namespace vf::builder {

// Reads a SourceSpan from its object form {"start_line": n, "end_line": m} or its
// array form [n, m]; both lines are required unsigned machine-word integers.
Status read_source_span(json_read::Reader& r, const Json& value, SourceSpan& out);

}  // namespace vf::builder
