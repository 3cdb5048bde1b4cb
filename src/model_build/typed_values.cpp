#include <limits>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "model_build/type_support.hpp"
#include "model_json/model_json_text.hpp"
#include "support/yaml.hpp"

namespace vf::model_build {

using model::CanonicalValue;
using model::PrimitiveType;

// The deepest written values lie under at most six levels of records and lists
// (envelope, model, list, record, list, record): a property value nests as deep
// as its YAML could (yaml::kMaxDepth), and a typed value takes two levels (its
// object and its content) per value level, of which the builder accepts
// ValueNormalizer::kMaxDepth + 1. So the model JSON reader's depth limit reads
// every model this builder can produce.
static_assert(model_json::kMaxModelJsonDepth >= yaml::kMaxDepth + 6);
static_assert(model_json::kMaxModelJsonDepth >= 2 * (detail::ValueNormalizer::kMaxDepth + 1) + 6);

namespace detail {

std::optional<std::uint64_t> non_negative_integer(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= 0) return static_cast<std::uint64_t>(n);
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer_in_range(const Json& value, std::int64_t min, std::int64_t max) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (max < 0 || n > static_cast<std::uint64_t>(max)) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < min || n > max) return std::nullopt;
        return n;
    }
    return std::nullopt;
}

namespace {

// A typed value made in place (moving a fresh value through the optional
// trips a false maybe-uninitialized warning of the sanitizer build).
template <class T>
std::optional<CanonicalValue> typed(T alternative) {
    std::optional<CanonicalValue> result(std::in_place);
    result->value.emplace<T>(std::move(alternative));
    return result;
}

// An integer of the range of `Int`.
template <class Int>
std::optional<CanonicalValue> signed_value(const Json& value) {
    const auto n = integer_in_range(value, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
    if (!n) return std::nullopt;
    return typed(CanonicalValue::Integer{*n});
}

// A non-negative integer of the range of `UInt`.
template <class UInt>
std::optional<CanonicalValue> unsigned_value(const Json& value) {
    const auto n = non_negative_integer(value);
    if (!n || *n > std::numeric_limits<UInt>::max()) return std::nullopt;
    return typed(CanonicalValue::Unsigned{*n});
}

// The primitive rules: integers never come from floating-point numbers, floats
// take any number, bytes are integers from 0 to 255.
std::optional<CanonicalValue> normalize_primitive_value(const Json& value, PrimitiveType primitive) {
    using V = CanonicalValue;
    switch (primitive) {
        case PrimitiveType::Bool:
            if (!value.is_boolean()) return std::nullopt;
            return typed(V::Bool{value.get<bool>()});
        case PrimitiveType::I8:
            return signed_value<std::int8_t>(value);
        case PrimitiveType::I16:
            return signed_value<std::int16_t>(value);
        case PrimitiveType::I32:
            return signed_value<std::int32_t>(value);
        case PrimitiveType::I64:
            return signed_value<std::int64_t>(value);
        case PrimitiveType::U8:
            return unsigned_value<std::uint8_t>(value);
        case PrimitiveType::U16:
            return unsigned_value<std::uint16_t>(value);
        case PrimitiveType::U32:
            return unsigned_value<std::uint32_t>(value);
        case PrimitiveType::U64:
            return unsigned_value<std::uint64_t>(value);
        case PrimitiveType::F32:
        case PrimitiveType::F64:
            if (value.is_number_unsigned()) return typed(V::Float{static_cast<double>(value.get<std::uint64_t>())});
            if (value.is_number_integer()) return typed(V::Float{static_cast<double>(value.get<std::int64_t>())});
            if (value.is_number_float()) return typed(V::Float{value.get<double>()});
            return std::nullopt;
        case PrimitiveType::String:
            if (!value.is_string()) return std::nullopt;
            return typed(V::String{value.get<std::string>()});
        case PrimitiveType::Bytes: {
            if (!value.is_array()) return std::nullopt;
            V::Bytes bytes;
            bytes.value.reserve(value.size());
            for (const auto& item : value) {
                const auto n = non_negative_integer(item);
                if (!n || *n > 255) return std::nullopt;
                bytes.value.push_back(static_cast<std::uint8_t>(*n));
            }
            return typed(std::move(bytes));
        }
    }
    return std::nullopt;
}

// One value still to be normalised inside a container.
struct Child {
    std::string_view name;  // the record field or variant alternative; empty for sequence items
    const Json* value;
    model::TypeReferenceIndex reference;
};

// A container value under construction: its children are normalised one after
// the other and added to `result`.
struct Frame {
    CanonicalValue result;
    std::vector<Child> children;
    std::size_t child_depth = 0;
    std::size_t next = 0;

    void add(std::string_view name, CanonicalValue value) {
        if (auto* sequence = std::get_if<CanonicalValue::Sequence>(&result.value)) {
            sequence->items.push_back(std::move(value));
        } else if (auto* record = std::get_if<CanonicalValue::Record>(&result.value)) {
            record->fields.emplace(std::string(name), std::move(value));
        } else if (auto* variant = std::get_if<CanonicalValue::Variant>(&result.value)) {
            variant->value = std::make_unique<CanonicalValue>(std::move(value));
        }
    }
};

struct Rejected {};

// What one normalisation step gives: a rejection, a finished value, or a
// container whose children remain to be done.
using Step = std::variant<Rejected, CanonicalValue, Frame>;

// The members of a JSON object by name (first of each name).
class MemberIndex {
public:
    explicit MemberIndex(const Json& object) : object_(object) {
        if (object.size() <= kLinearLimit) return;
        members_.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it) members_.try_emplace(it.key(), &*it);
    }

    const Json* find(std::string_view name) const {
        if (object_.size() <= kLinearLimit) return find_member(object_, name);
        const auto it = members_.find(name);
        return it == members_.end() ? nullptr : it->second;
    }

private:
    static constexpr std::size_t kLinearLimit = 16;
    const Json& object_;
    std::unordered_map<std::string_view, const Json*> members_;
};

}  // namespace

