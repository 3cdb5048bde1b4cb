/*
 * Checks ScratchVector: when one is destroyed, the emptied storage of its items goes to the next
 * ScratchVector of the same element type, unless it grew past kKeepLimit.
 */
#include "support/scratch_vector.hpp"

#include <gtest/gtest.h>

namespace vf {
namespace {

TEST(ScratchVector, NextListReusesTheSpareCapacityEmptied) {
    const int* storage = nullptr;
    {
        ScratchVector<int> first;
        first.items.assign(100, 7);
        storage = first.items.data();
    }
    ScratchVector<int> second;
    EXPECT_TRUE(second.items.empty());
    EXPECT_GE(second.items.capacity(), 100u);
    // The same data pointer shows that the buffer itself was reused, not just an equal capacity.
    EXPECT_EQ(second.items.data(), storage);
}

TEST(ScratchVector, NestedListsAreIndependent) {
    ScratchVector<int> outer;
    outer.items = {1, 2, 3};
    {
        ScratchVector<int> inner;
        EXPECT_TRUE(inner.items.empty());
        inner.items = {9};
    }
    // The inner list got fresh storage and did not take the outer one's, which is still in use.
    EXPECT_EQ(outer.items, (std::vector<int>{1, 2, 3}));
}

TEST(ScratchVector, LargeListIsNotKept) {
    {
        ScratchVector<long> big;
        big.items.resize(ScratchVector<long>::kKeepLimit + 1);
    }
    ScratchVector<long> next;
    EXPECT_EQ(next.items.capacity(), 0u);
}

}  // namespace
}  // namespace vf
