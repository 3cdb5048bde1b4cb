#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/model.hpp"
#include "model_build/build_state.hpp"
#include "support/flat_index.hpp"

namespace vf::model_build::detail {

// Appends a diagnostic naming `element`: its id and the span of its traceability.
template <std::size_t N>
void push_element_diagnostic(BuildState& state, const model::CanonicalElement& element, ModelMessageRef<N> message,
                             const MessageArgs<N>& values) {
    state.report(message, values, element.id, element.span());
}

// The diagnostics of type definitions, each naming the type element.
template <std::size_t N>
void push_type_definition_diagnostic(BuildState& state, const model::CanonicalElement& element,
                                     ModelMessageRef<N> message, const MessageArgs<N>& values) {
    push_element_diagnostic(state, element, message, values);
}

// The diagnostics of values checked against their types, each naming the
// element that holds the value.
template <std::size_t N>
void push_value_diagnostic(BuildState& state, const model::CanonicalElement& element, ModelMessageRef<N> message,
                           const MessageArgs<N>& values) {
    push_element_diagnostic(state, element, message, values);
}

// A JSON integer (held signed or unsigned) that is not negative.
std::optional<std::uint64_t> non_negative_integer(const Json& value);

// A JSON integer (held signed or unsigned) within [min, max]; never a
// floating-point number, even a whole one.
std::optional<std::int64_t> integer_in_range(const Json& value,
                                             std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                                             std::int64_t max = std::numeric_limits<std::int64_t>::max());

// The diagnostics of function contracts, each naming the function element.
template <std::size_t N>
void push_function_diagnostic(BuildState& state, const model::CanonicalElement& element, ModelMessageRef<N> message,
                              const MessageArgs<N>& values) {
    push_element_diagnostic(state, element, message, values);
}

// The resolved type references of a model found by owner and exact path text.
// A path registered twice for one owner keeps its first reference.
class TypeReferenceLookup {
public:
    // Reads `references`, which must outlive the lookup and not change.
    explicit TypeReferenceLookup(const std::vector<model::ResolvedTypeReference>& references);

    std::optional<model::TypeReferenceIndex> find(model::ElementRef owner, std::string_view path) const;

private:
    static std::size_t hash(std::size_t owner, std::string_view path);

    const std::vector<model::ResolvedTypeReference>& references_;
    FlatIndex table_;
};

// The lookup of the build's type references, made on first use: the steps
// that read it all run after the references are collected, so one index serves them all.
const TypeReferenceLookup& type_reference_lookup(BuildState& state);

// Checks JSON literals against resolved type references and turns them into
// typed values. Reads the reference and definition lists only; a rejected value
// carries no reason, its callers report it in their own words.
class ValueNormalizer {
public:
    // Values nested deeper than this (counting every alias and option step) are rejected.
    static constexpr std::size_t kMaxDepth = 64;

    ValueNormalizer(const std::vector<model::ResolvedTypeReference>& references,
                    const std::vector<model::CanonicalTypeDefinition>& definitions);

    // The typed value of `value` against the reference at `reference`, or
    // nothing when it does not conform. `depth` is 0 for a top-level value.
    std::optional<model::CanonicalValue> normalize_value_for_reference(const Json& value,
                                                                       model::TypeReferenceIndex reference,
                                                                       std::size_t depth = 0) const;

private:
    const std::vector<model::ResolvedTypeReference>& references_;
    // For each element position, its first type definition.
    std::unordered_map<std::size_t, const model::CanonicalTypeDefinitionBody*> body_by_element_;
};

}  // namespace vf::model_build::detail
