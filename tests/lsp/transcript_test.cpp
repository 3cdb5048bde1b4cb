// Transcripts: each tests/fixtures/lsp/<case>.in holds framed input messages and
// <case>.out the exact bytes the server writes, followed by a last line that
// tells how the loop ended ("--- ok" or "--- error: <message>").
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "common/case_name.hpp"
#include "lsp/server.hpp"
#include "lsp/transport.hpp"

namespace {

namespace fs = std::filesystem;

// Each case name below is the file stem of a ".in"/".out" pair in this directory.
const fs::path kDir = fs::path(VF_FIXTURES_DIR) / "lsp";

std::string read_bytes(const fs::path& path) {
    // The file is read in binary so the CRLF framing and the exact byte counts survive.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string run_transcript(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    const auto status = vf::lsp::serve(in, out);
    // The marker line records how serve ended, so a golden checks both the bytes written and
    // whether the loop ended with an error and which one.
    return out.str() + (status ? "\n--- ok\n" : "\n--- error: " + status.error().message() + "\n");
}

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, WritesTheExpectedOutput) {
    const auto actual = run_transcript(read_bytes(kDir / (GetParam() + ".in")));
    const auto golden = kDir / (GetParam() + ".out");
    // If VF_UPDATE_GOLDEN is set to any value, the golden is rewritten from the actual output
    // first, so the comparison passes. Use this only to regenerate the files.
    if (std::getenv("VF_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << actual;
    EXPECT_EQ(actual, read_bytes(golden));
}

INSTANTIATE_TEST_SUITE_P(Lsp, Transcript,
                         ::testing::Values("protocol", "diagnostics", "empty", "incomplete_header", "missing_length",
                                           "negative_length", "empty_length", "length_overflow", "length_over_limit",
                                           "short_body", "invalid_utf8_header", "empty_body", "trailing_body",
                                           "invalid_utf8_body"),
                         vf::testing::CaseName{});

// Everything handled before a reading error was already written whole.
TEST(LspTransport, StopsAtTheFirstReadingErrorAfterAnsweringEarlierMessages) {
    // The reply to an earlier message is already in the output before the error marker.
    const auto actual = run_transcript(read_bytes(kDir / "short_body.in"));
    EXPECT_TRUE(actual.starts_with("Content-Length: ")) << actual;
    EXPECT_TRUE(actual.ends_with("--- error: failed to fill whole buffer\n")) << actual;
}

TEST(LspTransport, RefusesADeclaredLengthAboveTheLimitWithoutReadingTheBody) {
    const std::string limit = std::to_string(vf::lsp::kMaxContentLength);
    std::istringstream at_limit("Content-Length: " + limit + "\r\n\r\n{}");
    // A length at the limit passes the header check. The body of only 2 bytes then fails to fill,
    // which proves the limit itself is accepted.
    EXPECT_EQ(vf::lsp::MessageReader(at_limit).read().error().message(), "failed to fill whole buffer");
    std::istringstream above("Content-Length: " + std::to_string(vf::lsp::kMaxContentLength + 1) + "\r\n\r\n{}");
    // One byte over the limit is refused while the header is parsed, with both numbers in the
    // message, before any body is read.
    EXPECT_EQ(vf::lsp::MessageReader(above).read().error().message(),
              "invalid Content-Length: 67108865 exceeds the largest accepted body of 67108864 bytes");
}

TEST(LspTransport, WritesCompactFramedMessages) {
    std::ostringstream out;
    // The id may be any JSON value, here an object. A nullptr result is written as null. The
    // output is compact, members come in the order jsonrpc, id, result, and Content-Length counts
    // the 48 body bytes.
    ASSERT_TRUE(vf::lsp::write_message(out, vf::lsp::success(vf::Json::parse(R"({"b":[1,2]})"), nullptr)));
    EXPECT_EQ(out.str(), "Content-Length: 48\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":{\"b\":[1,2]},\"result\":null}");
    std::ostringstream init;
    // The capabilities declare UTF-16 positions, full-document sync (change 1), open and close
    // events, and save notifications that carry the text.
    ASSERT_TRUE(vf::lsp::write_message(init, vf::lsp::success(1, vf::lsp::initialize_result())));
    EXPECT_EQ(init.str(),
              "Content-Length: 235\r\n\r\n"
              R"({"jsonrpc":"2.0","id":1,"result":{"capabilities":{"positionEncoding":"utf-16","textDocumentSync":)"
              R"({"openClose":true,"change":1,"save":{"includeText":true}}},"serverInfo":)"
              R"({"name":"vellumforge-language-server","version":"2026.9.6-1040"}}})");
}

}  // namespace
