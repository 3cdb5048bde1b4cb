#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vf::rust {

// The language-level description of the Rust code projected from a Canonical
// System Model: plain data, every record owning its texts, lists and nested
// types. Built once per command, read by the renderer and the JSON writer.

enum class RustVisibility : std::uint8_t { Private, Public };
enum class RustReceiver : std::uint8_t { None, Shared, Mutable };
enum class RustInvocation : std::uint8_t { Synchronous, Asynchronous, Oneway };

// A heap-held value with value semantics: copies copy the value, comparison
// compares it. Never empty in a value that was constructed with a value.
template <class T>
class Boxed {
public:
    Boxed() : value_(std::make_unique<T>()) {}
    Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : value_(std::make_unique<T>(*other.value_)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) value_ = std::make_unique<T>(*other.value_);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

    friend bool operator==(const Boxed& a, const Boxed& b) { return *a.value_ == *b.value_; }

private:
    std::unique_ptr<T> value_;
};

// A Rust type. The scalar kinds carry nothing; a vector, array or option owns
// exactly one element type; a named type refers to another projected item by
// its Rust name.
struct RustType {
    // Kinds in their JSON order: bool, i8, i16, i32, i64, u8, u16, u32, u64,
    // f32, f64, string.
    enum class Scalar : std::uint8_t { Bool, I8, I16, I32, I64, U8, U16, U32, U64, F32, F64, String };
    struct Vec {
        Boxed<RustType> element;
        friend bool operator==(const Vec&, const Vec&) = default;
    };
    struct Array {
        Boxed<RustType> element;
        std::uint64_t length = 0;
        friend bool operator==(const Array&, const Array&) = default;
    };
    struct Option {
        Boxed<RustType> element;
        friend bool operator==(const Option&, const Option&) = default;
    };
    struct Named {
        std::string name;
        friend bool operator==(const Named&, const Named&) = default;
    };

    std::variant<Scalar, Vec, Array, Option, Named> value = Scalar::Bool;

    RustType() = default;
    RustType(Scalar scalar) : value(scalar) {}
    static RustType vec(RustType element) { return RustType(Vec{std::move(element)}); }
    static RustType array(RustType element, std::uint64_t length) {
        return RustType(Array{std::move(element), length});
    }
    static RustType option(RustType element) { return RustType(Option{std::move(element)}); }
    static RustType named(std::string name) { return RustType(Named{std::move(name)}); }

    friend bool operator==(const RustType&, const RustType&) = default;

private:
    template <class V>
    explicit RustType(V v) : value(std::move(v)) {}
};

struct RustField {
    std::string name;
    RustVisibility visibility = RustVisibility::Public;
    RustType ty;
    friend bool operator==(const RustField&, const RustField&) = default;
};

struct RustEnumVariant {
    std::string name;
    std::optional<std::int64_t> discriminant;
    std::optional<RustType> payload;
    friend bool operator==(const RustEnumVariant&, const RustEnumVariant&) = default;
};

struct RustParameter {
    std::string name;
    RustType ty;
    // The canonical parameter is optional; `ty` is then already the option type.
    bool optional = false;
    friend bool operator==(const RustParameter&, const RustParameter&) = default;
};

struct RustErrorReference {
    std::string source_id;
    std::string name;
    friend bool operator==(const RustErrorReference&, const RustErrorReference&) = default;
};

// What a method returns.
struct RustFunctionReturn {
    struct Unit {
        friend bool operator==(const Unit&, const Unit&) = default;
    };
    struct Value {
        RustType ty;
        friend bool operator==(const Value&, const Value&) = default;
    };
    struct Result {
        std::optional<RustType> ok;
        std::vector<RustErrorReference> errors;
        friend bool operator==(const Result&, const Result&) = default;
    };
    std::variant<Unit, Value, Result> value;
    friend bool operator==(const RustFunctionReturn&, const RustFunctionReturn&) = default;
};

struct RustFunction {
    std::string source_id;
    std::string name;
    RustVisibility visibility = RustVisibility::Public;
    RustReceiver receiver = RustReceiver::None;
    RustInvocation invocation = RustInvocation::Synchronous;
    std::vector<RustParameter> parameters;
    RustFunctionReturn returns;
    friend bool operator==(const RustFunction&, const RustFunction&) = default;
};

// The five item kinds share their first three fields.
struct RustStruct {
    std::string source_id;
    std::string name;
    RustVisibility visibility = RustVisibility::Public;
    std::vector<RustField> fields;
    friend bool operator==(const RustStruct&, const RustStruct&) = default;
};

struct RustEnum {
    std::string source_id;
    std::string name;
    RustVisibility visibility = RustVisibility::Public;
    std::vector<RustEnumVariant> variants;
    friend bool operator==(const RustEnum&, const RustEnum&) = default;
};

struct RustTypeAlias {
    std::string source_id;
    std::string name;
    RustVisibility visibility = RustVisibility::Public;
    RustType target;
    friend bool operator==(const RustTypeAlias&, const RustTypeAlias&) = default;
};

struct RustOpaque {
    std::string source_id;
    std::string name;
    RustVisibility visibility = RustVisibility::Public;
    friend bool operator==(const RustOpaque&, const RustOpaque&) = default;
};

struct RustTrait {
    std::string source_id;
    std::string name;
    RustVisibility visibility = RustVisibility::Public;
    std::vector<RustFunction> methods;
    friend bool operator==(const RustTrait&, const RustTrait&) = default;
};

// Kinds in their JSON order: struct, enum, type_alias, opaque, trait.
using RustItem = std::variant<RustStruct, RustEnum, RustTypeAlias, RustOpaque, RustTrait>;

struct RustProjectionModel {
    static constexpr std::string_view kType = "vfg_rust_projection_model";

    std::string type = std::string(kType);
    std::vector<RustItem> items;
    friend bool operator==(const RustProjectionModel&, const RustProjectionModel&) = default;
};

// The spellings of the unit enumerations and union kinds, in declaration order.
std::string_view visibility_text(RustVisibility visibility);
std::string_view receiver_text(RustReceiver receiver);
std::string_view invocation_text(RustInvocation invocation);
std::string_view scalar_text(RustType::Scalar scalar);

}  // namespace vf::rust
