/*
 * Turns each type element's JSON declaration into a CanonicalTypeDefinition, and finds cycles of
 * alias links. normalize_type_definitions hands every Type element to a DefinitionBuilder. The
 * builder dispatches on the element's "kind" string, checks that kind's properties, and fetches
 * each type reference already resolved by collect_type_references through the shared
 * TypeReferenceLookup. References are keyed by owner element and by a path such as
 * "fields[2].type" or "target". validate_direct_type_cycles works only from the resolved
 * references, following each alias's first named target.
 */
#include <string>
#include <unordered_set>
#include <vector>

#include "model_build/type_support.hpp"
#include "support/utf8.hpp"

namespace vf::model_build::detail {

using model::CanonicalElement;
using model::ElementRef;
using model::PrimitiveType;
using model::TypeReferenceIndex;

namespace {

// Marks an element with no alias link. As the largest size_t it also fails every position <
// elements.size() test in the walk below.
constexpr std::size_t kNoLink = static_cast<std::size_t>(-1);

// True only for a string "kind" equal to word; a missing or non-string kind is no match.
bool has_kind(const CanonicalElement& element, std::string_view word) {
    const Json* kind = element.property("kind");
    return kind && kind->is_string() && kind->get_ref<const std::string&>() == word;
}

// Builds list paths in the collector's form: indexed("fields", 2) is "fields[2]", so lookups meet
// the paths stored when references were collected.
std::string indexed(std::string_view base, std::size_t n) { return std::string(base) + "[" + std::to_string(n) + "]"; }

// Builds the definition of one type element.
class DefinitionBuilder {
    using Body = model::CanonicalTypeDefinitionBody;

public:
    DefinitionBuilder(BuildState& state, const TypeReferenceLookup& lookup, const CanonicalElement& element,
                      ElementRef ref)
        : state_(state), lookup_(lookup), element_(element), ref_(ref) {}

    // Returns nullopt whenever the chosen kind's check fails. Each such path has already reported
    // its message, so the caller just skips the element. "variant" and "union" build the same
    // body.
    std::optional<model::CanonicalTypeDefinitionBody> build() {
        const Json* kind = element_.property("kind");
        if (!is_non_blank_string(kind)) {
            report(ModelMessage::M033_TypeKind, {element_.id});
            return std::nullopt;
        }
        const std::string& word = kind->get_ref<const std::string&>();
        if (word == "record") return wrap(record());
        if (word == "enum") return wrap(enumeration());
        if (word == "sequence") return wrap_as<Body::Sequence>(element_type());
        if (word == "option") return wrap_as<Body::Option>(element_type());
        if (word == "array") return wrap(array());
        if (word == "variant" || word == "union") return wrap(variant());
        if (word == "alias") return wrap_as<Body::Alias>(reference("target"));
        if (word == "opaque") return wrap(std::optional<Body::Opaque>(Body::Opaque{}));
        report(ModelMessage::M034_UnknownTypeKind, {element_.id, word});
        return std::nullopt;
    }

private:
    // The body holding `alternative`, made in place (moving a fresh body
    // through the optional trips a false maybe-uninitialized warning of the
    // sanitizer build).
    template <class T>
    static std::optional<Body> wrap(std::optional<T> alternative) {
        std::optional<Body> body;
        if (alternative) body.emplace().value.template emplace<T>(std::move(*alternative));
        return body;
    }

    // For kinds whose body is a single reference (sequence, option, alias), an unresolved
    // reference yields no body.
    template <class T>
    static std::optional<Body> wrap_as(std::optional<TypeReferenceIndex> reference) {
        return wrap(reference ? std::optional<T>(T{*reference}) : std::nullopt);
    }

    template <std::size_t N>
    void report(ModelMessageRef<N> message, const MessageArgs<N>& values) {
        push_type_definition_diagnostic(state_, element_, message, values);
    }

