// JSON writers of the type information of the model: type references, type
// definitions, typed values and constants.

#include <array>
#include <string_view>
#include <vector>

#include "model_json/model_json.hpp"
#include "model_json/model_json_detail.hpp"
#include "model_json/model_json_kinds.hpp"
#include "support/overloaded.hpp"

namespace vf::model_json {

using detail::write_list;
using detail::write_member;
using detail::write_member_if_any;
using detail::write_type_reference;

// The "kind" member is written before the variant's own member, so the object's first key names
// the variant; the readers accept "kind" anywhere in the object.
void write_json(JsonWriter& w, const model::ResolvedTypeTarget& target) {
    w.begin_object();
    std::visit(Overloaded{
                   [&](const model::ResolvedTypeTarget::Primitive& primitive) {
                       w.member("kind", "primitive");
                       write_member(w, "primitive", primitive.primitive);
                   },
                   [&](const model::ResolvedTypeTarget::Named& named) {
                       w.member("kind", "named");
                       write_member(w, "element", named.element);
                   },
               },
               target.value);
    w.end_object();
}

// Members go out in a fixed order, and the target is nested as its own object through its
// write_json overload.
void write_json(JsonWriter& w, const model::ResolvedTypeReference& reference) {
    w.begin_object();
    write_member(w, "owner", reference.owner);
    w.member("owner_id", reference.owner_id);
    w.member("path", reference.path);
    w.member("textual", reference.textual);
    write_member(w, "target", reference.target);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalRecordField& field) {
    w.begin_object();
    w.member("name", field.name);
    write_type_reference(w, "type_reference", field.type_reference);
    w.member("optional", field.optional);
    // The default is written only when present, as raw JSON through member_json. A field without a
    // default has no "default" key at all rather than a null one.
    if (field.default_) w.member_json("default", *field.default_);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalEnumVariant& variant) {
    w.begin_object();
    w.member("name", variant.name);
    // The value key appears only when the variant has an explicit value, written as an integer.
    if (variant.value) w.key("value").integer(*variant.value);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalTypeAlternative& alternative) {
    w.begin_object();
    w.member("name", alternative.name);
    write_type_reference(w, "type_reference", alternative.type_reference);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalTypeDefinitionBody& body) {
    using Body = model::CanonicalTypeDefinitionBody;
    w.begin_object();
    // The kind name is looked up by the variant's index, so kTypeDefinitionBodyKinds must list
    // names in the same order as the alternatives of the body's variant.
    w.member("kind", kTypeDefinitionBodyKinds[body.value.index()]);
    std::visit(
        Overloaded{
            [&](const Body::Record& record) { write_list(w, "fields", record.fields); },
            [&](const Body::Enum& enumeration) {
                write_list(w, "variants", enumeration.variants);
                write_member_if_any(w, "underlying", enumeration.underlying);
            },
            [&](const Body::Sequence& sequence) { write_type_reference(w, "element_type", sequence.element_type); },
            [&](const Body::Array& array) {
                write_type_reference(w, "element_type", array.element_type);
                w.member("length", array.length);
            },
            [&](const Body::Option& option) { write_type_reference(w, "element_type", option.element_type); },
            [&](const Body::Variant& variant) { write_list(w, "alternatives", variant.alternatives); },
            [&](const Body::Alias& alias) { write_type_reference(w, "target", alias.target); },
            [&](const Body::Opaque&) {},
        },
        body.value);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalTypeDefinition& definition) {
    w.begin_object();
    write_member(w, "element", definition.element);
    w.member("type_id", definition.type_id);
    write_member(w, "body", definition.body);
    w.end_object();
}

void write_json(JsonWriter& w, const model::CanonicalValue& value) {
    using V = model::CanonicalValue;
    // Stands in for a Variant with no value, so that value is written as a null typed value,
    // {"kind": null's name}, instead of dereferencing an empty pointer.
    static const V kNull{};

    // Work still to do, last first: a value to open, a key, or a bracket to close.
    struct Item {
        enum Op { Value, Key, CloseObject, CloseArray } op;
        const V* value;
        std::string_view key;

        static Item open(const V* v) { return {Value, v, {}}; }
        static Item name(std::string_view k) { return {Key, nullptr, k}; }
        static Item close(Op op) { return {op, nullptr, {}}; }
    };
    // The stack replaces recursion, so deeply nested values grow a heap vector rather than the
    // call stack. Items hold pointers into `value`, which must stay unchanged until the loop ends.
    std::vector<Item> stack{Item::open(&value)};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        switch (item.op) {
            case Item::Key:
                w.key(item.key);
                continue;
            case Item::CloseObject:
                w.end_object();
                continue;
            case Item::CloseArray:
                w.end_array();
                continue;
            // Only a Value item falls through to the code below; the other items emit one token
            // and loop.
            case Item::Value:
                break;
        }
        const V& current = *item.value;
        // Every value opens its own object with "kind" first. Scalar alternatives write "value"
        // and close the object at once, while containers leave its closing on the stack.
        w.begin_object();
        w.member("kind", kCanonicalValueKinds[current.value.index()]);
        std::visit(Overloaded{
                       [&](const V::Null&) { w.end_object(); },
                       [&](const V::Bool& b) { w.key("value").boolean(b.value).end_object(); },
                       [&](const V::Integer& n) { w.key("value").integer(n.value).end_object(); },
                       [&](const V::Unsigned& n) { w.key("value").unsigned_integer(n.value).end_object(); },
                       [&](const V::Float& f) { w.key("value").floating(f.value).end_object(); },
                       [&](const V::String& s) { w.key("value").string(s.value).end_object(); },
                       [&](const V::EnumVariant& e) { w.key("value").string(e.name).end_object(); },
                       [&](const V::Bytes& bytes) {
                           w.key("value").begin_array();
                           // Bytes are written inline as an array of unsigned integers, one per
                           // byte, since they contain no nested values.
                           for (const std::uint8_t byte : bytes.value) w.unsigned_integer(byte);
                           w.end_array().end_object();
                       },
                       [&](const V::Sequence& sequence) {
                           w.key("value").begin_array();
                           // For a sequence of the integers 1 and 2, the pushes are CloseObject,
                           // CloseArray, item 2, item 1. The pops then write item 1, item 2, "]"
                           // and "}", giving {"kind":…,"value":[{…1},{…2}]}.
                           stack.push_back(Item::close(Item::CloseObject));
                           stack.push_back(Item::close(Item::CloseArray));
                           for (auto it = sequence.items.rbegin(); it != sequence.items.rend(); ++it) {
                               stack.push_back(Item::open(&*it));
                           }
                       },
                       [&](const V::Record& record) {
                           w.key("value").begin_object();
                           // Two closes are needed here: the first popped closes the "value"
                           // object, and the second closes the record's own typed-value object.
                           stack.push_back(Item::close(Item::CloseObject));
                           stack.push_back(Item::close(Item::CloseObject));
                           for (auto it = record.fields.rbegin(); it != record.fields.rend(); ++it) {
                               // Each field's value is pushed before its key, so the key pops
                               // first. Walking the fields in reverse writes them in their stored
                               // order.
                               stack.push_back(Item::open(&it->second));
                               stack.push_back(Item::name(it->first));
                           }
                       },
                       [&](const V::Variant& variant) {
                           w.key("value").begin_object();
                           w.member("alternative", variant.alternative);
                           // The key "value" is written now, and the nested value pushed last is
                           // popped next, so its object follows this key directly.
                           w.key("value");
                           stack.push_back(Item::close(Item::CloseObject));
                           stack.push_back(Item::close(Item::CloseObject));
                           stack.push_back(Item::open(variant.value ? variant.value.get() : &kNull));
                       },
                   },
                   current.value);
    }
}

// The constant's value is nested through the typed-value writer above, so an arbitrarily deep
// constant is written without recursion.
void write_json(JsonWriter& w, const model::CanonicalConstant& constant) {
    w.begin_object();
    write_member(w, "element", constant.element);
    w.member("constant_id", constant.constant_id);
    write_type_reference(w, "type_reference", constant.type_reference);
    write_member(w, "value", constant.value);
    w.end_object();
}

}  // namespace vf::model_json
