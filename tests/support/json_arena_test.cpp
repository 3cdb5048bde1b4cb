// The JSON arena: where values take their memory, and when it goes back.

#include "support/json_arena.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

#include "support/json.hpp"

namespace vf {
namespace {

// A value's own storage (its string or container), where the allocator put it.
bool in_arena(const Json& value) {
    if (value.is_object()) return json_arena_detail::owns(&value.get_ref<const Json::object_t&>());
    if (value.is_array()) return json_arena_detail::owns(&value.get_ref<const Json::array_t&>());
    if (value.is_string()) return json_arena_detail::owns(&value.get_ref<const std::string&>());
    return false;
}

TEST(JsonArena, ValuesOutsideAUseComeFromTheHeap) {
    ASSERT_TRUE(json_arena_idle());
    {
        const JsonArenaSession session(1 << 20);
        ASSERT_TRUE(session.open());
        EXPECT_FALSE(in_arena(Json::array({1, 2})));
        {
            const JsonArenaUse use(session);
            EXPECT_TRUE(in_arena(Json::array({1, 2})));
        }
        EXPECT_FALSE(in_arena(Json::array({1, 2})));
    }
    EXPECT_TRUE(json_arena_idle());
}

TEST(JsonArena, ValueMovedOutKeepsItsMemoryUntilFreed) {
    ASSERT_TRUE(json_arena_idle());
    const std::string text = "a text long enough to live outside the string object";
    Json kept;
    {
        const JsonArenaSession session(1 << 20);
        ASSERT_TRUE(session.open());
        Json tree;
        {
            const JsonArenaUse use(session);
            tree = Json::object();
            tree["kept"] = text;
            tree["list"] = Json::array({1, 2, 3});
        }
        EXPECT_TRUE(in_arena(tree));
        kept = std::move(tree["kept"]);
    }
    // The session has ended and the tree is gone; the moved value lives on.
    EXPECT_FALSE(json_arena_idle());
    EXPECT_TRUE(in_arena(kept));
    EXPECT_EQ(kept, text);
    kept = nullptr;
    EXPECT_TRUE(json_arena_idle());
}

TEST(JsonArena, LargePiecesOtherThreadsAndAFullArenaUseTheHeap) {
    ASSERT_TRUE(json_arena_idle());
    {
        // One chunk, the least a session can have.
        const JsonArenaSession session(1);
        ASSERT_TRUE(session.open());
        const JsonArenaUse use(session);
        Json large = Json::array();
        large.get_ref<Json::array_t&>().reserve(std::size_t{1} << 16);
        EXPECT_FALSE(json_arena_detail::owns(large.get_ref<const Json::array_t&>().data()));
        EXPECT_TRUE(in_arena(Json::array()));

        bool on_other_thread = true;
        std::thread([&on_other_thread] { on_other_thread = in_arena(Json::array({1})); }).join();
        EXPECT_FALSE(on_other_thread);

        // Arrays of 1,000 numbers (16,000 bytes) until the chunk is full.
        Json many = Json::array();
        many.get_ref<Json::array_t&>().reserve(200);
        for (int i = 0; i < 200; ++i) many.push_back(Json::array_t(1000, Json(i)));
        EXPECT_TRUE(in_arena(many.front()));
        EXPECT_FALSE(in_arena(many.back()));
        EXPECT_EQ(many.back().back(), 199);
    }
    EXPECT_TRUE(json_arena_idle());
}

}  // namespace
}  // namespace vf
