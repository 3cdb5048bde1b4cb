/*
 * Derives per-element records from the taken-in elements: a version record for each element whose
 * version normalizes, and package and deployment records whose member and package lists come from
 * Includes and Deploys relationships. Both steps read state.model's elements by position, so
 * ElementRef{i} is the element's index. The package step needs model.relationships filled, since
 * its RelationshipIndex is built from them. distinct_objects walks a subject's outgoing
 * relationships through that index, keeping the first of each object and reporting later ones.
 * Deployments also get optional environment and target strings.
 */
#include <unordered_set>

#include "model_build/build_state.hpp"
#include "model_build/element_properties.hpp"
#include "model_build/relationship_index.hpp"

namespace vf::model_build::detail {

using model::ElementRef;

// An element gets a version record only when normalize_optional_version returns a value; an
// element without a usable version adds nothing.
void normalize_element_versions(BuildState& state) {
    auto& model = state.model;
    for (std::size_t i = 0; i < model.elements.size(); ++i) {
        const auto& element = model.elements[i];
        auto version = normalize_optional_version(state, element);
        if (!version) continue;
        model.versions.push_back(model::CanonicalElementVersion{ElementRef{i}, element.id, std::move(*version)});
    }
}

namespace {

// The objects of `subject`'s relationships with `predicate`, each once; a
// repeated object is reported with `repeat` (subject id, object id) under the
// subject's id and the repeating relationship's span.
std::vector<ElementRef> distinct_objects(BuildState& state, const RelationshipIndex& index,
                                         const model::CanonicalElement& subject, ElementRef subject_ref,
                                         model::RelationshipPredicate predicate, ModelMessageRef<2> repeat) {
    std::vector<ElementRef> objects;
    std::unordered_set<ElementRef, model::ElementRefHash> seen;
    // index.outgoing gives positions into model.relationships in relationship order, so the first
    // relationship to an object is kept and each later one to the same object is the repeat
    // reported.
    for (std::size_t position : index.outgoing(subject_ref)) {
        const auto& relationship = state.model.relationships[position];
        if (relationship.predicate != predicate) continue;
        if (!seen.insert(relationship.object).second) {
            state.report(repeat, {subject.id, relationship.object_id}, subject.id, relationship.span());
            continue;
        }
        objects.push_back(relationship.object);
    }
    return objects;
}

}  // namespace

void normalize_packages_and_deployments(BuildState& state) {
    auto& model = state.model;
    // Built once from the current relationships and holding a reference to model.relationships,
    // which this loop does not change.
    const RelationshipIndex index(model);
    for (std::size_t i = 0; i < model.elements.size(); ++i) {
        const auto& element = model.elements[i];
        const ElementRef ref{i};
        if (element.kind == model::ElementKind::Package) {
            model::CanonicalPackage package;
            package.element = ref;
            package.package_id = element.id;
            // The version is read again here, so a bad package version is
            // reported a second time, identically.
            package.version = normalize_optional_version(state, element);
            package.members = distinct_objects(state, index, element, ref, model::RelationshipPredicate::Includes,
                                               ModelMessage::M060_DuplicateInclude);
            model.packages.push_back(std::move(package));
        } else if (element.kind == model::ElementKind::Deployment) {
            model::CanonicalDeployment deployment;
            deployment.element = ref;
            deployment.deployment_id = element.id;
            // Both properties share one message, reported when present but not usable as a string.
            deployment.environment =
                optional_string_property(state, element, "environment", ModelMessage::M061_DeploymentString);
            deployment.target = optional_string_property(state, element, "target", ModelMessage::M061_DeploymentString);
            deployment.packages = distinct_objects(state, index, element, ref, model::RelationshipPredicate::Deploys,
                                                   ModelMessage::M063_DuplicateDeploys);
            // A deployment with no Deploys relationship at all is reported, yet its record is
            // still added.
            if (deployment.packages.empty()) {
                state.report(ModelMessage::M062_DeploymentWithoutPackage, {element.id}, element.id, element.span());
            }
            model.deployments.push_back(std::move(deployment));
        }
    }
}

}  // namespace vf::model_build::detail
