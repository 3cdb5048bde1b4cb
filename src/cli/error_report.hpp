#pragma once

#include <string>

#include "support/error.hpp"

namespace vf::cli {

// The text written to standard error when a command fails: "Error: " and the
// top message, then the causes under "Caused by:" (one cause indented by four
// spaces; several numbered from 0 in a five-character field).
std::string format_error_report(const Error& error);

}  // namespace vf::cli
