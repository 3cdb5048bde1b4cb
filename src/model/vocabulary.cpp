/*
 * Gives each closed vocabulary its spellings and the legality rules for relationship predicates.
 * Each spelling table is indexed by enumerator value. as_str is therefore one array lookup, and
 * parse is a linear search that turns the matching index back into the enumerator. Each table's
 * order must match its enumeration's declaration order. all() builds a static array of every value
 * from an index sequence. is_legal checks subject and object kinds against bit masks with one bit
 * per element kind.
 */
#include "model/vocabulary.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace vf::model {

namespace {

// Entry i must spell ElementKind value i, because as_str and parse rely on that index equality.
// The same holds for every table below.
constexpr std::array<std::string_view, ElementKind::kCount> kElementKindSpellings = {
    "system",      "module",     "interface",      "function", "type",    "constant",   "configuration",
    "requirement", "constraint", "implementation", "test",     "package", "deployment", "relationship",
};

constexpr std::array<std::string_view, RelationshipPredicate::kCount> kPredicateSpellings = {
    "contains", "uses",    "provides", "hosts",       "implements", "realizes",
    "includes", "deploys", "verifies", "satisfies",   "depends-on", "communicates-with",
    "exposes",  "binds",   "extends",  "specializes", "references", "configures",
};

constexpr std::array<std::string_view, ConstraintSeverity::kCount> kSeveritySpellings = {"info", "warning", "error"};

constexpr std::array<std::string_view, TestLevel::kCount> kTestLevelSpellings = {"unit", "integration", "system",
                                                                                 "acceptance"};

constexpr std::array<std::string_view, PrimitiveType::kCount> kPrimitiveSpellings = {
    "bool", "i8", "i16", "i32", "i64", "u8", "u16", "u32", "u64", "f32", "f64", "string", "bytes",
};

template <class T, std::size_t... I>
constexpr std::array<T, sizeof...(I)> make_all(std::index_sequence<I...>) {
    // Makes one T per index 0 to N-1, casting each index to T::Value. This relies on the
    // enumerators being numbered from 0 without gaps.
    return {T(static_cast<typename T::Value>(I))...};
}

template <class T, std::size_t N>
constexpr std::array<T, N> all_values() {
    return make_all<T>(std::make_index_sequence<N>{});
}

template <class T, std::size_t N>
std::optional<T> parse_spelling(const std::array<std::string_view, N>& spellings, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        // Comparison is exact and case-sensitive, and the first match wins. For example,
        // "depends-on" yields index 10, DependsOn.
        if (spellings[i] == text) return T(static_cast<typename T::Value>(i));
    }
    return std::nullopt;
}

// A set of element kinds as a bit mask.
using KindMask = std::uint32_t;

// Shifts by the enumerator value, so Relationship (13) sets bit 13.
constexpr KindMask bit(ElementKind::Value kind) { return KindMask{1} << kind; }

// With 14 kinds this sets the low 14 bits, 0x3FFF. A 32-bit mask has room for at most 32 kinds.
constexpr KindMask kEveryKind = (KindMask{1} << ElementKind::kCount) - 1;

constexpr KindMask kinds(std::initializer_list<ElementKind::Value> list) {
    KindMask mask = 0;
    for (auto kind : list) mask |= bit(kind);
    return mask;
}

// Object kinds that `contains` allows for a subject kind.
constexpr KindMask contains_objects(ElementKind::Value subject) {
    using K = ElementKind;
    switch (subject) {
        case K::System:
            // A System may contain every kind except Relationship, another System included.
            return kEveryKind & ~bit(K::Relationship);
        case K::Module:
            return kinds({K::Interface, K::Function, K::Type, K::Constant, K::Configuration, K::Requirement,
                          K::Constraint, K::Implementation, K::Test});
        case K::Interface:
            return kinds({K::Function, K::Type, K::Constant, K::Requirement, K::Constraint, K::Test});
        case K::Function:
            return kinds({K::Requirement, K::Constraint});
        default:
            // Every other subject kind contains nothing, so for example a Type subject with
            // contains is never legal.
            return 0;
    }
}

}  // namespace

std::optional<ElementKind> ElementKind::parse(std::string_view text) {
    return parse_spelling<ElementKind>(kElementKindSpellings, text);
}
std::string_view ElementKind::as_str() const { return kElementKindSpellings[value_]; }
std::span<const ElementKind> ElementKind::all() {
    // Built once as a static constant, so the returned span stays valid for the whole program.
    static constexpr auto values = all_values<ElementKind, kCount>();
    return values;
}

