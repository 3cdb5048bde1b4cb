#pragma once

#include <string_view>

#include "narrative_ast/document.hpp"
#include "support/error.hpp"

namespace vf::parser {

// Parses a narrative text (title block, cover and numbered sections) into its
// document tree. Applies the line rules to every line first; stops at the
// first problem with one message and no cause. A text that is not valid
// UTF-8 fails before any rule with "stream did not contain valid UTF-8".
Result<narrative::Document> parse_text(std::string_view text);

}  // namespace vf::parser
