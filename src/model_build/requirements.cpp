/*
 * Builds requirement, constraint and test records from elements, each read from its properties
 * and, for requirements and tests, from the relationships that touch it. One RelationshipIndex
 * built over the current relationships serves every element: requirements collect the subjects of
 * incoming Satisfies and Verifies relationships, tests the objects of outgoing Verifies ones.
 * Malformed properties are reported under the element's id and span and leave that field empty
 * rather than dropping the record. Every element of the three kinds therefore yields exactly one
 * record, in element order.
 */
#include <string_view>
#include <unordered_set>

#include "model_build/build_state.hpp"
#include "model_build/element_properties.hpp"
#include "model_build/relationship_index.hpp"
#include "support/utf8.hpp"

namespace vf::model_build::detail {

using model::CanonicalElement;
using model::ElementKind;
using model::ElementRef;

namespace {

// is_transparent together with std::equal_to<> enables heterogeneous lookup on the set of string
// views in verification_entries.
struct StringViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// The requirement's `verification` entries as written, without repeats.
std::vector<std::string> verification_entries(BuildState& state, const CanonicalElement& requirement) {
    constexpr std::string_view kProperty = "verification";
    const Json* value = requirement.property(kProperty);
    if (!value) return {};
    const std::string& id = requirement.id;
    // A single non-blank string is one entry; a blank string is no array either, so it falls
    // through to the M047 shape report.
    if (is_non_blank_string(value)) return {value->get<std::string>()};
    if (!value->is_array()) {
        state.report(ModelMessage::M047_StringOrSequence, {id, kProperty}, id, requirement.span());
        return {};
    }
    std::vector<std::string> entries;
    // The set holds views into the element's own JSON strings, which outlive this call; the
    // returned entries are copies.
    std::unordered_set<std::string_view, StringViewHash, std::equal_to<>> taken;
    for (const Json& entry : *value) {
        if (!is_non_blank_string(&entry)) {
            state.report(ModelMessage::M047_EntriesNonEmpty, {id, kProperty}, id, requirement.span());
            continue;
        }
        const std::string& text = entry.get_ref<const std::string&>();
        // Entries keep first-seen order: ["t", "", "t"] gives ["t"], with one M047 for the blank
        // entry and one M055 for the repeat.
        if (!taken.insert(text).second) {
            state.report(ModelMessage::M055_DuplicateValue, {id, kProperty, text}, id, requirement.span());
            continue;
        }
        entries.push_back(text);
    }
    return entries;
}

// The elements named by the element's `targets` property: a string (taken as
// written) or the string entries of a sequence (other entries dropped silently),
// each checked to name a non-relationship element not named before.
std::vector<ElementRef> resolve_element_reference_list(BuildState& state, const CanonicalElement& element) {
    constexpr std::string_view kProperty = "targets";
    const Json* value = element.property(kProperty);
    if (!value) return {};
    const std::string& id = element.id;
    const auto span = element.span();

    std::vector<std::string_view> candidates;
    if (value->is_string()) {
        candidates.push_back(value->get_ref<const std::string&>());
    } else if (value->is_array()) {
        for (const Json& entry : *value) {
            if (entry.is_string()) candidates.push_back(entry.get_ref<const std::string&>());
        }
    } else {
        // The shape message follows the element's kind: constraints get M048, and any other kind,
        // tests among them, gets M050.
        const auto message = element.kind == ElementKind::Constraint ? ModelMessage::M048_TargetsShape
                                                                     : ModelMessage::M050_TestTargetsShape;
        state.report(message, {id, kProperty}, id, span);
        return {};
    }

    const auto& model = state.model;
    std::vector<ElementRef> targets;
    std::unordered_set<ElementRef, model::ElementRefHash> seen;
    // Each candidate gets at most one report, checked in this order: unknown id, relationship
    // element, then repeat; so ["r", "r"] where r is a relationship yields two M053 reports and no
    // M055, since the repeat check is never reached.
    for (std::string_view text : candidates) {
        const auto ref = model.element_ref(text);
        const CanonicalElement* target = ref ? model.element(*ref) : nullptr;
        if (!target) {
            state.report(ModelMessage::M052_UnknownTarget, {id, kProperty, text}, id, span);
        } else if (target->kind == ElementKind::Relationship) {
            state.report(ModelMessage::M053_RelationshipTarget, {id, kProperty, text}, id, span);
        } else if (!seen.insert(*ref).second) {
            state.report(ModelMessage::M055_DuplicateElement, {id, kProperty, text}, id, span);
        } else {
            targets.push_back(*ref);
        }
    }
    return targets;
}

model::CanonicalRequirement normalize_requirement(BuildState& state, const RelationshipIndex& index,
                                                  const CanonicalElement& element, ElementRef ref) {
    model::CanonicalRequirement requirement;
    requirement.element = ref;
    requirement.requirement_id = element.id;
    // The statement falls back to the description and then to the name; a
    // malformed source is reported before the next one is tried.
    requirement.statement = optional_string_property(state, element, "statement", ModelMessage::M047_NonEmptyString);
    // With neither a statement nor a description, the name is used; intake sets element.name only
    // when the body's name was a string, so the statement can still end up empty.
    if (!requirement.statement) {
        requirement.statement =
            optional_string_property(state, element, "description", ModelMessage::M047_NonEmptyString);
    }
    if (!requirement.statement) requirement.statement = element.name;
    requirement.priority = optional_string_property(state, element, "priority", ModelMessage::M047_NonEmptyString);
    requirement.category = optional_string_property(state, element, "category", ModelMessage::M047_NonEmptyString);
    requirement.rationale = optional_string_property(state, element, "rationale", ModelMessage::M047_NonEmptyString);
    requirement.verification = verification_entries(state, element);
    // Subjects of incoming Satisfies and Verifies relationships with repeats kept, so an element
    // linked twice appears twice.
    requirement.satisfied_by = index.incoming_subjects(ref, model::RelationshipPredicate::Satisfies);
    requirement.verified_by = index.incoming_subjects(ref, model::RelationshipPredicate::Verifies);
    // Only a requirement that asks for test verification and has no incoming Verifies relationship
    // is reported; its record is still returned.
    if (requirement.asks_for_test_verification() && requirement.verified_by.empty()) {
        state.report(ModelMessage::M054_TestVerificationWithoutVerifier, {element.id}, element.id, element.span());
    }
    return requirement;
}

model::CanonicalConstraint normalize_constraint(BuildState& state, const CanonicalElement& element, ElementRef ref) {
    model::CanonicalConstraint constraint;
    constraint.element = ref;
    constraint.constraint_id = element.id;
    constraint.expression = optional_string_property(state, element, "expression", ModelMessage::M048_NonEmptyString);
    // A severity that is present but not a string, or a string that ConstraintSeverity::parse
    // rejects, leaves severity empty and draws M049; an absent severity draws nothing.
    if (const Json* severity = element.property("severity")) {
        if (severity->is_string())
            constraint.severity = model::ConstraintSeverity::parse(severity->get_ref<const std::string&>());
        if (!constraint.severity) {
            state.report(ModelMessage::M049_ConstraintSeverity, {element.id}, element.id, element.span());
        }
    }
    constraint.targets = resolve_element_reference_list(state, element);
    return constraint;
}

model::CanonicalTest normalize_test(BuildState& state, const RelationshipIndex& index, const CanonicalElement& element,
                                    ElementRef ref) {
    model::CanonicalTest test;
    test.element = ref;
    test.test_id = element.id;
    if (const Json* level = element.property("level")) {
        // Same rule as constraint severity: a present but unusable level leaves level empty and
        // draws M051.
        if (level->is_string()) test.level = model::TestLevel::parse(level->get_ref<const std::string&>());
        if (!test.level) state.report(ModelMessage::M051_TestLevel, {element.id}, element.id, element.span());
    }
    test.targets = resolve_element_reference_list(state, element);
    // Objects of the test's outgoing Verifies relationships with repeats kept; when the object is
    // a requirement, this is the other side of its verified_by.
    test.verifies = index.outgoing_objects(ref, model::RelationshipPredicate::Verifies);
    return test;
}

}  // namespace

void normalize_requirements_constraints_tests(BuildState& state) {
    auto& model = state.model;
    const RelationshipIndex index(model);
    std::size_t requirements = 0;
    std::size_t constraints = 0;
    std::size_t tests = 0;
    // Counted first so each list is reserved once at its exact final size, since every element of
    // these kinds yields one record.
    for (const auto& element : model.elements) {
        requirements += element.kind == ElementKind::Requirement ? 1 : 0;
        constraints += element.kind == ElementKind::Constraint ? 1 : 0;
        tests += element.kind == ElementKind::Test ? 1 : 0;
    }
    model.requirements.reserve(requirements);
    model.constraints.reserve(constraints);
    model.tests.reserve(tests);
    // ElementRef{i} is the element's position, the same numbering RelationshipIndex groups by.
    for (std::size_t i = 0; i < model.elements.size(); ++i) {
        const auto& element = model.elements[i];
        const ElementRef ref{i};
        switch (element.kind) {
            case ElementKind::Requirement:
                model.requirements.push_back(normalize_requirement(state, index, element, ref));
                break;
            case ElementKind::Constraint:
                model.constraints.push_back(normalize_constraint(state, element, ref));
                break;
            case ElementKind::Test:
                model.tests.push_back(normalize_test(state, index, element, ref));
                break;
            default:
                break;
        }
    }
}

}  // namespace vf::model_build::detail
