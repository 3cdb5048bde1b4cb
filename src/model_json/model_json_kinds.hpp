#pragma once

#include <array>
#include <string_view>
#include <variant>

#include "model/derived.hpp"

namespace vf::model_json {

// The "kind" spellings of the model's tagged unions in JSON, in the order of
// their alternatives, shared by the writers and the readers.

inline constexpr std::array<std::string_view, 2> kTypeTargetKinds = {"primitive", "named"};
static_assert(kTypeTargetKinds.size() == std::variant_size_v<decltype(model::ResolvedTypeTarget::value)>);

inline constexpr std::array<std::string_view, 8> kTypeDefinitionBodyKinds = {
    "record", "enum", "sequence", "array", "option", "variant", "alias", "opaque",
};
static_assert(kTypeDefinitionBodyKinds.size() ==
              std::variant_size_v<decltype(model::CanonicalTypeDefinitionBody::value)>);

inline constexpr std::array<std::string_view, 11> kCanonicalValueKinds = {
    "null", "bool", "integer", "unsigned", "float", "string", "bytes", "sequence", "record", "enum_variant", "variant",
};
static_assert(kCanonicalValueKinds.size() == std::variant_size_v<decltype(model::CanonicalValue::value)>);

}  // namespace vf::model_json
