/*
 * Test helpers that read and write whole files in binary mode, build paths under VF_FIXTURES_DIR,
 * and compare text with golden files. The golden file is rewritten from the actual text first
 * whenever VF_UPDATE_GOLDEN is set.
 */
#include "common/golden.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vf::testing {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::filesystem::path fixture_path(const std::string& relative) {
    return std::filesystem::path(VF_FIXTURES_DIR) / relative;
}

std::string golden_text(const std::filesystem::path& golden, const std::string& actual) {
    // Any value of the variable, even an empty one, triggers the rewrite; the file is then read
    // back, so the comparison checks what was written.
    if (std::getenv("VF_UPDATE_GOLDEN") != nullptr) write_file(golden, actual);
    return read_file(golden);
}

void expect_golden(const std::filesystem::path& golden, const std::string& actual) {
    EXPECT_EQ(actual, golden_text(golden, actual)) << "golden file " << golden;
}

}  // namespace vf::testing
