#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/diagnostic.hpp"
#include "model/model.hpp"
#include "support/error.hpp"

namespace vf::frontend {

// The result of compiling one source text: the diagnostics of every stage, in
// stage order and within a stage in the order found, and the model build when
// one was made.
struct Compilation {
    std::vector<FrontendDiagnostic> diagnostics;
    std::optional<model::CanonicalBuild> canonical;

    // The number of diagnostics of severity error.
    std::size_t error_count() const;
    // The number of the other diagnostics, the warnings.
    std::size_t warning_count() const;
    // A build is present and no diagnostic is an error.
    bool is_valid() const;
    // Moves the build out; the diagnostics are dropped.
    std::optional<model::CanonicalBuild> into_canonical() &&;
};

// The compile pipeline: runs the front-end stages (run_frontend) over a source
// text, standalone or mixed, and gathers what they found into one list. Never
// fails: an extraction error becomes the one "VFG-PARSE" diagnostic, and every
// other problem a diagnostic of its stage.
Compilation compile(std::string_view text, bool standalone);

// The full text of an error: its message, then each cause, joined by ": ".
std::string joined_message(const Error& error);

// The line named by the first "Line " of `message` (capital L, one space) when
// ASCII digits follow it directly and fit 64 bits, as a one-line span.
std::optional<FrontendSpan> line_span_in(std::string_view message);

}  // namespace vf::frontend
