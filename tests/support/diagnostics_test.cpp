#include "support/diagnostics.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace vf {
namespace {

// A small family: two messages under the first code, a code that nothing
// reports, and one message under the last code.
// clang-format off
#define VF_SAMPLE_MESSAGES(CODE, X) \
    CODE(First) \
    X(NoPlace, "nothing to fill") \
    X(OnePlace, "one '{}' here") \
    CODE(Unreported) \
    CODE(Last) \
    X(TwoPlaces, "{} then {}")
// clang-format on

enum class SampleCode VF_MESSAGE_CODES(VF_SAMPLE_MESSAGES);
VF_MESSAGE_FAMILY(VF_SAMPLE_MESSAGES, SampleId, std::uint8_t, Sample, kSamples);

// Whether the message `Ref` can be filled with `K` values.
template <auto Ref, std::size_t K>
concept FillsWith = requires(const MessageArgs<K>& args) {
    kSamples.format(Ref, args);
};

static_assert(FillsWith<Sample::NoPlace, 0>);
static_assert(FillsWith<Sample::OnePlace, 1>);
static_assert(FillsWith<Sample::TwoPlaces, 2>);
static_assert(!FillsWith<Sample::NoPlace, 1>);
static_assert(!FillsWith<Sample::OnePlace, 0>);
static_assert(!FillsWith<Sample::OnePlace, 2>);
static_assert(!FillsWith<Sample::TwoPlaces, 1>);
static_assert(!FillsWith<Sample::TwoPlaces, 3>);

// A braced list of the wrong length is not a MessageArgs at all.
static_assert(std::is_constructible_v<MessageArgs<2>, std::string_view, std::string>);
static_assert(!std::is_constructible_v<MessageArgs<2>, std::string_view>);
static_assert(!std::is_constructible_v<MessageArgs<1>, std::string_view, std::string_view>);
static_assert(!std::is_default_constructible_v<MessageArgs<1>>);

static_assert(placeholder_count("{} and {}{}") == 3);
static_assert(placeholder_count("{ } {") == 0);

TEST(MessageFamily, TableFollowsTheListOrder) {
    static_assert(kSamples.size() == 3);
    EXPECT_EQ(static_cast<int>(Sample::NoPlace.id), 0);
    EXPECT_EQ(static_cast<int>(Sample::TwoPlaces.id), 2);
    EXPECT_EQ(kSamples.text(SampleId::OnePlace), "one '{}' here");
    EXPECT_EQ(kSamples.name(SampleId::TwoPlaces), "TwoPlaces");
    EXPECT_EQ(kSamples.code_count, 3U);
}

TEST(MessageFamily, EachMessageTakesTheCodeAboveIt) {
    // A code without a message keeps its place among the codes.
    EXPECT_EQ(static_cast<int>(SampleCode::Unreported), 1);
    EXPECT_EQ(kSamples.code_index(SampleId::NoPlace), static_cast<std::size_t>(SampleCode::First));
    EXPECT_EQ(kSamples.code_index(SampleId::OnePlace), static_cast<std::size_t>(SampleCode::First));
    EXPECT_EQ(kSamples.code_index(SampleId::TwoPlaces), static_cast<std::size_t>(SampleCode::Last));
}

TEST(MessageFamily, FormatFillsPlacesInOrder) {
    EXPECT_EQ(kSamples.format(Sample::NoPlace), "nothing to fill");
    EXPECT_EQ(kSamples.format(Sample::OnePlace, {std::string("x")}), "one 'x' here");
    // A value holding "{}" is not filled again.
    EXPECT_EQ(kSamples.format(Sample::TwoPlaces, {"{}", "b"}), "{} then b");
}

}  // namespace
}  // namespace vf