ValueNormalizer::ValueNormalizer(const std::vector<model::ResolvedTypeReference>& references,
                                 const std::vector<model::CanonicalTypeDefinition>& definitions)
    : references_(references) {
    body_by_element_.reserve(definitions.size());
    for (const auto& definition : definitions) body_by_element_.try_emplace(definition.element.index, &definition.body);
}

namespace {

using Body = model::CanonicalTypeDefinitionBody;

// Normalises `value` against `reference` as far as its first container: alias
// and option steps are followed in place, each adding one to the depth.
Step normalize_level(const Json& value, model::TypeReferenceIndex reference, std::size_t depth,
                     const std::vector<model::ResolvedTypeReference>& references,
                     const std::unordered_map<std::size_t, const Body*>& bodies) {
    using V = CanonicalValue;
    for (;;) {
        if (depth > ValueNormalizer::kMaxDepth || reference >= references.size()) return Rejected{};
        const auto& target = references[reference].target.value;
        if (const auto* primitive = std::get_if<model::ResolvedTypeTarget::Primitive>(&target)) {
            auto result = normalize_primitive_value(value, primitive->primitive);
            if (!result) return Rejected{};
            return std::move(*result);
        }
        const auto found = bodies.find(std::get<model::ResolvedTypeTarget::Named>(target).element.index);
        if (found == bodies.end()) return Rejected{};
        const Body& body = *found->second;
        const std::size_t child_depth = depth + 1;

        if (const auto* alias = std::get_if<Body::Alias>(&body.value)) {
            reference = alias->target;
            depth = child_depth;
            continue;
        }
        if (const auto* option = std::get_if<Body::Option>(&body.value)) {
            if (value.is_null()) return V{V::Null{}};
            reference = option->element_type;
            depth = child_depth;
            continue;
        }
        if (const auto* enumeration = std::get_if<Body::Enum>(&body.value)) {
            if (!value.is_string()) return Rejected{};
            const auto& name = value.get_ref<const std::string&>();
            for (const auto& variant : enumeration->variants) {
                if (variant.name == name) return V{V::EnumVariant{name}};
            }
            return Rejected{};
        }

        Frame frame;
        frame.child_depth = child_depth;
        if (const auto* sequence = std::get_if<Body::Sequence>(&body.value)) {
            if (!value.is_array()) return Rejected{};
            frame.result.value = V::Sequence{};
            frame.children.reserve(value.size());
            for (const auto& item : value) frame.children.push_back({{}, &item, sequence->element_type});
        } else if (const auto* array = std::get_if<Body::Array>(&body.value)) {
            if (!value.is_array() || value.size() != array->length) return Rejected{};
            frame.result.value = V::Sequence{};
            frame.children.reserve(value.size());
            for (const auto& item : value) frame.children.push_back({{}, &item, array->element_type});
        } else if (const auto* record = std::get_if<Body::Record>(&body.value)) {
            if (!value.is_object()) return Rejected{};
            const MemberIndex members(value);
            std::size_t matched = 0;
            for (const auto& field : record->fields) {
                if (const Json* member = members.find(field.name)) {
                    frame.children.push_back({field.name, member, field.type_reference});
                    ++matched;
                } else if (!field.optional && !field.default_) {
                    return Rejected{};
                }
            }
            // Field names are distinct, so any member left over names no field.
            if (matched != value.size()) return Rejected{};
            frame.result.value = V::Record{};
        } else if (const auto* variant = std::get_if<Body::Variant>(&body.value)) {
            if (!value.is_object() || value.size() != 1) return Rejected{};
            const auto member = value.begin();
            const std::string& name = member.key();
            const model::CanonicalTypeAlternative* alternative = nullptr;
            for (const auto& candidate : variant->alternatives) {
                if (candidate.name == name) {
                    alternative = &candidate;
                    break;
                }
            }
            if (!alternative) return Rejected{};
            frame.children.push_back({name, &*member, alternative->type_reference});
            frame.result.value = V::Variant{name, V{}};
        } else {
            // Opaque: nothing is accepted.
            return Rejected{};
        }
        return frame;
    }
}

}  // namespace

