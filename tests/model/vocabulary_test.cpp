/*
 * Tests the closed vocabularies ElementKind, RelationshipPredicate and PrimitiveType, then
 * RelationshipPredicate::is_legal. Each spelling list is written in enum order, so a single loop
 * checks parse, the enumerator's integer value, the as_str round trip and, for kinds, the order of
 * all(). The rejection lists show that parse takes exact spellings: no case folding, no trimming
 * and no underscore or camelCase forms. The legality tests split the predicates in two: eight
 * restricted ones are checked row by row, and ten must accept every pair of kinds.
 */
#include "model/vocabulary.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vf::model {
namespace {

// The fourteen spellings must stay in declaration order, because position i is compared with the
// enumerator's value. A new kind needs its spelling inserted at the matching place.
TEST(ElementKind, ParsesEveryExactSpellingInOrder) {
    const std::vector<std::string> spellings = {
        "system",      "module",     "interface",      "function", "type",    "constant",   "configuration",
        "requirement", "constraint", "implementation", "test",     "package", "deployment", "relationship"};
    // Checked first with ASSERT so that all()[i] below cannot index past the end when a kind is
    // added without updating this list.
    ASSERT_EQ(ElementKind::all().size(), spellings.size());
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        const auto kind = ElementKind::parse(spellings[i]);
        ASSERT_TRUE(kind) << spellings[i];
        // The enumerator value doubles as the index into all(). For example, "test" is the ninth
        // spelling and must cast to 8.
        EXPECT_EQ(static_cast<std::size_t>(*kind), i);
        EXPECT_EQ(kind->as_str(), spellings[i]);
        EXPECT_EQ(ElementKind::all()[i], *kind);
    }
}

TEST(ElementKind, RejectsOtherTexts) {
    // Other words of the grammar, a capital, padding on either side, the empty text and an
    // unrelated word must all read as nothing.
    for (const char* text : {"vfg", "realization_profile", "nested", "optional", "outgoing", "incoming", "mandatory",
                             "System", " system", "system ", "", "widget"}) {
        EXPECT_FALSE(ElementKind::parse(text)) << text;
    }
}

// Eighteen predicates. Hyphenated names are single spellings, so "depends-on" is one entry, at
// position 10.
TEST(RelationshipPredicate, ParsesEveryExactSpellingInOrder) {
    const std::vector<std::string> spellings = {
        "contains", "uses",    "provides", "hosts",       "implements", "realizes",
        "includes", "deploys", "verifies", "satisfies",   "depends-on", "communicates-with",
        "exposes",  "binds",   "extends",  "specializes", "references", "configures"};
    ASSERT_EQ(RelationshipPredicate::all().size(), spellings.size());
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        const auto predicate = RelationshipPredicate::parse(spellings[i]);
        ASSERT_TRUE(predicate) << spellings[i];
        EXPECT_EQ(static_cast<std::size_t>(*predicate), i);
        EXPECT_EQ(predicate->as_str(), spellings[i]);
    }
}

TEST(RelationshipPredicate, RejectsOtherTexts) {
    // Only the hyphenated form reads. Underscore and camelCase variants, a capital, padding, empty
    // text and a truncated word are rejected.
    for (const char* text :
         {"depends_on", "communicates_with", "dependsOn", "Contains", " contains", "contains ", "", "contain"}) {
        EXPECT_FALSE(RelationshipPredicate::parse(text)) << text;
    }
}

// Thirteen primitive spellings, from "bool" at 0 to "bytes" at 12.
TEST(PrimitiveType, ParsesEveryExactSpellingInOrder) {
    const std::vector<std::string> spellings = {"bool", "i8",  "i16", "i32", "i64",    "u8",   "u16",
                                                "u32",  "u64", "f32", "f64", "string", "bytes"};
    ASSERT_EQ(PrimitiveType::all().size(), spellings.size());
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        const auto primitive = PrimitiveType::parse(spellings[i]);
        ASSERT_TRUE(primitive) << spellings[i];
        EXPECT_EQ(static_cast<std::size_t>(*primitive), i);
        EXPECT_EQ(primitive->as_str(), spellings[i]);
    }
}

// Names common in other languages, other capitalisations and padded forms do not read.
TEST(PrimitiveType, RejectsOtherTexts) {
    for (const char* text : {"int", "float", "str", "String", "U32", " bool", "bool ", "", "usize"}) {
        EXPECT_FALSE(PrimitiveType::parse(text)) << text;
    }
}

using K = ElementKind;
using P = RelationshipPredicate;

// One expectation: whether predicate may link subject to object in that direction.
struct LegalityCase {
    P predicate;
    K subject;
    K object;
    bool legal;
};

