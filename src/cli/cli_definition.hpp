#pragma once

#include "cli/arg_parser.hpp"

namespace vf::cli {

inline constexpr const char* kProgramName = "vellumforge";
inline constexpr const char* kVersion = VF_VERSION;

// The whole command tree of the program, built once per run.
const CommandSpec& cli_definition();

}  // namespace vf::cli
