#pragma once

#include <string>

#include "support/error.hpp"

namespace vf::cli {

// `<source>.<kind>.json` beside the input, `<source>` being the input's file stem.
Result<std::string> default_json_output(const std::string& input, const std::string& kind);
// `<source>.<kind>.txt` beside the input.
Result<std::string> default_text_output(const std::string& input, const std::string& kind);
// `<source>.<name>` beside the input.
Result<std::string> default_named_output(const std::string& input, const std::string& name);

}  // namespace vf::cli
