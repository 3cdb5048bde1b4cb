#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "extraction/semantic_document.hpp"
#include "validator/diagnostic.hpp"

namespace vf::validator {

// Every diagnostic found in one document, in the order found.
struct ValidationResult {
    std::vector<Diagnostic> diagnostics;

    std::size_t error_count() const;
    std::size_t warning_count() const;
    // True when no diagnostic is an error; warnings keep a result valid.
    bool is_valid() const;
};

// Checks declaration kinds, shapes, identifiers and schema branches. Never stops
// early: every problem becomes a diagnostic.
class Validator {
public:
    static ValidationResult validate(const extraction::SemanticDocument& document);
};

// The identifier rule: an ASCII letter or underscore, then any number of ASCII
// letters, digits, underscores, full stops and hyphens.
bool is_valid_identifier(std::string_view id);

}  // namespace vf::validator
