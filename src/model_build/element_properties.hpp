#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model_build/build_state.hpp"

namespace vf::model_build::detail {

// Readers of element properties shared by the package, deployment,
// requirement, constraint and test steps. Each appends at most one diagnostic,
// naming the element and carrying its span.

// The element's `version` property as a semantic version: nothing without the
// property; VFG-M068 and nothing when the value is neither a number nor a
// non-blank string, or when its text is no valid version.
std::optional<model::CanonicalVersion> normalize_optional_version(BuildState& state,
                                                                  const model::CanonicalElement& element);

// The property `name` when it is a string that is not blank, exactly as written
// (surrounding white space kept); nothing without the property; otherwise
// `message` ("'{}.{}' shall be a non-empty string" under the caller's code) and
// nothing.
std::optional<std::string> optional_string_property(BuildState& state, const model::CanonicalElement& element,
                                                    std::string_view name, ModelMessageRef<2> message);

}  // namespace vf::model_build::detail
