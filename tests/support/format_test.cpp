#include "support/format.hpp"

#include <gtest/gtest.h>

namespace vf {
namespace {

TEST(FillTemplate, FillsPlaceholdersInOrder) {
    EXPECT_EQ(fill_template("a '{}' b {}-{}", {"x", "1", "2"}), "a 'x' b 1-2");
    EXPECT_EQ(fill_template("{}{}", {"ab", "cd"}), "abcd");
    EXPECT_EQ(fill_template("no holes", {"x"}), "no holes");
    // An argument's own braces are never filled.
    EXPECT_EQ(fill_template("{} and {}", {"{}", "y"}), "{} and y");
    // Missing arguments leave the remaining placeholders as written.
    EXPECT_EQ(fill_template("{} and {}", {"x"}), "x and {}");
    EXPECT_EQ(fill_template("{ } {x}", {"a"}), "{ } {x}");
}

}  // namespace
}  // namespace vf
