#pragma once

#include <cstddef>
#include <string>

namespace vf::bench {

// A mixed VFG source of about `target_bytes` bytes shaped like a real model:
// a root system with subsystems, modules, functions, types and requirements,
// about two relationships per element (one containment each, plus uses,
// depends-on, satisfies and references), every element contained once and
// the root declared, so that the model builds without diagnostics.
std::string generate_model_source(std::size_t target_bytes);

}  // namespace vf::bench
