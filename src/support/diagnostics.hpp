#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "support/format.hpp"

// The one form of every message family (parser, extraction, validator, model
// builder): a definitions list written once as an X-macro,
//     #define VF_FAMILY_MESSAGES(X) X(Name, [code,] "template with {} places") ...
// expanded into the family's id enum, its text table, and one constant per
// message whose type carries the number of "{}" places in its template. A
// message is filled only through MessageArgs of that number, so a call site
// that gives more or fewer values than its template has places does not
// compile.
namespace vf {

// The severity of a diagnostic, shared by every stage that reports one.
enum class Severity { Error, Warning };

// "error" or "warning".
std::string_view severity_text(Severity severity);

// The number of "{}" places in a message template.
consteval std::size_t placeholder_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = text.find("{}"); pos != std::string_view::npos; pos = text.find("{}", pos + 2)) ++count;
    return count;
}

// One message of the family whose ids are `Id`, taking `N` values.
template <class Id, std::size_t N>
struct MessageRef {
    Id id;
    static constexpr std::size_t kPlaces = N;
};

// Exactly `N` values for a message's places, in order. Written at the call site
// as a braced list, `{a, b}`; any other count is a compile-time error.
template <std::size_t N>
class MessageArgs {
public:
    constexpr MessageArgs() requires(N == 0) = default;

    template <class... T>
    requires(sizeof...(T) == N && N > 0 &&
             (std::convertible_to<const T&, std::string_view> && ...)) constexpr MessageArgs(const T&... values)
        : values_{std::string_view(values)...} {}

    constexpr std::span<const std::string_view> values() const { return values_; }

private:
    std::array<std::string_view, N> values_{};
};

// A message template with its places filled by `args`.
template <std::size_t N>
std::string fill_message(std::string_view pattern, const MessageArgs<N>& args) {
    return fill_template(pattern, args.values());
}

}  // namespace vf