    // The reference at `path`, or VFG-M036 naming it.
    std::optional<TypeReferenceIndex> reference(const std::string& path) {
        // The path is the collector's label, not the property key. An alias read from
        // "target_type" or "aliased_type" is still stored under "target", and an element type read
        // from "element" is stored under "element_type".
        const auto found = lookup_.find(ref_, path);
        if (!found) report(ModelMessage::M036_NoTypeReference, {element_.id, path});
        return found;
    }

    std::optional<TypeReferenceIndex> element_type() { return reference("element_type"); }

    // The messages of a list of named, typed members ("fields" or "alternatives").
    struct MemberList {
        // Each failure has its own message reference, so records and variants share named_members
        // while reporting their own codes.
        std::string_view key;
        ModelMessageRef<1> missing;
        ModelMessageRef<1> not_sequence;
        ModelMessageRef<2> entry_not_mapping;
        ModelMessageRef<2> entry_name;
        ModelMessageRef<2> duplicate;
    };

    // Checks each entry of the list under `list.key`: a mapping with a non-blank
    // name not taken before and a resolved type at key[N].type. `accept` gets
    // the entries that pass; false when the list is missing or not a sequence.
    template <class Accept>
    bool named_members(const MemberList& list, Accept&& accept) {
        // Only the array form is accepted here; a list keyed by member name reports not_sequence.
        const Json* entries = element_.property(list.key);
        if (!entries) {
            report(list.missing, {element_.id});
            return false;
        }
        if (!entries->is_array()) {
            report(list.not_sequence, {element_.id});
            return false;
        }
        // The views point into the element's JSON, which outlives this set.
        std::unordered_set<std::string_view> taken;
        for (std::size_t n = 0; n < entries->size(); ++n) {
            const Json& entry = (*entries)[n];
            const std::string index = std::to_string(n);
            if (!entry.is_object()) {
                report(list.entry_not_mapping, {element_.id, index});
                continue;
            }
            const Json* name = find_member(entry, "name");
            if (!is_non_blank_string(name)) {
                report(list.entry_name, {element_.id, index});
                continue;
            }
            const std::string& member_name = name->get_ref<const std::string&>();
            // A name is taken once it passed its check, even if its type then fails.
            if (!taken.insert(member_name).second) {
                report(list.duplicate, {element_.id, member_name});
                continue;
            }
            // Looks up, for example, "fields[2].type". On failure M036 is reported and the member
            // is left out of the body.
            const auto type_reference = reference(indexed(list.key, n) + ".type");
            if (type_reference) accept(entry, member_name, *type_reference);
        }
        // Returns true even if every entry failed, so an empty record or variant is still built.
        return true;
    }

    std::optional<Body::Record> record() {
        Body::Record record;
        const MemberList fields{"fields",
                                ModelMessage::M033_RecordFields,
                                ModelMessage::M033_RecordFieldsNotSequence,
                                ModelMessage::M033_RecordFieldNotMapping,
                                ModelMessage::M033_RecordFieldName,
                                ModelMessage::M035_DuplicateField};
        const bool listed =
            named_members(fields, [&](const Json& entry, const std::string& name, TypeReferenceIndex type_reference) {
                model::CanonicalRecordField field;
                field.name = name;
                field.type_reference = type_reference;
                const Json* optional = find_member(entry, "optional");
                // Anything but a boolean true, including a missing key or the string "true",
                // leaves the field not optional.
                field.optional = optional && optional->is_boolean() && optional->get<bool>();
                // The default is kept as raw JSON; it is not checked against the field's type
                // here.
                if (const Json* default_value = find_member(entry, "default")) field.default_ = *default_value;
                record.fields.push_back(std::move(field));
            });
        // A missing or non-sequence fields list fails the whole record.
        if (!listed) return std::nullopt;
        return record;
    }

