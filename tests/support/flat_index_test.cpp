#include "support/flat_index.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vf {
namespace {

// Entries kept by the caller, filed under a hash the test chooses, so that
// collisions of the whole hash and of its lower bits can be forced.
struct Keys {
    std::vector<std::string> keys;
    std::vector<std::size_t> hashes;
    FlatIndex index;

    std::size_t add(const std::string& key, std::size_t hash) {
        const std::size_t position = index.insert(
            hash, keys.size(), [&](std::size_t p) { return keys[p] == key; },
            [this](std::size_t p) { return hashes[p]; });
        if (position == keys.size()) {
            keys.push_back(key);
            hashes.push_back(hash);
        }
        return position;
    }

    std::optional<std::size_t> find(const std::string& key, std::size_t hash) const {
        return index.find(hash, [&](std::size_t p) { return keys[p] == key; });
    }
};

TEST(FlatIndex, EmptyIndexFindsNothing) {
    const FlatIndex index;
    EXPECT_FALSE(index.find(42, [](std::size_t) { return true; }));
}

// Every key under the same hash: the probe sequence must still tell them
// apart, through growth, and a repeated key gives its first position.
TEST(FlatIndex, CollidingHashesStayApartThroughGrowth) {
    const std::vector<std::size_t> hashes = {7, std::size_t{7} << 40, 0};
    for (const std::size_t hash : hashes) {
        Keys keys;
        for (int i = 0; i < 200; ++i) ASSERT_EQ(keys.add("k" + std::to_string(i), hash), std::size_t(i));
        EXPECT_EQ(keys.add("k17", hash), 17u);
        for (int i = 0; i < 200; ++i) EXPECT_EQ(keys.find("k" + std::to_string(i), hash), std::size_t(i));
        EXPECT_FALSE(keys.find("k200", hash));
    }
}

TEST(FlatIndex, ManyDistinctHashes) {
    Keys keys;
    for (std::size_t i = 0; i < 100'000; ++i) ASSERT_EQ(keys.add(std::to_string(i), i * 0x9E3779B97F4A7C15ULL), i);
    for (std::size_t i = 0; i < 100'000; i += 997)
        EXPECT_EQ(keys.find(std::to_string(i), i * 0x9E3779B97F4A7C15ULL), i);
}

}  // namespace
}  // namespace vf
