#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vf::bench {

// The crate sources that Debian ships under /usr/share/cargo/registry
// (bench/setup_rust_sources.sh installs them), or the folder given by
// --registry=DIR, and the arguments left for Google Benchmark.
struct RegistryArgs {
    std::string registry = "/usr/share/cargo/registry";
    std::vector<char*> benchmark_args;
};

RegistryArgs registry_args(int argc, char** argv);

// The directories directly inside `registry`, in name order; none when the
// registry is missing.
std::vector<std::filesystem::path> crate_directories(const std::string& registry);

}  // namespace vf::bench
