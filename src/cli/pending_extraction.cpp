// Stand-ins for the builder's semantic extraction until it is part of the build.
#include <string_view>

#include "builder/semantic_document.hpp"
#include "support/error.hpp"

namespace vf::builder {

Result<SemanticDocument> extract_semantics(std::string_view) { return Error("semantic extraction is not available"); }
Result<SemanticDocument> extract_standalone(std::string_view) { return Error("semantic extraction is not available"); }

}  // namespace vf::builder
