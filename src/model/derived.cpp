/*
 * Gives a variant value deep copies: its payload sits behind a unique_ptr, so copying clones the
 * pointed-to value, and a null payload stays null.
 */
#include "model/derived.hpp"

#include <memory>
#include <string>
#include <utility>

namespace vf::model {

CanonicalValue::Variant::Variant(std::string alternative_name, CanonicalValue payload)
    : alternative(std::move(alternative_name)), value(std::make_unique<CanonicalValue>(std::move(payload))) {}

CanonicalValue::Variant::Variant(const Variant& other)
    : alternative(other.alternative), value(other.value ? std::make_unique<CanonicalValue>(*other.value) : nullptr) {}

CanonicalValue::Variant& CanonicalValue::Variant::operator=(const Variant& other) {
    // Builds the copy first, then moves it into place.
    if (this != &other) *this = Variant(other);
    return *this;
}

CanonicalValue::Variant::~Variant() = default;

}  // namespace vf::model
