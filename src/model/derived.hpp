#pragma once

#include <string>
#include <vector>

#include "model/records.hpp"
#include "model/version.hpp"

namespace vf::model {

// Records of the model's derived collections. Each is made by one builder
// step; a record whose step is not part of the builder yet has no fields and
// its collection stays empty.

// An element that declares a valid version.
struct CanonicalElementVersion {
    ElementRef element;
    std::string element_id;
    CanonicalVersion version;
};

// A resolved type expression (made by the type-reference step).
struct ResolvedTypeReference {};

// A function's contract (made by the function-contract step).
struct CanonicalFunctionContract {};

// An interface with its providers, exposed functions and implementations.
struct CanonicalInterface {};

// A package with its version and members.
struct CanonicalPackage {};

// A deployment with its environment, target and packages.
struct CanonicalDeployment {};

// The structure of a type element.
struct CanonicalTypeDefinition {};

// A constant with its typed value.
struct CanonicalConstant {};

// A configuration with its own and effective properties.
struct CanonicalConfiguration {};

// A requirement with its texts, verification and relationships.
struct CanonicalRequirement {};

// A constraint with its expression, severity and targets.
struct CanonicalConstraint {};

// A test with its level, targets and verified elements.
struct CanonicalTest {};

// The coverage of one requirement.
struct CanonicalRequirementCoverage {
    ElementRef requirement;
    std::string requirement_id;
    bool satisfied = false;
    bool verified = false;
    bool covered = false;
    std::vector<ElementRef> satisfiers;
    std::vector<ElementRef> verifying_tests;
    std::vector<ElementRef> relevant_verifying_tests;
};

// One accepted depends-on edge.
struct CanonicalDependency {
    std::string relationship_id;
    ElementRef subject;
    std::string subject_id;
    ElementRef object;
    std::string object_id;
};

// An element with at least one accepted depends-on edge.
struct CanonicalDependencyNode {
    ElementRef element;
    std::string element_id;
    std::vector<ElementRef> outgoing;
    std::vector<ElementRef> incoming;
};

// The depends-on analysis.
struct CanonicalDependencyGraph {
    std::vector<CanonicalDependency> edges;
    std::vector<CanonicalDependencyNode> nodes;
    std::vector<ElementRef> unused_modules;
};

}  // namespace vf::model
