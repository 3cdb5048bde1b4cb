#pragma once

#include <cstdint>

#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_read.hpp"

namespace vf {

// First and last source line (1-based, inclusive) of the declaration region
// that holds a declaration.
struct SourceSpan {
    std::uint64_t start_line = 0;
    std::uint64_t end_line = 0;

    friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

// {"start_line": n, "end_line": m}.
void write_json(JsonWriter& w, const SourceSpan& span);

// Reads a SourceSpan from its object form {"start_line": n, "end_line": m} or its
// array form [n, m]; both lines are required unsigned machine-word integers.
Status read_source_span(json_read::Reader& r, const Json& value, SourceSpan& out);

}  // namespace vf
