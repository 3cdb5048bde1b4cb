#pragma once

#include <filesystem>
#include <string>

namespace vf::testing {

// The bytes of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

void write_file(const std::filesystem::path& path, const std::string& content);

// A path under tests/fixtures.
std::filesystem::path fixture_path(const std::string& relative);

// The expected text of a golden file. With VF_UPDATE_GOLDEN set in the
// environment, `actual` is first written as the new golden text.
std::string golden_text(const std::filesystem::path& golden, const std::string& actual);

// Compares `actual` with the whole golden file (updated first under VF_UPDATE_GOLDEN).
void expect_golden(const std::filesystem::path& golden, const std::string& actual);

}  // namespace vf::testing