    // The enum's underlying integer type; VFG-M037 for any other value.
    std::optional<PrimitiveType> underlying_type() {
        const Json* underlying = element_.property("underlying");
        // "underlying" wins when both keys are present; "underlying_type" is read only when it is
        // absent.
        if (!underlying) underlying = element_.property("underlying_type");
        // A missing underlying type is not an error by itself; it only matters once a variant
        // carries an explicit value.
        if (!underlying) return std::nullopt;
        if (underlying->is_string()) {
            const auto primitive = PrimitiveType::parse(underlying->get_ref<const std::string&>());
            // Only the four unsigned widths are accepted. Any other primitive, a non-primitive
            // string, or a non-string value reports M037.
            if (primitive && (*primitive == PrimitiveType::U8 || *primitive == PrimitiveType::U16 ||
                              *primitive == PrimitiveType::U32 || *primitive == PrimitiveType::U64)) {
                return primitive;
            }
        }
        report(ModelMessage::M037_EnumUnderlying, {element_.id});
        return std::nullopt;
    }

    std::optional<Body::Enum> enumeration() {
        const Json* variants = element_.property("variants");
        // "variants" is preferred over "values" in the same way.
        if (!variants) variants = element_.property("values");
        if (!variants) {
            report(ModelMessage::M033_EnumVariants, {element_.id});
            return std::nullopt;
        }
        if (!variants->is_array()) {
            report(ModelMessage::M033_EnumVariantsNotSequence, {element_.id});
            return std::nullopt;
        }
        Body::Enum enumeration;
        // Read before the entries, so each explicit value can be checked against whether an
        // underlying type exists.
        enumeration.underlying = underlying_type();
        std::unordered_set<std::string_view> taken;
        for (std::size_t n = 0; n < variants->size(); ++n) {
            const Json& entry = (*variants)[n];
            const std::string* name = nullptr;
            std::optional<std::int64_t> value;
            // A bare string is a variant with that name and no value.
            if (entry.is_string()) {
                name = &entry.get_ref<const std::string&>();
            } else if (entry.is_object()) {
                const Json* name_value = find_member(entry, "name");
                if (!name_value || !name_value->is_string()) {
                    report(ModelMessage::M033_EnumVariantName, {element_.id, std::to_string(n)});
                    continue;
                }
                name = &name_value->get_ref<const std::string&>();
                if (const Json* explicit_value = find_member(entry, "value")) {
                    // A value that is present but not an integer in range drops the variant before
                    // its name is recorded, so a later entry may reuse that name.
                    value = integer_in_range(*explicit_value);
                    if (!value) {
                        report(ModelMessage::M038_EnumValueNotInteger, {element_.id, std::to_string(n)});
                        continue;
                    }
                }
            } else {
                report(ModelMessage::M033_EnumVariantShape, {element_.id, std::to_string(n)});
                continue;
            }
            // Example: ["a", {"name": "a"}] keeps the first entry and reports M035 for the second.
            if (!taken.insert(*name).second) {
                report(ModelMessage::M035_DuplicateVariant, {element_.id, *name});
                continue;
            }
            // Checked after the name, so a dropped valued variant still claims its name. With no
            // underlying type, every explicitly valued variant reports M038 and is left out.
            if (value && !enumeration.underlying) {
                report(ModelMessage::M038_EnumValueWithoutUnderlying, {element_.id});
                continue;
            }
            enumeration.variants.push_back(model::CanonicalEnumVariant{*name, value});
        }
        // Once the list is a sequence an enum body is always returned, even with no variants left.
        return enumeration;
    }

    std::optional<Body::Array> array() {
        // The element type is checked first. When it fails, the length is not examined and no M039
        // is reported.
        const auto element_type_reference = element_type();
        if (!element_type_reference) return std::nullopt;
        const Json* length = element_.property("length");
        const auto count = length ? non_negative_integer(*length) : std::nullopt;
        // A zero, negative, non-integer or missing length all report M039; a length of 4 yields
        // Array{reference, 4}.
        if (!count || *count < 1) {
            report(ModelMessage::M039_ArrayLength, {element_.id});
            return std::nullopt;
        }
        return Body::Array{*element_type_reference, *count};
    }

