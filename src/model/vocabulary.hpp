#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vf::model {

// The closed vocabularies of the model. Each is a small value class around an
// enumeration so that values read as `ElementKind::System`, switch like plain
// enumerators and carry their own `parse` and spelling.
//
// `parse` matches the spelling exactly: no trimming, no case folding, no aliases.

// What an element is. 14 values, in this order.
class ElementKind {
public:
    enum Value : std::uint8_t {
        System,
        Module,
        Interface,
        Function,
        Type,
        Constant,
        Configuration,
        Requirement,
        Constraint,
        Implementation,
        Test,
        Package,
        Deployment,
        Relationship,
    };
    static constexpr std::size_t kCount = 14;

    constexpr ElementKind(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static std::optional<ElementKind> parse(std::string_view text);
    std::string_view as_str() const;
    // Every value in declaration order.
    static std::span<const ElementKind> all();

private:
    Value value_;
};

// How two elements are related. 18 values, in this order.
class RelationshipPredicate {
public:
    enum Value : std::uint8_t {
        Contains,
        Uses,
        Provides,
        Hosts,
        Implements,
        Realizes,
        Includes,
        Deploys,
        Verifies,
        Satisfies,
        DependsOn,
        CommunicatesWith,
        Exposes,
        Binds,
        Extends,
        Specializes,
        References,
        Configures,
    };
    static constexpr std::size_t kCount = 18;

    constexpr RelationshipPredicate(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static std::optional<RelationshipPredicate> parse(std::string_view text);
    std::string_view as_str() const;
    static std::span<const RelationshipPredicate> all();

    // Whether a relationship with this predicate may join a subject of kind
    // `subject` to an object of kind `object`.
    bool is_legal(ElementKind subject, ElementKind object) const;

private:
    Value value_;
};

// How serious a constraint is. 3 values, in this order.
class ConstraintSeverity {
public:
    enum Value : std::uint8_t {
        Info,
        Warning,
        Error,
    };
    static constexpr std::size_t kCount = 3;

    constexpr ConstraintSeverity(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static std::optional<ConstraintSeverity> parse(std::string_view text);
    std::string_view as_str() const;

private:
    Value value_;
};

// The level at which a test runs. 4 values, in this order.
class TestLevel {
public:
    enum Value : std::uint8_t {
        Unit,
        Integration,
        System,
        Acceptance,
    };
    static constexpr std::size_t kCount = 4;

    constexpr TestLevel(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static std::optional<TestLevel> parse(std::string_view text);
    std::string_view as_str() const;

private:
    Value value_;
};

// The built-in scalar types of type references. 13 values, in this order.
class PrimitiveType {
public:
    enum Value : std::uint8_t {
        Bool,
        I8,
        I16,
        I32,
        I64,
        U8,
        U16,
        U32,
        U64,
        F32,
        F64,
        String,
        Bytes,
    };
    static constexpr std::size_t kCount = 13;

    constexpr PrimitiveType(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static std::optional<PrimitiveType> parse(std::string_view text);
    std::string_view as_str() const;
    static std::span<const PrimitiveType> all();

private:
    Value value_;
};

// How a function is called. 3 values, in this order.
class InvocationMode {
public:
    enum Value : std::uint8_t {
        Synchronous,
        Asynchronous,
        Oneway,
    };
    static constexpr std::size_t kCount = 3;

    constexpr InvocationMode(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static std::optional<InvocationMode> parse(std::string_view text);
    std::string_view as_str() const;
    static std::span<const InvocationMode> all();

private:
    Value value_;
};

// What a function receives as its receiver. 3 values, in this order.
class ReceiverMode {
public:
    enum Value : std::uint8_t {
        None,
        Immutable,
        Mutable,
    };
    static constexpr std::size_t kCount = 3;

    constexpr ReceiverMode(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static std::optional<ReceiverMode> parse(std::string_view text);
    std::string_view as_str() const;
    static std::span<const ReceiverMode> all();

private:
    Value value_;
};

}  // namespace vf::model
