#pragma once

#include <optional>
#include <string>
#include <variant>

#include "extraction/semantic_document.hpp"
#include "model/model.hpp"
#include "model_build/messages.hpp"

namespace vf::model_build {

// A built model, or every diagnostic of a failed build.
using ModelBuildResult = std::variant<model::CanonicalBuild, ModelBuildFailure>;

// Turns a validated semantic document into the Canonical System Model. Every
// step runs and appends to one diagnostics list; the build succeeds only when
// that list is empty. The builder holds no state.
class CanonicalModelBuilder {
public:
    ModelBuildResult build(const extraction::SemanticDocument& document) const;
    // The same build of a document given up to it: the document's values move
    // into the model and its declarations are released part-way, so a large
    // source's document and model are never held whole side by side. The
    // document is left empty.
    ModelBuildResult build(extraction::SemanticDocument&& document) const;
};

// The version text of a JSON value: a number as the JSON writer prints it, a
// string without surrounding white space (nothing when that leaves nothing);
// nothing for any other value.
std::optional<std::string> version_text(const Json& value);

}  // namespace vf::model_build