    std::optional<Body::Variant> variant() {
        Body::Variant variant;
        const MemberList alternatives{"alternatives",
                                      ModelMessage::M033_VariantAlternatives,
                                      ModelMessage::M033_VariantAlternativesNotSequence,
                                      ModelMessage::M033_VariantAlternativeNotMapping,
                                      ModelMessage::M033_VariantAlternativeName,
                                      ModelMessage::M035_DuplicateAlternative};
        const bool listed =
            named_members(alternatives, [&](const Json&, const std::string& name, TypeReferenceIndex type_reference) {
                // Alternatives carry only a name and a type; other keys of the entry are ignored.
                variant.alternatives.push_back(model::CanonicalTypeAlternative{name, type_reference});
            });
        if (!listed) return std::nullopt;
        return variant;
    }

    BuildState& state_;
    const TypeReferenceLookup& lookup_;
    const CanonicalElement& element_;
    ElementRef ref_;
};

}  // namespace

// Every alias that lies on a cycle of alias links reports once, in ascending
// position; an alias that only leads into a cycle reports nothing. Each link
// is followed once (an alias has at most one), so long chains cost linear time.
void validate_direct_type_cycles(BuildState& state) {
    const auto& elements = state.model.elements;
    std::vector<std::size_t> link(elements.size(), kNoLink);
    for (const auto& reference : state.model.type_references) {
        const auto* named = std::get_if<model::ResolvedTypeTarget::Named>(&reference.target.value);
        // Only named targets form links; primitive targets and owners outside the element list are
        // skipped.
        if (!named || reference.owner.index >= elements.size()) continue;
        const CanonicalElement& owner = elements[reference.owner.index];
        if (owner.kind != model::ElementKind::Type || !has_kind(owner, "alias")) continue;
        // An alias keeps only its first named reference, in type_references order.
        if (link[reference.owner.index] == kNoLink) link[reference.owner.index] = named->element.index;
    }

    // 0: not seen; 1: on the walk in progress; 2: finished.
    std::vector<unsigned char> state_of(elements.size(), 0);
    std::vector<bool> on_cycle(elements.size(), false);
    std::vector<std::size_t> walk;
    for (std::size_t start = 0; start < elements.size(); ++start) {
        if (link[start] == kNoLink || state_of[start] != 0) continue;
        walk.clear();
        std::size_t current = start;
        // Walks until it leaves the list (kNoLink) or meets an element already seen, either by
        // this walk (state 1) or by an earlier one (state 2).
        while (current < elements.size() && state_of[current] == 0) {
            state_of[current] = 1;
            walk.push_back(current);
            current = link[current];
        }
        // Example: links 0→1, 1→2 and 2→1, walked from 0, give walk [0, 1, 2] and stop at 1 in
        // state 1. Elements 1 and 2 are marked; 0 only leads in.
        if (current < elements.size() && state_of[current] == 1) {
            // The walk came back to one of its own elements: from there on it is a cycle.
            bool inside = false;
            for (const std::size_t position : walk) {
                inside = inside || position == current;
                if (inside) on_cycle[position] = true;
            }
        }
        // Marking the whole walk finished makes later starts stop on it, so every element is
        // walked once.
        for (const std::size_t position : walk) state_of[position] = 2;
    }
    // A separate pass emits the reports, so their order does not depend on which start found each
    // cycle.
    for (std::size_t position = 0; position < elements.size(); ++position) {
        if (on_cycle[position]) {
            push_type_definition_diagnostic(state, elements[position], ModelMessage::M023_AliasCycle,
                                            {elements[position].id});
        }
    }
}

void normalize_type_definitions(BuildState& state) {
    // The lookup is built from type_references on its first request, so collect_type_references
    // must have run before this.
    const TypeReferenceLookup& lookup = type_reference_lookup(state);
    const auto& elements = state.model.elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const CanonicalElement& element = elements[i];
        if (element.kind != model::ElementKind::Type) continue;
        // ElementRef{i} is the element's position, the same owner key its references were stored
        // under.
        auto body = DefinitionBuilder(state, lookup, element, ElementRef{i}).build();
        if (!body) continue;
        state.model.type_definitions.push_back(
            model::CanonicalTypeDefinition{ElementRef{i}, element.id, std::move(*body)});
    }
}

}  // namespace vf::model_build::detail
