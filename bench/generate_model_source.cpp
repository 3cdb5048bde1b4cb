// Writes a generated model-shaped source: generate_model_source BYTES OUTPUT
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "model_source.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: generate_model_source BYTES OUTPUT\n";
        return 2;
    }
    const auto bytes = std::strtoull(argv[1], nullptr, 10);
    std::ofstream(argv[2], std::ios::binary) << vf::bench::generate_model_source(bytes);
    return 0;
}
