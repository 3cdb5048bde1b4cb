#include <optional>

#include "model_build/type_support.hpp"

namespace vf::model_build::detail {

// Every constant element whose type is registered at the path "type" and whose
// "value" conforms to it becomes a constant; the others are reported and left out.
void normalize_constants(BuildState& state) {
    const auto& elements = state.model.elements;
    // The normaliser's index is made only when a constant needs it.
    std::optional<ValueNormalizer> normalizer;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const model::CanonicalElement& element = elements[i];
        if (element.kind != model::ElementKind::Constant) continue;
        const TypeReferenceLookup& lookup = type_reference_lookup(state);
        if (!normalizer) normalizer.emplace(state.model.type_references, state.model.type_definitions);
        const auto type_reference = lookup.find(model::ElementRef{i}, "type");
        if (!type_reference) {
            push_value_diagnostic(state, element, ModelMessage::M040_ConstantType, {element.id});
            continue;
        }
        const Json* value = element.property("value");
        if (!value) {
            push_value_diagnostic(state, element, ModelMessage::M041_ConstantValue, {element.id});
            continue;
        }
        auto typed = normalizer->normalize_value_for_reference(*value, *type_reference);
        if (!typed) {
            push_value_diagnostic(state, element, ModelMessage::M042_ConstantIncompatible, {element.id});
            continue;
        }
        state.model.constants.push_back(
            model::CanonicalConstant{model::ElementRef{i}, element.id, *type_reference, std::move(*typed)});
    }
}

}  // namespace vf::model_build::detail
