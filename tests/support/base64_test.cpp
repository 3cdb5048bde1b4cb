/*
 * Checks base64_encode against the RFC 4648 vectors, whose lengths cover every remainder modulo
 * three, and against high and zero bytes.
 */
#include "support/base64.hpp"

#include <gtest/gtest.h>

namespace vf {
namespace {

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(base64_encode(in), out) << in;
}

TEST(Base64, HighBytesUseTheStandardAlphabet) {
    EXPECT_EQ(base64_encode(std::string("\xfb\xff\xbf", 3)), "+/+/");
    // The explicit length keeps both zero bytes; two input bytes give three characters and one
    // pad.
    EXPECT_EQ(base64_encode(std::string("\0\0", 2)), "AAA=");
}

}  // namespace
}  // namespace vf