// One or more rows per rule of the legality table: the listed pairs, their
// edges, and a representative of every excluded subject or object.
TEST(RelationshipPredicate, LegalityTable) {
    // Containment narrows by level: the module rows accept nine kinds, the interface rows six, the
    // function rows two. Type, Package and Relationship subjects each get a refused contains row.
    // Each other restricted predicate also has a row with a wrong subject, such as Module for
    // realizes, which shows that the subject kind is checked as well as the object.
    const LegalityCase cases[] = {
        // contains from a system: everything but relationship elements.
        {P::Contains, K::System, K::System, true},
        {P::Contains, K::System, K::Module, true},
        {P::Contains, K::System, K::Package, true},
        {P::Contains, K::System, K::Deployment, true},
        {P::Contains, K::System, K::Relationship, false},
        // contains from a module.
        {P::Contains, K::Module, K::Interface, true},
        {P::Contains, K::Module, K::Function, true},
        {P::Contains, K::Module, K::Type, true},
        {P::Contains, K::Module, K::Constant, true},
        {P::Contains, K::Module, K::Configuration, true},
        {P::Contains, K::Module, K::Requirement, true},
        {P::Contains, K::Module, K::Constraint, true},
        {P::Contains, K::Module, K::Implementation, true},
        {P::Contains, K::Module, K::Test, true},
        {P::Contains, K::Module, K::Module, false},
        {P::Contains, K::Module, K::System, false},
        {P::Contains, K::Module, K::Package, false},
        {P::Contains, K::Module, K::Deployment, false},
        {P::Contains, K::Module, K::Relationship, false},
        // contains from an interface.
        {P::Contains, K::Interface, K::Function, true},
        {P::Contains, K::Interface, K::Type, true},
        {P::Contains, K::Interface, K::Constant, true},
        {P::Contains, K::Interface, K::Requirement, true},
        {P::Contains, K::Interface, K::Constraint, true},
        {P::Contains, K::Interface, K::Test, true},
        {P::Contains, K::Interface, K::Interface, false},
        {P::Contains, K::Interface, K::Configuration, false},
        {P::Contains, K::Interface, K::Implementation, false},
        // contains from a function.
        {P::Contains, K::Function, K::Requirement, true},
        {P::Contains, K::Function, K::Constraint, true},
        {P::Contains, K::Function, K::Function, false},
        {P::Contains, K::Function, K::Type, false},
        // contains from any other kind.
        {P::Contains, K::Type, K::Requirement, false},
        {P::Contains, K::Package, K::Module, false},
        {P::Contains, K::Relationship, K::Requirement, false},
        // provides: module to interface only.
        {P::Provides, K::Module, K::Interface, true},
        {P::Provides, K::System, K::Interface, false},
        {P::Provides, K::Module, K::Function, false},
        // realizes: implementation to everything but implementation and relationship.
        {P::Realizes, K::Implementation, K::Interface, true},
        {P::Realizes, K::Implementation, K::Requirement, true},
        {P::Realizes, K::Implementation, K::Implementation, false},
        {P::Realizes, K::Implementation, K::Relationship, false},
        {P::Realizes, K::Module, K::Interface, false},
        // includes: package to everything but relationship.
        {P::Includes, K::Package, K::Module, true},
        {P::Includes, K::Package, K::Package, true},
        {P::Includes, K::Package, K::Relationship, false},
        {P::Includes, K::System, K::Module, false},
        // deploys: deployment to package.
        {P::Deploys, K::Deployment, K::Package, true},
        {P::Deploys, K::Deployment, K::Module, false},
        {P::Deploys, K::System, K::Package, false},
        // verifies: test to its nine object kinds.
        {P::Verifies, K::Test, K::System, true},
        {P::Verifies, K::Test, K::Module, true},
        {P::Verifies, K::Test, K::Interface, true},
        {P::Verifies, K::Test, K::Function, true},
        {P::Verifies, K::Test, K::Type, true},
        {P::Verifies, K::Test, K::Configuration, true},
        {P::Verifies, K::Test, K::Requirement, true},
        {P::Verifies, K::Test, K::Implementation, true},
        {P::Verifies, K::Test, K::Deployment, true},
        {P::Verifies, K::Test, K::Constant, false},
        {P::Verifies, K::Test, K::Constraint, false},
        {P::Verifies, K::Test, K::Test, false},
        {P::Verifies, K::Test, K::Package, false},
        {P::Verifies, K::Test, K::Relationship, false},
        {P::Verifies, K::Module, K::Requirement, false},
        // satisfies: anything but requirement and relationship, to a requirement.
        {P::Satisfies, K::Test, K::Requirement, true},
        {P::Satisfies, K::Function, K::Requirement, true},
        {P::Satisfies, K::Requirement, K::Requirement, false},
        {P::Satisfies, K::Relationship, K::Requirement, false},
        {P::Satisfies, K::Module, K::Module, false},
        // exposes: interface to function.
        {P::Exposes, K::Interface, K::Function, true},
        {P::Exposes, K::Interface, K::Type, false},
        {P::Exposes, K::Module, K::Function, false},
    };
    // The message names the predicate, subject and object through as_str, so a failing row can be
    // found without counting rows.
    for (const auto& c : cases) {
        EXPECT_EQ(c.predicate.is_legal(c.subject, c.object), c.legal)
            << c.predicate.as_str() << " from " << c.subject.as_str() << " to " << c.object.as_str();
    }
}

// These ten and the eight restricted predicates in the table above make up all eighteen. Each of
// the ten is tried on all 14 × 14 = 196 kind pairs, 1960 checks in total.
TEST(RelationshipPredicate, UnrestrictedPredicatesAreLegalForEveryPair) {
    for (P predicate : {P::Uses, P::Hosts, P::Implements, P::DependsOn, P::CommunicatesWith, P::Binds, P::Extends,
                        P::Specializes, P::References, P::Configures}) {
        for (K subject : K::all()) {
            for (K object : K::all()) {
                EXPECT_TRUE(predicate.is_legal(subject, object))
                    << predicate.as_str() << " from " << subject.as_str() << " to " << object.as_str();
            }
        }
    }
}

}  // namespace
}  // namespace vf::model