std::optional<RelationshipPredicate> RelationshipPredicate::parse(std::string_view text) {
    return parse_spelling<RelationshipPredicate>(kPredicateSpellings, text);
}
std::string_view RelationshipPredicate::as_str() const { return kPredicateSpellings[value_]; }
std::span<const RelationshipPredicate> RelationshipPredicate::all() {
    static constexpr auto values = all_values<RelationshipPredicate, kCount>();
    return values;
}

bool RelationshipPredicate::is_legal(ElementKind subject, ElementKind object) const {
    using K = ElementKind;
    const KindMask object_bit = bit(object);
    switch (value_) {
        case Contains:
            return (contains_objects(subject) & object_bit) != 0;
        case Provides:
            return subject == K::Module && object == K::Interface;
        case Realizes:
            // The subject must be an Implementation, and the object may be any kind except
            // Implementation or Relationship.
            return subject == K::Implementation && (object_bit & kinds({K::Implementation, K::Relationship})) == 0;
        case Includes:
            // A Package may include any kind but Relationship, another Package included.
            return subject == K::Package && object != K::Relationship;
        case Deploys:
            return subject == K::Deployment && object == K::Package;
        case Verifies:
            return subject == K::Test &&
                   (object_bit & kinds({K::System, K::Module, K::Interface, K::Function, K::Type, K::Configuration,
                                        K::Requirement, K::Implementation, K::Deployment})) != 0;
        case Satisfies:
            // The object must be a Requirement, and the subject may be any kind but Requirement or
            // Relationship. For example, Test satisfies Requirement is legal.
            return (bit(subject) & kinds({K::Requirement, K::Relationship})) == 0 && object == K::Requirement;
        case Exposes:
            return subject == K::Interface && object == K::Function;
        default:
            // Predicates without a case, such as uses, hosts, implements, depends-on,
            // communicates-with, binds, extends, specializes, references and configures, accept
            // every pair of kinds.
            return true;
    }
}

std::optional<ConstraintSeverity> ConstraintSeverity::parse(std::string_view text) {
    return parse_spelling<ConstraintSeverity>(kSeveritySpellings, text);
}
// ConstraintSeverity and TestLevel offer parse and as_str but no all().
std::string_view ConstraintSeverity::as_str() const { return kSeveritySpellings[value_]; }

std::optional<TestLevel> TestLevel::parse(std::string_view text) {
    return parse_spelling<TestLevel>(kTestLevelSpellings, text);
}
std::string_view TestLevel::as_str() const { return kTestLevelSpellings[value_]; }

std::optional<PrimitiveType> PrimitiveType::parse(std::string_view text) {
    return parse_spelling<PrimitiveType>(kPrimitiveSpellings, text);
}
std::string_view PrimitiveType::as_str() const { return kPrimitiveSpellings[value_]; }
std::span<const PrimitiveType> PrimitiveType::all() {
    static constexpr auto values = all_values<PrimitiveType, kCount>();
    return values;
}

namespace {

// These tables follow the same rule: the order must match InvocationMode and ReceiverMode.
constexpr std::array<std::string_view, InvocationMode::kCount> kInvocationSpellings = {
    "synchronous",
    "asynchronous",
    "oneway",
};

constexpr std::array<std::string_view, ReceiverMode::kCount> kReceiverSpellings = {
    "none",
    "immutable",
    "mutable",
};

}  // namespace

std::optional<InvocationMode> InvocationMode::parse(std::string_view text) {
    return parse_spelling<InvocationMode>(kInvocationSpellings, text);
}
std::string_view InvocationMode::as_str() const { return kInvocationSpellings[value_]; }
std::span<const InvocationMode> InvocationMode::all() {
    static constexpr auto values = all_values<InvocationMode, kCount>();
    return values;
}

std::optional<ReceiverMode> ReceiverMode::parse(std::string_view text) {
    return parse_spelling<ReceiverMode>(kReceiverSpellings, text);
}
std::string_view ReceiverMode::as_str() const { return kReceiverSpellings[value_]; }
std::span<const ReceiverMode> ReceiverMode::all() {
    static constexpr auto values = all_values<ReceiverMode, kCount>();
    return values;
}

}  // namespace vf::model
