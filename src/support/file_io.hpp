#pragma once

#include <string>
#include <string_view>

#include "support/error.hpp"

namespace vf {

// Largest file the tool reads as text.
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} * 1024 * 1024;

// Reads a whole file as UTF-8 text. The error message is the system's reason
// (callers add their own context naming the path).
Result<std::string> read_text_file(const std::string& path);

// Reads a whole file as bytes.
Result<std::string> read_binary_file(const std::string& path);

// Writes `content` to `path`, creating or replacing it. The bytes go to a
// temporary file beside the target first, which is then renamed over it, so a
// failed write never leaves a truncated file. A missing parent directory is an
// error, not created.
Status write_file(const std::string& path, std::string_view content);

}  // namespace vf
