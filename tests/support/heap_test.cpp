#include "support/heap.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vf {
namespace {

// Sizes below, at and above the huge-page alignment, then a tree-like load of
// small strings and a block larger than the reservation: all still allocate,
// keep their contents and free.
TEST(Heap, ReservedHeapStillServesEveryAllocation) {
    for (const std::size_t bytes :
         {std::size_t{0}, std::size_t{1} << 20, std::size_t{4} << 20, std::size_t{37} << 20}) {
        reserve_heap(bytes);
        std::vector<std::string> pieces;
        for (int i = 0; i < 100000; ++i)
            pieces.push_back("a piece of text long enough for the heap " + std::to_string(i));
        auto large = std::make_unique<char[]>(std::size_t{64} << 20);
        large[(std::size_t{64} << 20) - 1] = 'x';
        EXPECT_EQ(large[(std::size_t{64} << 20) - 1], 'x');
        EXPECT_EQ(pieces[99999], "a piece of text long enough for the heap 99999");
    }
}

}  // namespace
}  // namespace vf
