/*
 * Checks that `context` makes the new text the message and moves the old message to the front of
 * the causes, outermost first. It also checks that `Result` holds a value or an `Error`, and that
 * a default `Status` is ok.
 */
#include "support/error.hpp"

#include <gtest/gtest.h>

namespace vf {
namespace {

TEST(Error, ContextPushesMessageDownTheChain) {
    Error inner("disk full");
    Error wrapped = inner.context("failed to write output file: out.json");
    EXPECT_EQ(wrapped.message(), "failed to write output file: out.json");
    ASSERT_EQ(wrapped.causes().size(), 1u);
    EXPECT_EQ(wrapped.causes()[0], "disk full");

    // Wrapping again on an rvalue prepends the previous message, so the causes keep their
    // outer-to-inner order.
    Error twice = std::move(wrapped).context("outer");
    EXPECT_EQ(twice.message(), "outer");
    EXPECT_EQ(twice.causes(), (std::vector<std::string>{"failed to write output file: out.json", "disk full"}));
}

TEST(Result, HoldsValueOrError) {
    Result<int> good = 3;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 3);
    Result<int> bad = Error("no");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message(), "no");
    Status fine;
    EXPECT_TRUE(fine.ok());
}

}  // namespace
}  // namespace vf
