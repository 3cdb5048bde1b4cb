// The real program serving a transcript over its standard input and output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;

int run_with_input(const fs::path& input, const fs::path& out, const fs::path& err) {
    const std::string command = "'" + vf::testing::vellumforge_binary() + "' lsp < '" + input.string() + "' > '" +
                                out.string() + "' 2> '" + err.string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LspCommand, ServesATranscriptAndExitsOnExit) {
    vf::testing::TempDir dir;
    const fs::path fixtures = fs::path(VF_FIXTURES_DIR) / "lsp";
    ASSERT_EQ(run_with_input(fixtures / "protocol.in", dir / "out", dir / "err"), 0);
    const auto expected = vf::testing::read_file(fixtures / "protocol.out");
    EXPECT_EQ(vf::testing::read_file(dir / "out") + "\n--- ok\n", expected);
    EXPECT_EQ(vf::testing::read_file(dir / "err"), "");
}

TEST(LspCommand, ReportsAStreamErrorAndFails) {
    vf::testing::TempDir dir;
    const fs::path fixtures = fs::path(VF_FIXTURES_DIR) / "lsp";
    ASSERT_EQ(run_with_input(fixtures / "incomplete_header.in", dir / "out", dir / "err"), 1);
    EXPECT_EQ(vf::testing::read_file(dir / "out"), "");
    EXPECT_EQ(vf::testing::read_file(dir / "err"), "Error: incomplete LSP header\n");
}

}  // namespace
