#include <string>
#include <type_traits>

#include "model_build/build_state.hpp"
#include "model_build/builder.hpp"
#include "support/utf8.hpp"

namespace vf::model_build {

using model::ElementKind;

std::optional<std::string> version_text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return format_float(value.get<double>());
        case Json::value_t::string: {
            const auto trimmed = utf8::trim(value.get_ref<const std::string&>());
            if (trimmed.empty()) return std::nullopt;
            return std::string(trimmed);
        }
        default:
            return std::nullopt;
    }
}

namespace detail {

namespace {

std::optional<std::string> optional_string(const Json* value) {
    if (!value) return std::nullopt;
    return value->get<std::string>();
}

// A "vfg" declaration: accepted as the compilation metadata when it is the
// first well-formed one.
void intake_metadata(BuildState& state, const extraction::SemanticDeclaration& declaration) {
    const SourceSpan span = declaration.source;
    if (state.metadata) {
        state.report(ModelMessage::M004_DuplicateMetadata, {}, std::nullopt, span);
        return;
    }
    const Json& body = declaration.value;
    if (!body.is_object()) {
        state.report(ModelMessage::M007_MetadataNotMapping, {}, std::nullopt, span);
        return;
    }
    bool well_formed = true;
    for (const char* key : {"language", "namespace", "root"}) {
        const Json* value = find_member(body, key);
        if (value && !value->is_string()) {
            state.report(ModelMessage::M007_MetadataPropertyNotString, {key}, std::nullopt, span);
            well_formed = false;
        }
    }
    const Json* version = find_member(body, "version");
    std::optional<std::string> version_string;
    if (version) {
        version_string = version_text(*version);
        if (!version_string) {
            state.report(ModelMessage::M007_MetadataVersion, {}, std::nullopt, span);
            well_formed = false;
        }
    }
    if (!well_formed) return;

    model::CompilationMetadata metadata;
    metadata.language = optional_string(find_member(body, "language"));
    metadata.version = std::move(version_string);
    metadata.namespace_ = optional_string(find_member(body, "namespace"));
    metadata.declared_root = optional_string(find_member(body, "root"));
    state.metadata = std::move(metadata);
}

// The members of a body but "id" and "name", as the element's properties in
// body order; `Body` is a mutable Json when the values may be moved.
template <class Body>
void take_properties(model::CanonicalElement& element, Body& body) {
    std::size_t count = 0;
    for (auto it = body.begin(); it != body.end(); ++it) count += it.key() == "id" || it.key() == "name" ? 0 : 1;
    element.properties.reserve(count);
    for (auto it = body.begin(); it != body.end(); ++it) {
        const std::string& key = it.key();
        if (key == "id") continue;
        if (key == "name") {
            if (it->is_string()) element.name = it->template get<std::string>();
            continue;
        }
        if constexpr (std::is_const_v<Body>) {
            element.properties.push_back(model::ModelProperty{key, *it});
        } else {
            element.properties.push_back(model::ModelProperty{key, std::move(*it)});
        }
    }
}

// An element declaration of kind `kind`: becomes an element when its body is a
// mapping with a usable id not declared before. With `movable_body` (the same
// body, which the build may take apart) the values are moved, not copied.
void intake_element(BuildState& state, const extraction::SemanticDeclaration& declaration, ElementKind kind,
                    Json* movable_body) {
    const SourceSpan span = declaration.source;
    const Json& body = declaration.value;
    if (!body.is_object()) {
        state.report(ModelMessage::M002_DeclarationNotMapping, {declaration.kind}, std::nullopt, span);
        return;
    }
    const bool is_relationship = kind == ElementKind::Relationship;
    const Json* id = find_member(body, "id");
    if (!id) {
        // An anonymous relationship becomes no element; the relationship step still reads it.
        if (!is_relationship) {
            state.report(ModelMessage::M001_DeclarationId, {declaration.kind}, std::nullopt, span);
        }
        return;
    }
    if (!is_non_blank_string(id)) {
        if (is_relationship) {
            state.report(ModelMessage::M001_RelationshipId, {}, std::nullopt, span);
        } else {
            state.report(ModelMessage::M001_DeclarationId, {declaration.kind}, std::nullopt, span);
        }
        return;
    }
    const std::string& id_text = id->get_ref<const std::string&>();

    auto& model = state.model;
    if (const auto first = model.elements_by_id.find(id_text)) {
        // The element of an id carries the span of the id's first declaration.
        const model::CanonicalElement* element = model.element(*first);
        const SourceSpan first_span = element && element->traceability ? element->traceability->source : span;
        state.report(ModelMessage::M003_DuplicateElementId,
                     {id_text, std::to_string(first_span.start_line), std::to_string(first_span.end_line)}, id_text,
                     span);
        return;
    }

    model::CanonicalElement element;
    element.kind = kind;
    element.id = id_text;
    if (movable_body) {
        take_properties(element, *movable_body);
    } else {
        take_properties(element, body);
    }
    element.traceability = model::Traceability{span};

    model.elements_by_id.insert(element.id, model::ElementRef{model.elements.size()});
    model.elements.push_back(std::move(element));
    // What is left of a body given up (its keys) is no longer needed.
    if (movable_body) *movable_body = nullptr;
}

}  // namespace

void intake_declarations(BuildState& state) {
    const auto& declarations = state.document.declarations;
    // Reserved for every declaration of an element kind: growing by doubling
    // would leave larger freed copies behind than the few that fail.
    std::size_t count = 0;
    for (const auto& declaration : declarations) count += ElementKind::parse(declaration.kind) ? 1 : 0;
    state.model.elements.reserve(count);
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        const auto& declaration = declarations[i];
        if (declaration.kind == "vfg") {
            intake_metadata(state, declaration);
            continue;
        }
        // Schema-definition kinds ("nested", "optional", "outgoing", "incoming",
        // "mandatory") and unknown kinds are no element kinds: skipped silently.
        const auto kind = ElementKind::parse(declaration.kind);
        if (!kind) continue;
        // The relationship step reads a relationship's body again: it stays whole.
        Json* movable_body = state.consumable != nullptr && *kind != ElementKind::Relationship
                                 ? &state.consumable->declarations[i].value
                                 : nullptr;
        intake_element(state, declaration, *kind, movable_body);
    }
}

}  // namespace detail

}  // namespace vf::model_build
