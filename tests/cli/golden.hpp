#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_binary.hpp"

namespace vf::testing {

// Compares `actual` with a golden file; with VF_UPDATE_GOLDEN set, rewrites the
// file instead.
inline void expect_golden(const std::filesystem::path& golden, const std::string& actual) {
    if (std::getenv("VF_UPDATE_GOLDEN") != nullptr) {
        write_file(golden, actual);
        return;
    }
    EXPECT_EQ(actual, read_file(golden)) << "golden file " << golden;
}

}  // namespace vf::testing
