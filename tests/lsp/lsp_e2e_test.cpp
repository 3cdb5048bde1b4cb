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

// Framing faults end the server with the stream error and a failing status;
// messages before the fault are answered, and oversized headers are refused
// without being kept whole.
TEST(LspCommand, ReportsAStreamErrorAndFails) {
    const std::string shutdown = "Content-Length: 28\r\n\r\n{\"id\":1,\"method\":\"shutdown\"}";
    const std::string answer = "Content-Length: 38\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":null}";
    const std::string pad_line = "X-Pad: " + std::string(1016, 'x') + "\r\n";  // 1025 bytes
    std::string block;
    for (int i = 0; i < 64; ++i) block += pad_line;
    const struct {
        const char* name;
        std::string input;
        std::string out;
        const char* err;
    } cases[] = {
        {"incomplete header", vf::testing::read_file(fs::path(VF_FIXTURES_DIR) / "lsp/incomplete_header.in"), "",
         "Error: incomplete LSP header\n"},
        {"header line over the limit", shutdown + "X-Pad: " + std::string(std::size_t{1} << 20, 'x'), answer,
         "Error: LSP header line exceeds the largest accepted length of 8192 bytes\n"},
        {"header line without a line end", std::string(9000, 'X'), "",
         "Error: LSP header line exceeds the largest accepted length of 8192 bytes\n"},
        {"header block over the limit", shutdown + block + "Content-Length: 2\r\n\r\n{}", answer,
         "Error: LSP header block exceeds the largest accepted length of 65536 bytes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vf::testing::TempDir dir;
        vf::testing::write_file(dir / "in", c.input);
        ASSERT_EQ(run_with_input(dir / "in", dir / "out", dir / "err"), 1);
        EXPECT_EQ(vf::testing::read_file(dir / "out"), c.out);
        EXPECT_EQ(vf::testing::read_file(dir / "err"), c.err);
    }
}

// Headers right at the limits are served.
TEST(LspCommand, ServesHeadersAtTheLimits) {
    vf::testing::TempDir dir;
    const std::string longest = "X-Pad: " + std::string(8192 - 9, 'x') + "\r\n";
    std::string block;
    for (int i = 0; i < 7; ++i) block += longest;
    // Seven longest lines, the length line (20 bytes) and a filler that
    // brings the block, blank line included, to exactly 65536 bytes.
    block += "X: " + std::string(65536 - block.size() - 20 - 2 - 5, 'y') + "\r\n";
    block += "Content-Length: 28\r\n\r\n";
    ASSERT_EQ(block.size(), 65536u);
    vf::testing::write_file(dir / "in", block + "{\"id\":1,\"method\":\"shutdown\"}");
    ASSERT_EQ(run_with_input(dir / "in", dir / "out", dir / "err"), 0);
    EXPECT_EQ(vf::testing::read_file(dir / "out"),
              "Content-Length: 38\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":null}");
    EXPECT_EQ(vf::testing::read_file(dir / "err"), "");
}

}  // namespace
