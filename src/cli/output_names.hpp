#pragma once

#include <string>
#include <string_view>

#include "support/error.hpp"

namespace vf::cli {

// `<source>.<kind>.json` beside the input, `<source>` being the input's file stem.
Result<std::string> default_json_output(const std::string& input, const std::string& kind);
// `<source>.<kind>.txt` beside the input.
Result<std::string> default_text_output(const std::string& input, const std::string& kind);
// `<source>.<name>` beside the input.
Result<std::string> default_named_output(const std::string& input, const std::string& name);

// Whether a default output name may be derived from `input`, checked before
// the input is read. Names are derived beside a regular file or a FIFO only:
// an input naming a descriptor (`/dev/stdin`, the `/dev/fd/63` of a process
// substitution, a link to one) has no directory to put it in, and one beside a
// device or a socket (`/dev/tty`) would land among the system's files, so the
// user is asked for `option` instead.
Status check_default_output_source(const std::string& input, std::string_view option);

}  // namespace vf::cli
