#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/format.hpp"

// The one form of every message family (parser, extraction, validator, model
// builder, Rust projection, Rust recovery): a list written once as an X-macro
// taking two callbacks,
//     #define VF_FAMILY_MESSAGES(CODE, X)
//         CODE(code) X(Name, "template with {} places") X(Other, "...") CODE(next) ...
// where each CODE opens the group of messages reported under that code. A
// family without codes never calls CODE; a code that nothing reports is a CODE
// with no X after it. VF_MESSAGE_FAMILY expands a list into the family's id
// enum, its table (texts, names, the code of each message) and one constant per
// message whose type carries the number of "{}" places in its template; the
// family's codes themselves are VF_MESSAGE_CODES of the list. A message is
// filled only through MessageArgs of that number, so a call site that gives
// more or fewer values than its template has places does not compile.

// The callbacks a list is expanded with; only VF_MESSAGE_FAMILY and
// VF_MESSAGE_CODES use them.
#define VF_MESSAGE_SKIP(...)
#define VF_MESSAGE_ID(name, text) name,
#define VF_MESSAGE_TEXT(name, text) text,
#define VF_MESSAGE_NAME(name, text) #name,
#define VF_MESSAGE_REF(name, text) static constexpr ::vf::MessageRef<Id, ::vf::placeholder_count(text)> name{Id::name};
#define VF_MESSAGE_CODE(code) code,
#define VF_MESSAGE_CODE_STEP(code) true,
#define VF_MESSAGE_STEP(name, text) false,

// The id enum `IdType` (over `Underlying`), the struct `Refs` of one typed
// constant per message, and the MessageTable `Table` of the list `LIST`.
#define VF_MESSAGE_FAMILY(LIST, IdType, Underlying, Refs, Table)                                             \
    enum class IdType : Underlying { LIST(VF_MESSAGE_SKIP, VF_MESSAGE_ID) };                                 \
    struct Refs {                                                                                            \
        using Id = IdType;                                                                                   \
        LIST(VF_MESSAGE_SKIP, VF_MESSAGE_REF)                                                                \
    };                                                                                                       \
    inline constexpr auto Table = ::vf::make_message_table<IdType>({LIST(VF_MESSAGE_SKIP, VF_MESSAGE_TEXT)}, \
                                                                   {LIST(VF_MESSAGE_SKIP, VF_MESSAGE_NAME)}, \
                                                                   {LIST(VF_MESSAGE_CODE_STEP, VF_MESSAGE_STEP)})

// The codes of the list `LIST`, in order, as a braced list; the position of a
// code here is what MessageTable::code_index gives.
#define VF_MESSAGE_CODES(LIST) \
    { LIST(VF_MESSAGE_CODE, VF_MESSAGE_SKIP) }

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

// The messages of one family, by id: template, name and code.
template <class Id, std::size_t N>
struct MessageTable {
    std::array<std::string_view, N> texts{};
    std::array<std::string_view, N> names{};
    // The position, among the family's codes, of the code each message is
    // reported under (0 for a family without codes).
    std::array<std::uint16_t, N> code_indices{};
    std::size_t code_count = 0;

    static constexpr std::size_t size() { return N; }
    constexpr std::string_view text(Id id) const { return texts[static_cast<std::size_t>(id)]; }
    constexpr std::string_view name(Id id) const { return names[static_cast<std::size_t>(id)]; }
    constexpr std::size_t code_index(Id id) const { return code_indices[static_cast<std::size_t>(id)]; }

    // The message's template with its places filled.
    template <std::size_t P>
    std::string format(MessageRef<Id, P> message, const MessageArgs<P>& args = {}) const {
        return fill_message(text(message.id), args);
    }
};

// The table of a list expanded by VF_MESSAGE_FAMILY: `steps` holds true for
// each code and false for each message, in list order. In a family with
// codes, a message before the first code is refused at compile time.
template <class Id, std::size_t N, std::size_t S>
consteval MessageTable<Id, N> make_message_table(const std::string_view (&texts)[N], const std::string_view (&names)[N],
                                                 const bool (&steps)[S]) {
    MessageTable<Id, N> table;
    for (std::size_t i = 0; i < N; ++i) {
        table.texts[i] = texts[i];
        table.names[i] = names[i];
    }
    std::size_t message = 0;
    for (const bool is_code : steps) {
        if (is_code) {
            ++table.code_count;
        } else {
            table.code_indices[message++] =
                static_cast<std::uint16_t>(table.code_count == 0 ? 0 : table.code_count - 1);
        }
    }
    if (table.code_count > 0 && !steps[0]) throw "a message precedes the first code of its family";
    return table;
}

}  // namespace vf
