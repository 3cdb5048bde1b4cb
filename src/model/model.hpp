#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/derived.hpp"
#include "model/records.hpp"

namespace vf::model {

// The Canonical System Model. Built once and never changed afterwards; every
// cross-reference is a position in one of its lists.
struct CanonicalSystemModel {
    static constexpr std::string_view kType = "vfg_canonical_system_model";

    std::string type = std::string(kType);
    std::vector<CanonicalElement> elements;
    ElementIdIndex elements_by_id;
    std::vector<CanonicalElementVersion> versions;
    std::vector<CanonicalRelationship> relationships;
    std::vector<ResolvedTypeReference> type_references;
    std::vector<CanonicalFunctionContract> function_contracts;
    std::vector<CanonicalInterface> interfaces;
    std::vector<CanonicalPackage> packages;
    std::vector<CanonicalDeployment> deployments;
    std::vector<CanonicalTypeDefinition> type_definitions;
    std::vector<CanonicalConstant> constants;
    std::vector<CanonicalConfiguration> configurations;
    std::vector<CanonicalRequirement> requirements;
    std::vector<CanonicalRequirementCoverage> requirement_coverage;
    CanonicalDependencyGraph dependency_graph;
    std::vector<CanonicalConstraint> constraints;
    std::vector<CanonicalTest> tests;

    // The position stored under exactly `id`, or nothing.
    std::optional<ElementRef> element_ref(std::string_view id) const;
    // The element stored under exactly `id`; nothing when the id is unknown or
    // its stored position lies outside `elements`.
    const CanonicalElement* element(std::string_view id) const;
    // The element at `ref`, or nothing when `ref` lies outside `elements`.
    const CanonicalElement* element(ElementRef ref) const;
};

// A successfully built model with its root and compilation metadata.
struct CanonicalBuild {
    CanonicalSystemModel model;
    std::string root_id;
    CompilationMetadata compilation;
};

}  // namespace vf::model
