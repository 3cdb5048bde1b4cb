// Writes a generated model-shaped source:
//   generate_model_source BYTES OUTPUT [DEPENDENCIES_PER_MODULE LAYERS]
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "model_source.hpp"

int main(int argc, char** argv) {
    // Two arguments or four: the dependency and layer counts come as a pair or not at all, and any
    // other count prints usage and exits with 2.
    if (argc != 3 && argc != 5) {
        std::cerr << "usage: generate_model_source BYTES OUTPUT [DEPENDENCIES_PER_MODULE LAYERS]\n";
        return 2;
    }
    const auto bytes = std::strtoull(argv[1], nullptr, 10);
    vf::bench::ModelSourceShape shape;
    // Without the pair, shape keeps ModelSourceShape's default values.
    if (argc == 5) {
        shape.dependencies_per_module = std::strtoull(argv[3], nullptr, 10);
        shape.layers = std::strtoull(argv[4], nullptr, 10);
    }
    std::ofstream(argv[2], std::ios::binary) << vf::bench::generate_model_source(bytes, shape);
    return 0;
}
