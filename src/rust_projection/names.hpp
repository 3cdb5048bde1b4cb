#pragma once

#include <array>
#include <string_view>

namespace vf::rust {

// The JSON spellings of the projection model's enumerations and union kinds, in
// declaration order (the order that "unknown variant" messages list them in).

inline constexpr std::array<std::string_view, 2> kVisibilityNames{"private", "public"};
inline constexpr std::array<std::string_view, 3> kReceiverNames{"none", "shared", "mutable"};
inline constexpr std::array<std::string_view, 3> kInvocationNames{"synchronous", "asynchronous", "oneway"};
inline constexpr std::array<std::string_view, 5> kItemKindNames{"struct", "enum", "type_alias", "opaque", "trait"};
inline constexpr std::array<std::string_view, 3> kReturnKindNames{"unit", "value", "result"};
// The twelve scalar kinds first, then vec, array, option and named.
inline constexpr std::array<std::string_view, 16> kTypeKindNames{"bool", "i8",    "i16",    "i32",  "i64", "u8",
                                                                 "u16",  "u32",   "u64",    "f32",  "f64", "string",
                                                                 "vec",  "array", "option", "named"};
inline constexpr std::size_t kScalarKindCount = 12;

}  // namespace vf::rust
