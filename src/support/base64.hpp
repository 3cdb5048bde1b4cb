#pragma once

#include <string>
#include <string_view>

namespace vf {

// Base64 with the standard alphabet and "=" padding, no line breaks.
std::string base64_encode(std::string_view bytes);

}  // namespace vf
