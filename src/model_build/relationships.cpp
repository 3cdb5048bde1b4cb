/*
 * Turns each "relationship" declaration into a CanonicalRelationship whose subject and object
 * resolve to elements already in the model, so it must run after the element intake step. Each
 * declaration passes checks in a fixed order: mapping body, optional id, predicate, subject and
 * object texts, resolution of both ends, self-containment, then legality for the two element
 * kinds. The first failed check is reported and the declaration is dropped. Messages name the
 * relationship by its id, or by a fixed label when it has none.
 */
#include <string>

#include "model_build/build_state.hpp"
#include "support/utf8.hpp"

namespace vf::model_build::detail {

namespace {

constexpr std::string_view kAnonymousLabel = "<anonymous-relationship>";

// The text of one end of a relationship: the primary member, or the fallback
// member when the primary one is absent. Reports VFG-M008 naming the primary
// key when the value is not a non-blank string.
const std::string* relationship_endpoint_string(BuildState& state, const Json& body, std::string_view primary,
                                                std::string_view fallback, std::string_view label, SourceSpan span) {
    const Json* value = find_member(body, primary);
    // A present primary member wins even when malformed: with "subject": 5 and "source": "a", the
    // fallback is never read and M008 names "subject".
    if (!value) value = find_member(body, fallback);
    if (!is_non_blank_string(value)) {
        state.report(ModelMessage::M008_RelationshipMember, {label, primary}, std::string(label), span);
        return nullptr;
    }
    return &value->get_ref<const std::string&>();
}

void normalize_relationship(BuildState& state, const extraction::SemanticDeclaration& declaration) {
    const SourceSpan span = declaration.source;
    const Json& body = declaration.value;
    if (!body.is_object()) {
        state.report(ModelMessage::M008_RelationshipNotMapping, {}, std::nullopt, span);
        return;
    }
    const Json* id_value = find_member(body, "id");
    if (id_value && !is_non_blank_string(id_value)) {
        state.report(ModelMessage::M008_RelationshipId, {}, std::nullopt, span);
        return;
    }
    // The texts below point into the body, which outlives this function.
    const std::string* id_text = id_value ? &id_value->get_ref<const std::string&>() : nullptr;
    const std::string_view label = id_text ? std::string_view(*id_text) : kAnonymousLabel;
    // A lambda, so each report gets its own copy of the id; an anonymous relationship is reported
    // with no element id here.
    const auto id = [id_text] { return id_text ? std::optional<std::string>(*id_text) : std::nullopt; };

    const Json* predicate_value = find_member(body, "predicate");
    if (!is_non_blank_string(predicate_value)) {
        state.report(ModelMessage::M008_RelationshipMember, {label, "predicate"}, std::string(label), span);
        return;
    }
    const std::string& predicate_text = predicate_value->get_ref<const std::string&>();
    const auto predicate = model::RelationshipPredicate::parse(predicate_text);
    if (!predicate) {
        state.report(ModelMessage::M009_UnknownPredicate, {label, predicate_text}, id(), span);
        return;
    }

    const std::string* subject_id = relationship_endpoint_string(state, body, "subject", "source", label, span);
    if (!subject_id) return;
    const std::string* object_id = relationship_endpoint_string(state, body, "object", "target", label, span);
    if (!object_id) return;

    const auto& model = state.model;
    // A missing id and a ref that element() does not map to are both treated as unresolved.
    const auto subject = model.element_ref(*subject_id);
    const model::CanonicalElement* subject_element = subject ? model.element(*subject) : nullptr;
    if (!subject_element) {
        state.report(ModelMessage::M010_SubjectUnresolved, {label, *subject_id}, id(), span);
        return;
    }
    const auto object = model.element_ref(*object_id);
    const model::CanonicalElement* object_element = object ? model.element(*object) : nullptr;
    if (!object_element) {
        state.report(ModelMessage::M011_ObjectUnresolved, {label, *object_id}, id(), span);
        return;
    }
    // Only Contains forbids an element relating to itself; other predicates with the same subject
    // and object go on to the legality check.
    if (*predicate == model::RelationshipPredicate::Contains && *subject == *object) {
        state.report(ModelMessage::M012_ContainsItself, {label, *subject_id}, id(), span);
        return;
    }
    // is_legal decides by the two element kinds; the message names the predicate text as written
    // and both kind names.
    if (!predicate->is_legal(subject_element->kind, object_element->kind)) {
        state.report(ModelMessage::M013_IllegalPredicate,
                     {label, predicate_text, subject_element->kind.as_str(), object_element->kind.as_str()}, id(),
                     span);
        return;
    }

    model::CanonicalRelationship relationship;
    // An anonymous relationship gets a derived id: subject "a", predicate "contains", object "b"
    // gives "a-contains-b", so two identical anonymous relationships end up with the same id.
    relationship.id = id_text ? *id_text : *subject_id + "-" + predicate_text + "-" + *object_id;
    relationship.predicate = *predicate;
    relationship.subject_id = *subject_id;
    relationship.object_id = *object_id;
    relationship.subject = *subject;
    relationship.object = *object;
    relationship.traceability = model::Traceability{span};
    state.model.relationships.push_back(std::move(relationship));
}

}  // namespace

void normalize_relationships(BuildState& state) {
    // Reserved at its final size: no doubling leaves freed copies behind.
    std::size_t count = 0;
    // Counts every relationship declaration, including those later rejected, so the reserve is an
    // upper bound.
    for (const auto& declaration : state.document.declarations) count += declaration.kind == "relationship" ? 1 : 0;
    state.model.relationships.reserve(count);
    const auto& declarations = state.document.declarations;
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        // Declarations are visited by index so the same position addresses the body in the
        // consumable document.
        if (declarations[i].kind != "relationship") continue;
        normalize_relationship(state, declarations[i]);
        // No step reads the body again: a document given up to the build lets it go.
        if (state.consumable) state.consumable->declarations[i].value = nullptr;
    }
}

}  // namespace vf::model_build::detail
