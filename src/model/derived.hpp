#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/records.hpp"
#include "model/version.hpp"

namespace vf::model {

// Records of the model's derived collections, each made by one builder step.

// An element that declares a valid version.
struct CanonicalElementVersion {
    ElementRef element;
    std::string element_id;
    CanonicalVersion version;
};

// The position of a `ResolvedTypeReference` in the model's `type_references`.
using TypeReferenceIndex = std::size_t;

// What a type expression resolves to: a built-in type or a type element.
struct ResolvedTypeTarget {
    struct Primitive {
        Primitive() : primitive(PrimitiveType::Bool) {}
        explicit Primitive(PrimitiveType type) : primitive(type) {}
        PrimitiveType primitive;
    };
    struct Named {
        ElementRef element;
    };
    std::variant<Primitive, Named> value;
};

// A resolved type expression (made by the type-reference step), found by its
// owner and its exact path.
struct ResolvedTypeReference {
    ElementRef owner;
    std::string owner_id;
    // Where in the owner's declaration the expression stands ("fields[0].type").
    std::string path;
    // The expression exactly as written.
    std::string textual;
    ResolvedTypeTarget target;
};

// An interface with its providers, exposed functions and implementations,
// each list in relationship order and holding each element once.
struct CanonicalInterface {
    ElementRef element;
    std::string interface_id;
    // Subjects of the provides relationships whose object is the interface.
    std::vector<ElementRef> providers;
    // Objects of the exposes relationships whose subject is the interface.
    std::vector<ElementRef> exposed_functions;
    // Subjects of the realizes relationships whose object is the interface.
    std::vector<ElementRef> implementations;
};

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

// One field of a record type.
struct CanonicalRecordField {
    std::string name;
    TypeReferenceIndex type_reference = 0;
    bool optional = false;
    // The declared default as written (null included); never checked against the type.
    std::optional<Json> default_;
};

// One parameter of a function: the same fields, and the same JSON form, as a
// record field.
using CanonicalParameter = CanonicalRecordField;

// One declared error of a function: the reference as written and the type element it names.
struct FunctionErrorReference {
    std::string textual;
    ElementRef element;
};

// A function's callable contract (made by the function-contract step).
struct CanonicalFunctionContract {
    ElementRef function;
    std::string function_id;
    // The system, module or interface that contains the function.
    ElementRef owner;
    // The owner, when it is an interface.
    std::optional<ElementRef> owner_interface;
    std::vector<CanonicalParameter> parameters;
    std::optional<TypeReferenceIndex> return_type;
    std::vector<FunctionErrorReference> errors;
    InvocationMode invocation = InvocationMode::Synchronous;
    ReceiverMode receiver = ReceiverMode::None;
};

// One variant of an enum type.
struct CanonicalEnumVariant {
    std::string name;
    std::optional<std::int64_t> value;
};

// One alternative of a variant type.
struct CanonicalTypeAlternative {
    std::string name;
    TypeReferenceIndex type_reference = 0;
};

// The structure of a type, one alternative per kind.
struct CanonicalTypeDefinitionBody {
    struct Record {
        std::vector<CanonicalRecordField> fields;
    };
    struct Enum {
        std::vector<CanonicalEnumVariant> variants;
        std::optional<PrimitiveType> underlying;
    };
    struct Sequence {
        TypeReferenceIndex element_type = 0;
    };
    struct Array {
        TypeReferenceIndex element_type = 0;
        std::uint64_t length = 1;
    };
    struct Option {
        TypeReferenceIndex element_type = 0;
    };
    // Made from the kinds "variant" and "union".
    struct Variant {
        std::vector<CanonicalTypeAlternative> alternatives;
    };
    struct Alias {
        TypeReferenceIndex target = 0;
    };
    struct Opaque {};

    std::variant<Record, Enum, Sequence, Array, Option, Variant, Alias, Opaque> value;
};

// The structure of a type element.
struct CanonicalTypeDefinition {
    ElementRef element;
    std::string type_id;
    CanonicalTypeDefinitionBody body;
};

// A literal checked against a type: a tree that owns all its children, so
// copying one copies the whole tree.
struct CanonicalValue {
    struct Null {};
    struct Bool {
        bool value = false;
    };
    struct Integer {
        std::int64_t value = 0;
    };
    struct Unsigned {
        std::uint64_t value = 0;
    };
    struct Float {
        double value = 0.0;
    };
    struct String {
        std::string value;
    };
    struct Bytes {
        std::vector<std::uint8_t> value;
    };
    // The value of a sequence or an array type, items in source order.
    struct Sequence {
        std::vector<CanonicalValue> items;
    };
    // One entry per member present in the source, kept sorted by field name
    // (bytes compared as unsigned values).
    struct Record {
        std::map<std::string, CanonicalValue> fields;
    };
    struct EnumVariant {
        std::string name;
    };
    struct Variant {
        Variant() = default;
        Variant(std::string alternative_name, CanonicalValue payload);
        Variant(const Variant& other);
        Variant(Variant&&) noexcept = default;
        Variant& operator=(const Variant& other);
        Variant& operator=(Variant&&) noexcept = default;
        ~Variant();

        std::string alternative;
        // Never null in a value made by the builder.
        std::unique_ptr<CanonicalValue> value;
    };

    std::variant<Null, Bool, Integer, Unsigned, Float, String, Bytes, Sequence, Record, EnumVariant, Variant> value;
};

// A constant with its typed value.
struct CanonicalConstant {
    ElementRef element;
    std::string constant_id;
    TypeReferenceIndex type_reference = 0;
    CanonicalValue value;
};

// One typed property of a configuration.
struct CanonicalConfigurationProperty {
    // The property name as written.
    std::string name;
    TypeReferenceIndex type_reference = 0;
    // The default, checked against the property's type.
    std::optional<CanonicalValue> default_;
};

// A configuration with its own and effective properties.
struct CanonicalConfiguration {
    ElementRef element;
    std::string configuration_id;
    // The configuration named by its first extends relationship.
    std::optional<ElementRef> base;
    // Its own properties in declaration order.
    std::vector<CanonicalConfigurationProperty> properties;
    // The inherited properties in the base's effective order (overridden ones
    // in place), then the own properties that the base does not have.
    std::vector<CanonicalConfigurationProperty> effective_properties;
};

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
