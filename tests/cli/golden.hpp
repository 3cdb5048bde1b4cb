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
    EXPECT_EQ(actual, golden_text(golden, actual)) << "golden file " << golden;
}

}  // namespace vf::testing