// Walks the value with an explicit stack of open containers; nesting is
// bounded by the depth limit, and any rejection rejects the whole value.
std::optional<CanonicalValue> ValueNormalizer::normalize_value_for_reference(const Json& value,
                                                                             model::TypeReferenceIndex reference,
                                                                             std::size_t depth) const {
    Step first = normalize_level(value, reference, depth, references_, body_by_element_);
    if (std::holds_alternative<Rejected>(first)) return std::nullopt;
    if (auto* done = std::get_if<CanonicalValue>(&first)) return std::move(*done);

    std::vector<Frame> stack;
    stack.push_back(std::get<Frame>(std::move(first)));
    for (;;) {
        Frame& top = stack.back();
        if (top.next < top.children.size()) {
            const Child& child = top.children[top.next++];
            Step next = normalize_level(*child.value, child.reference, top.child_depth, references_, body_by_element_);
            if (std::holds_alternative<Rejected>(next)) return std::nullopt;
            if (auto* done = std::get_if<CanonicalValue>(&next)) {
                top.add(child.name, std::move(*done));
            } else {
                stack.push_back(std::get<Frame>(std::move(next)));
            }
            continue;
        }
        CanonicalValue finished = std::move(top.result);
        stack.pop_back();
        if (stack.empty()) return finished;
        Frame& parent = stack.back();
        parent.add(parent.children[parent.next - 1].name, std::move(finished));
    }
}

}  // namespace detail

}  // namespace vf::model_build
