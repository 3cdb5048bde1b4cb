/*
 * Reads an element's optional version and string properties. Absent and malformed values both
 * yield nothing, but only malformed ones add a diagnostic.
 */
#include "model_build/element_properties.hpp"

#include "model_build/builder.hpp"
#include "support/utf8.hpp"

namespace vf::model_build::detail {

std::optional<model::CanonicalVersion> normalize_optional_version(BuildState& state,
                                                                  const model::CanonicalElement& element) {
    const Json* value = element.property("version");
    if (!value) return std::nullopt;
    const auto text = version_text(*value);
    // A value whose shape gives no version text is reported apart from text that fails to parse;
    // only the second report echoes the text.
    if (!text) {
        state.report(ModelMessage::M068_VersionShape, {element.id}, element.id, element.span());
        return std::nullopt;
    }
    auto version = model::CanonicalVersion::parse(*text);
    if (!version) {
        state.report(ModelMessage::M068_VersionInvalid, {element.id, *text}, element.id, element.span());
        return std::nullopt;
    }
    return version;
}

std::optional<std::string> optional_string_property(BuildState& state, const model::CanonicalElement& element,
                                                    std::string_view name, ModelMessageRef<2> message) {
    const Json* value = element.property(name);
    if (!value) return std::nullopt;
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        // A blank string falls through to the same report as a value that is not a string.
        if (!utf8::is_blank(text)) return text;
    }
    state.report(message, {element.id, name}, element.id, element.span());
    return std::nullopt;
}

}  // namespace vf::model_build::detail
