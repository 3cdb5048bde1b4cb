#pragma once

#include <cstddef>
#include <string>

namespace vf::bench {

// A valid narrative source of at least `target_bytes` bytes: a title block with
// a cover, then numbered sections and subsections, each with paragraphs, a
// nested bullet list and an ordered list.
std::string generate_narrative(std::size_t target_bytes);

}  // namespace vf::bench
