/*
 * Splits the command line into a registry folder and the arguments left for Google Benchmark, and
 * lists that registry's crate folders in a fixed order.
 */
#include "crate_registry.hpp"

#include <algorithm>
#include <cstring>

namespace vf::bench {

RegistryArgs registry_args(int argc, char** argv) {
    RegistryArgs out;
    for (int i = 0; i < argc; ++i) {
        // 11 is the length of "--registry="; a later flag overrides an earlier one, and argv[0]
        // stays in benchmark_args.
        if (std::strncmp(argv[i], "--registry=", 11) == 0) {
            out.registry = argv[i] + 11;
        } else {
            out.benchmark_args.push_back(argv[i]);
        }
    }
    return out;
}

std::vector<std::filesystem::path> crate_directories(const std::string& registry) {
    std::vector<std::filesystem::path> dirs;
    if (!std::filesystem::is_directory(registry)) return dirs;
    for (const auto& entry : std::filesystem::directory_iterator(registry)) {
        if (entry.is_directory()) dirs.push_back(entry.path());
    }
    // directory_iterator gives no set order, so sorting keeps runs comparable.
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

}  // namespace vf::bench
