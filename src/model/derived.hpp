#pragma once

#include <optional>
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

// A package with its version and the elements it includes.
struct CanonicalPackage {
    ElementRef element;
    std::string package_id;
    std::optional<CanonicalVersion> version;
    // Objects of the package's includes relationships, in relationship order, each once.
    std::vector<ElementRef> members;
};

// A deployment with its environment, target and the packages it deploys.
struct CanonicalDeployment {
    ElementRef element;
    std::string deployment_id;
    // Both as written, surrounding white space kept.
    std::optional<std::string> environment;
    std::optional<std::string> target;
    // Objects of the deployment's deploys relationships, in relationship order, each once.
    std::vector<ElementRef> packages;
};

// The structure of a type element.
struct CanonicalTypeDefinition {};

// A constant with its typed value.
struct CanonicalConstant {};

// A configuration with its own and effective properties.
struct CanonicalConfiguration {};

// A requirement with its texts, verification and relationships.
struct CanonicalRequirement {
    ElementRef element;
    std::string requirement_id;
    std::optional<std::string> statement;
    std::optional<std::string> priority;
    std::optional<std::string> category;
    std::optional<std::string> rationale;
    // The declared verification entries as written, without repeats; "test"
    // asks for verification by test.
    std::vector<std::string> verification;
    // Subjects of the incoming satisfies and verifies relationships, in
    // relationship order, repeats kept.
    std::vector<ElementRef> satisfied_by;
    std::vector<ElementRef> verified_by;

    // Whether `verification` holds the entry "test" (exact text).
    bool asks_for_test_verification() const {
        for (const auto& entry : verification) {
            if (entry == "test") return true;
        }
        return false;
    }
};

// A constraint with its expression, severity and targets.
struct CanonicalConstraint {
    ElementRef element;
    std::string constraint_id;
    std::optional<std::string> expression;
    std::optional<ConstraintSeverity> severity;
    std::vector<ElementRef> targets;
};

// A test with its level, targets and verified elements.
struct CanonicalTest {
    ElementRef element;
    std::string test_id;
    std::optional<TestLevel> level;
    std::vector<ElementRef> targets;
    // Objects of the test's verifies relationships, in relationship order, repeats kept.
    std::vector<ElementRef> verifies;
};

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
