#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model.hpp"

namespace vf::model {
namespace {

TEST(ElementIdIndex, EmptyIndexFindsNothing) {
    const ElementIdIndex index;
    EXPECT_TRUE(index.empty());
    EXPECT_FALSE(index.find("a"));
    EXPECT_FALSE(index.find(""));
    EXPECT_TRUE(index.sorted().empty());
}

TEST(ElementIdIndex, KeepsTheFirstPositionOfAnId) {
    ElementIdIndex index;
    EXPECT_TRUE(index.insert("mod", ElementRef{4}));
    EXPECT_FALSE(index.insert("mod", ElementRef{9}));
    EXPECT_TRUE(index.insert("", ElementRef{2}));  // the empty text is an id like any other
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.find("mod")->index, 4u);
    EXPECT_EQ(index.find("")->index, 2u);
    EXPECT_FALSE(index.find("mo"));
    EXPECT_FALSE(index.find("mod "));
}

// Enough ids to grow the table many times; ids that are prefixes of one
// another and ids with bytes above 0x7F stay apart, and the sorted view
// orders bytes as unsigned values.
TEST(ElementIdIndex, FindsEveryIdAfterGrowingAndSortsByUnsignedBytes) {
    ElementIdIndex index;
    std::vector<std::string> ids;
    for (int i = 0; i < 5000; ++i) ids.push_back("e" + std::to_string(i));
    ids.push_back("\xC3\xA9t\xC3\xA9");
    ids.push_back("Z");
    for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_TRUE(index.insert(ids[i], ElementRef{i}));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto found = index.find(ids[i]);
        ASSERT_TRUE(found) << ids[i];
        EXPECT_EQ(found->index, i);
    }
    const auto sorted = index.sorted();
    ASSERT_EQ(sorted.size(), ids.size());
    EXPECT_EQ(sorted.front().first, "Z");
    EXPECT_EQ(sorted[1].first, "e0");
    EXPECT_EQ(sorted[2].first, "e1");
    EXPECT_EQ(sorted[3].first, "e10");
    EXPECT_EQ(sorted.back().first, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(sorted.back().second.index, ids.size() - 2);
}

TEST(ElementIdIndex, CopiesAreIndependent) {
    ElementIdIndex first;
    first.insert("a", ElementRef{1});
    ElementIdIndex second = first;
    second.insert("b", ElementRef{2});
    EXPECT_FALSE(first.find("b"));
    EXPECT_EQ(second.find("a")->index, 1u);
}

}  // namespace
}  // namespace vf::model
