/*
 * Finds every type expression in the elements' JSON declarations and resolves it to a primitive
 * type or to a Type element, appending each success to state.model.type_references. A
 * TypeCollector walks the properties that hold types for an element's kind. It records each
 * expression with a path such as "parameters[0].type" and reports malformed shapes. resolve then
 * checks each expression in turn. TypeReferenceLookup indexes the resulting references by owner
 * element and path, and type_reference_lookup builds it once per BuildState for later stages to
 * query.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model_build/type_support.hpp"
#include "support/utf8.hpp"

namespace vf::model_build::detail {

using model::CanonicalElement;
using model::ElementKind;

namespace {

// A type expression found in a declaration, before resolution.
struct CollectedType {
    std::string path;
    // Points into the element's JSON, which must stay alive until resolve runs.
    const Json* value;
};

// The type expressions of one element and the shape problems met on the way.
class TypeCollector {
public:
    TypeCollector(BuildState& state, const CanonicalElement& element) : state_(state), element_(element) {}

    // A property holding one expression: a string, or an object with "type".
    void collect_single_type(const Json* value, std::string_view label) {
        if (!value) return;
        // A bare string keeps the plain label as its path; an object contributes label.type, for
        // example "return_type.type".
        if (value->is_string()) {
            add(std::string(label), *value);
        } else if (const Json* type = find_member(*value, "type")) {
            add(std::string(label) + ".type", *type);
        } else {
            push_invalid_type_shape(std::string(label));
        }
    }

    // A property holding a list of members, each with an expression: an array of
    // objects with "type", or an object whose members are strings or objects with "type".
    void collect_member_types(const Json* value, std::string_view base) {
        if (!value) return;
        if (value->is_array()) {
            // Example: parameters [{"name": "x", "type": "T"}] records "parameters[0].type". An
            // object entry without "type" reports at "parameters[0].type", and any other entry
            // reports at "parameters[0]".
            for (std::size_t n = 0; n < value->size(); ++n) {
                const Json& entry = (*value)[n];
                const std::string path = std::string(base) + "[" + std::to_string(n) + "]";
                if (const Json* type = find_member(entry, "type")) {
                    add(path + ".type", *type);
                } else if (entry.is_object()) {
                    push_invalid_type_shape(path + ".type");
                } else {
                    push_invalid_type_shape(path);
                }
            }
        } else if (value->is_object()) {
            // In the keyed form the member name joins the path: {"port": "T"} under properties
            // gives "properties.port".
            for (auto it = value->begin(); it != value->end(); ++it) {
                const std::string path = std::string(base) + "." + it.key();
                if (it->is_string()) {
                    add(path, *it);
                } else if (const Json* type = find_member(*it, "type")) {
                    add(path + ".type", *type);
                } else if (it->is_object()) {
                    push_invalid_type_shape(path + ".type");
                } else {
                    push_invalid_type_shape(path);
                }
            }
        } else {
            // A list property that is neither an array nor an object reports at its base path.
            push_invalid_type_shape(std::string(base));
        }
    }

    // Non-const so that resolve can move each path out when it stores the reference.
    std::vector<CollectedType>& collected() { return collected_; }

private:
    void add(std::string path, const Json& value) { collected_.push_back({std::move(path), &value}); }

    void push_invalid_type_shape(const std::string& path) {
        push_element_diagnostic(state_, element_, ModelMessage::M019_InvalidTypeShape, {element_.id, path});
    }

    BuildState& state_;
    const CanonicalElement& element_;
    std::vector<CollectedType> collected_;
};

// The first present of `keys`.
const Json* first_property(const CanonicalElement& element, std::initializer_list<std::string_view> keys) {
    // Keys are tried in order, so an earlier key shadows later ones even when it holds a bad
    // shape.
    for (const auto key : keys) {
        if (const Json* value = element.property(key)) return value;
    }
    return nullptr;
}

// Collects the type expressions of `element` in the order of its kind's properties.
void collect_element_types(TypeCollector& collector, const CanonicalElement& element) {
    switch (element.kind) {
        case ElementKind::Function:
            collector.collect_member_types(element.property("parameters"), "parameters");
            // Both return_type and returns are collected when both are present.
            collector.collect_single_type(element.property("return_type"), "return_type");
            collector.collect_single_type(element.property("returns"), "returns");
            break;
        case ElementKind::Constant:
            collector.collect_single_type(element.property("type"), "type");
            break;
        case ElementKind::Configuration:
            collector.collect_member_types(element.property("properties"), "properties");
            break;
        case ElementKind::Type: {
            const Json* kind = element.property("kind");
            // A missing or non-string kind collects nothing here; DefinitionBuilder::build reports
            // it for Type elements.
            if (!kind || !kind->is_string()) break;
            const std::string& word = kind->get_ref<const std::string&>();
            if (word == "record") {
                collector.collect_member_types(element.property("fields"), "fields");
            } else if (word == "variant" || word == "union") {
                collector.collect_member_types(element.property("alternatives"), "alternatives");
            } else if (word == "alias") {
                // Whichever key is found, the path is "target", which is the path the alias
                // definition looks up.
                collector.collect_single_type(first_property(element, {"target", "target_type", "aliased_type"}),
                                              "target");
            } else if (word == "array" || word == "option" || word == "sequence") {
                collector.collect_single_type(first_property(element, {"element_type", "element"}), "element_type");
            }
            break;
        }
        // Other kinds have no type expressions.
        default:
            break;
    }
}

// Resolves one collected expression; a failure is reported and records nothing.
void resolve(BuildState& state, const CanonicalElement& element, model::ElementRef owner, CollectedType& collected) {
    const Json& value = *collected.value;
    // Non-strings and blank strings report M019 and add nothing.
    if (!value.is_string() || utf8::is_blank(value.get_ref<const std::string&>())) {
        push_element_diagnostic(state, element, ModelMessage::M019_TypeReferenceNotString,
                                {element.id, collected.path});
        return;
    }
    const std::string& text = value.get_ref<const std::string&>();
    model::ResolvedTypeTarget target;
    // An exact primitive spelling wins over any element of the same name.
    if (const auto primitive = model::PrimitiveType::parse(text)) {
        target.value = model::ResolvedTypeTarget::Primitive{*primitive};
    } else if (model::PrimitiveType::parse(utf8::ascii_lower(text))) {
        push_element_diagnostic(state, element, ModelMessage::M022_PrimitiveNotCanonical,
                                {element.id, collected.path, text});
        return;
    } else {
        const auto ref = state.model.element_ref(text);
        const CanonicalElement* named = ref ? state.model.element(*ref) : nullptr;
        if (!named) {
            push_element_diagnostic(state, element, ModelMessage::M020_TypeUnresolved,
                                    {element.id, collected.path, text});
            return;
        }
        // A name that resolves to any other element kind reports M021, naming that kind.
        if (named->kind != ElementKind::Type) {
            push_element_diagnostic(state, element, ModelMessage::M021_TypeNotAType,
                                    {element.id, collected.path, text, named->kind.as_str()});
            return;
        }
        target.value = model::ResolvedTypeTarget::Named{*ref};
    }
    // The reference's position in type_references is its TypeReferenceIndex, as find returns it.
    state.model.type_references.push_back(
        model::ResolvedTypeReference{owner, element.id, std::move(collected.path), text, std::move(target)});
}

}  // namespace

TypeReferenceLookup::TypeReferenceLookup(const std::vector<model::ResolvedTypeReference>& references)
    : references_(references) {
    // Recomputes the hash from the stored reference at position p, so the table can rehash its
    // entries.
    const auto hash_of = [this](std::size_t p) { return hash(references_[p].owner.index, references_[p].path); };
    for (std::size_t i = 0; i < references.size(); ++i) {
        const model::ResolvedTypeReference& reference = references[i];
        // The first reference of an owner and path is the one found.
        table_.insert(
            hash_of(i), i,
            [&](std::size_t p) {
                return references_[p].owner == reference.owner && references_[p].path == reference.path;
            },
            hash_of);
    }
}

std::optional<model::TypeReferenceIndex> TypeReferenceLookup::find(model::ElementRef owner,
                                                                   std::string_view path) const {
    // Uses the same hash as insertion; the predicate then compares owner and path exactly, so
    // colliding entries are told apart.
    const auto found = table_.find(hash(owner.index, path), [&](std::size_t p) {
        return references_[p].owner == owner && references_[p].path == path;
    });
    if (!found) return std::nullopt;
    return static_cast<model::TypeReferenceIndex>(*found);
}

const TypeReferenceLookup& type_reference_lookup(BuildState& state) {
    // Built once, from type_references as they stand at the first call. References added later are
    // not indexed, so all collection must come before the first call.
    if (!state.type_lookup)
        state.type_lookup = std::make_shared<const TypeReferenceLookup>(state.model.type_references);
    return *state.type_lookup;
}

std::size_t TypeReferenceLookup::hash(std::size_t owner, std::string_view path) {
    // Most paths recur under every owner ("return_type"): the owner is mixed
    // into every bit (splitmix64's finaliser), so that neighbouring owners of
    // one path do not fill neighbouring slots.
    std::uint64_t x = static_cast<std::uint64_t>(owner) + 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    // The path hash is XOR-ed with the mixed owner, so equal paths under different owners differ
    // in many bits.
    return std::hash<std::string_view>{}(path) ^ static_cast<std::size_t>(x);
}

// Every type expression of every element, in element order: first the element's
// shape problems while collecting, then each expression resolved in collection order.
void collect_type_references(BuildState& state) {
    const auto& elements = state.model.elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const CanonicalElement& element = elements[i];
        TypeCollector collector(state, element);
        collect_element_types(collector, element);
        // Each element's expressions are resolved right after its collection, so references stay
        // grouped by owner in element order.
        for (auto& collected : collector.collected()) resolve(state, element, model::ElementRef{i}, collected);
    }
}

}  // namespace vf::model_build::detail
