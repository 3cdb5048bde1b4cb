#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "model/model.hpp"
#include "rust_projection/model.hpp"
#include "support/diagnostics.hpp"
#include "support/error.hpp"

namespace vf::rust {

// Why a model cannot be projected. One case per reason, in code order.
struct RustProjectionError {
    struct MissingElement {
        std::string id;
    };
    struct MissingTypeReference {
        std::string owner_id;
        std::uint64_t index = 0;
    };
    struct NamedReferenceTargetsNonType {
        std::string owner_id;
        std::string target_id;
    };
    struct InvalidElementName {
        std::string id;
    };
    struct InvalidIdentifier {
        std::string id;
        std::string name;
    };
    struct UnsupportedEnumUnderlying {
        std::string id;
    };
    struct MissingFunctionContract {
        std::string interface_id;
        std::uint64_t function_ref = 0;
    };

    std::variant<MissingElement, MissingTypeReference, NamedReferenceTargetsNonType, InvalidElementName,
                 InvalidIdentifier, UnsupportedEnumUnderlying, MissingFunctionContract>
        value;

    // The code of the case, in case order.
    std::string_view code() const;
    // The display form: the case's message with its fields filled in.
    std::string message() const;
    // The debug form: the case's name and each field with its value.
    std::string debug() const;
    // The id of the canonical element that the error concerns.
    const std::string& element_id() const;
};

// Every case of RustProjectionError, in case order, under its code: its name
// and message. The "{}" places take, in order: MissingElement id;
// MissingTypeReference index, owner_id; NamedReferenceTargetsNonType owner_id,
// target_id; InvalidElementName id; InvalidIdentifier name, id;
// UnsupportedEnumUnderlying id; MissingFunctionContract interface_id,
// function_ref.
// clang-format off
#define VF_RUST_PROJECTION_ERRORS(CODE, X) \
    CODE("VFG-RUS001") \
    X(MissingElement, "canonical element '{}' required by the Rust projector is missing") \
    CODE("VFG-RUS002") \
    X(MissingTypeReference, "canonical type reference index {} required by '{}' is missing") \
    CODE("VFG-RUS003") \
    X(NamedReferenceTargetsNonType, "named type reference from '{}' points to non-type element '{}'") \
    CODE("VFG-RUS004") \
    X(InvalidElementName, "cannot derive a Rust identifier for canonical element '{}'") \
    CODE("VFG-RUS005") \
    X(InvalidIdentifier, "'{}' is not a valid Rust identifier in canonical element '{}'") \
    CODE("VFG-RUS006") \
    X(UnsupportedEnumUnderlying, "enum '{}' uses an underlying type that the current Rust projector does not project") \
    CODE("VFG-RUS007") \
    X(MissingFunctionContract, "interface '{}' exposes element reference {} without a canonical function contract")
// clang-format on

VF_MESSAGE_FAMILY(VF_RUST_PROJECTION_ERRORS, RustProjectionErrorId, std::uint8_t, RustProjectionMessage,
                  kRustProjectionMessages);
inline constexpr std::string_view kRustProjectionCodes[] = VF_MESSAGE_CODES(VF_RUST_PROJECTION_ERRORS);
static_assert(std::variant_size_v<decltype(RustProjectionError::value)> == kRustProjectionMessages.size());

// What preflight reports for a model that cannot be projected.
struct RustProjectionDiagnostic {
    std::string message;
    std::optional<std::string> element_id;
    std::string code;

    friend bool operator==(const RustProjectionDiagnostic&, const RustProjectionDiagnostic&) = default;
};

// The Rust name of every type definition's element, by element position.
using RustTypeNames = std::unordered_map<std::size_t, std::string>;

// Either a value or the projection's error.
template <class T>
using Projected = std::variant<T, RustProjectionError>;

// Turns a Canonical System Model into a Rust projection model: one item per
// type definition in model order, then one trait per interface. A pure function
// of the model: every element and type reference is checked against its list
// here, so a model read from hand-edited JSON is safe to project. Names that
// Rust would see twice in one scope are refused too: a second item of the
// module or method of a trait with a name already taken fails with
// InvalidElementName for its element, a second field, variant or parameter
// of the same name with InvalidIdentifier for its owner. Stops at the first
// problem; there is never a partial model.
class RustProjector {
public:
    static Projected<RustProjectionModel> project(const model::CanonicalSystemModel& model);

    // The projection's problem as a diagnostic: empty when `project` succeeds,
    // otherwise exactly one diagnostic.
    static std::vector<RustProjectionDiagnostic> preflight(const model::CanonicalSystemModel& model);
};

// The Rust name of an element: its name, else the last segment of its id split
// at '.', ':' and '/'; empty fails with InvalidElementName, and the name must
// pass validate_rust_identifier.
Projected<std::string> rust_element_name(const model::CanonicalElement& element);
inline Projected<std::string> rust_type_name(const model::CanonicalElement& element) {
    return rust_element_name(element);
}

// ASCII letter or '_' first, then ASCII letters, digits and '_', neither a
// lone '_' nor one of the 52 reserved words. The error names `owner_id` and
// the candidate.
std::optional<RustProjectionError> validate_rust_identifier(std::string_view candidate, std::string_view owner_id);

// Whether `word` is one of the reserved words (exact, case-sensitive).
bool is_reserved_rust_word(std::string_view word);

// One type reference of the model as a Rust type; `owner_id` names who needs it.
Projected<RustType> project_type_reference(const model::CanonicalSystemModel& model, const RustTypeNames& names,
                                           std::uint64_t index, std::string_view owner_id);

// A projection error as an error value (display form, no cause).
Error to_error(const RustProjectionError& error);

}  // namespace vf::rust
