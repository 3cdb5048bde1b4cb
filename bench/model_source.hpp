#pragma once

#include <cstddef>
#include <string>

namespace vf::bench {

// The dependency structure of a generated source.
struct ModelSourceShape {
    // Each module depends on up to this many earlier modules (at most 3: the
    // modules 1, 7 and 31 places before it, where they exist).
    std::size_t dependencies_per_module = 1;
    // When not zero, modules carry a `layer` from 0 to `layers` - 1 that never
    // decreases in declaration order, so every dependency points to the same
    // or a lower layer.
    std::size_t layers = 0;
};

// A mixed VFG source of about `target_bytes` bytes shaped like a real model:
// a root system with subsystems, modules, functions, types and requirements,
// about two relationships per element (one containment each, plus uses,
// depends-on, satisfies and references), every element contained once and
// the root declared, so that the model builds without diagnostics.
std::string generate_model_source(std::size_t target_bytes, const ModelSourceShape& shape = {});

}  // namespace vf::bench
