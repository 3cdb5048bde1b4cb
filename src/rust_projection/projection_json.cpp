/*
 * Converts the Rust projection model to and from its JSON form. Writing walks the model top down
 * with a JsonWriter: each record opens an object, and each tagged union writes its "kind" string
 * from the names.hpp tables before its variant's fields. Reading is driven by tables. Constexpr
 * RecordSpec and InternallyTaggedSpec values list each record's members with a reader for each,
 * and the value readers pass them to json_read, recursing through read_rust_type for nested types.
 * DocumentReader streams the top-level object itself, reading each item as a parsed value and
 * recording which of "type" and "items" it has seen.
 */
#include "rust_projection/projection_json.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rust_projection/names.hpp"
#include "support/json_stream.hpp"
#include "support/overloaded.hpp"

namespace vf::rust {

namespace jr = json_read;

// --- Writing -------------------------------------------------------------------------

namespace {

// The three members every item begins with, after its "kind".
template <class I>
void write_item_head(JsonWriter& w, std::string_view kind, const I& item) {
    // Opens the item's object and leaves it open; the calling branch adds the kind's own members,
    // and write_rust_item closes the object.
    w.begin_object();
    w.member("kind", kind);
    w.member("source_id", item.source_id);
    w.member("name", item.name);
    w.member("visibility", visibility_text(item.visibility));
}

void write_field(JsonWriter& w, const RustField& field) {
    w.begin_object();
    w.member("name", field.name);
    w.member("visibility", visibility_text(field.visibility));
    // A bare key followed by write_rust_type, which opens the type's object as that key's value.
    w.key("ty");
    write_rust_type(w, field.ty);
    w.end_object();
}

void write_variant(JsonWriter& w, const RustEnumVariant& variant) {
    w.begin_object();
    w.member("name", variant.name);
    // An absent discriminant or payload is left out rather than written as null, which matches the
    // optional entries in kVariantFields.
    if (variant.discriminant) w.key("discriminant").integer(*variant.discriminant);
    if (variant.payload) {
        w.key("payload");
        write_rust_type(w, *variant.payload);
    }
    w.end_object();
}

void write_parameter(JsonWriter& w, const RustParameter& parameter) {
    w.begin_object();
    w.member("name", parameter.name);
    w.key("ty");
    write_rust_type(w, parameter.ty);
    // Written after `ty`, which the projector has already wrapped as an option type when this flag
    // is true.
    w.member("optional", parameter.optional);
    w.end_object();
}

void write_return(JsonWriter& w, const RustFunctionReturn& returns) {
    w.begin_object();
    // Each branch writes "kind" first and then the variant's fields; a Result without `ok` omits
    // that member but still writes an `errors` array, even an empty one.
    std::visit(Overloaded{
                   [&](const RustFunctionReturn::Unit&) { w.member("kind", kReturnKindNames[0]); },
                   [&](const RustFunctionReturn::Value& v) {
                       w.member("kind", kReturnKindNames[1]);
                       w.key("ty");
                       write_rust_type(w, v.ty);
                   },
                   [&](const RustFunctionReturn::Result& v) {
                       w.member("kind", kReturnKindNames[2]);
                       if (v.ok) {
                           w.key("ok");
                           write_rust_type(w, *v.ok);
                       }
                       w.key("errors").begin_array();
                       for (const auto& error : v.errors) {
                           w.begin_object();
                           w.member("source_id", error.source_id);
                           w.member("name", error.name);
                           w.end_object();
                       }
                       w.end_array();
                   },
               },
               returns.value);
    w.end_object();
}

}  // namespace

void write_rust_type(JsonWriter& w, const RustType& type) {
    // Nested types are written without recursion: each opened object leaves a
    // closer, which for an array writes its length after the element.
    std::vector<std::optional<std::uint64_t>> closers;
    // Example: an array of length 4 whose element is option of u8 opens the array object, then the
    // option object, then the u8 object, leaving closers [4, none, none]; the unwinding loop
    // closes the u8 and option objects first and writes "length": 4 into the array object last.
    const RustType* current = &type;
    while (current != nullptr) {
        w.begin_object();
        // Stays null for scalars and named types, which ends the loop after this object.
        const RustType* next = nullptr;
        std::optional<std::uint64_t> length;
        std::visit(Overloaded{
                       [&](RustType::Scalar scalar) { w.member("kind", scalar_text(scalar)); },
                       [&](const RustType::Vec& v) {
                           w.member("kind", kTypeKindNames[12]);
                           w.key("element");
                           next = &*v.element;
                       },
                       [&](const RustType::Array& v) {
                           w.member("kind", kTypeKindNames[13]);
                           w.key("element");
                           next = &*v.element;
                           length = v.length;
                       },
                       [&](const RustType::Option& v) {
                           w.member("kind", kTypeKindNames[14]);
                           w.key("element");
                           next = &*v.element;
                       },
                       [&](const RustType::Named& v) {
                           w.member("kind", kTypeKindNames[15]);
                           w.member("name", v.name);
                       },
                   },
                   current->value);
        // A closer is pushed for every opened object, leaves included, so each begin_object gets
        // exactly one end_object in the loop below.
        closers.push_back(length);
        current = next;
    }
    while (!closers.empty()) {
        // Because this runs during unwinding, an array's "length" member comes after its whole
        // "element" value.
        if (closers.back()) w.key("length").unsigned_integer(*closers.back());
        w.end_object();
        closers.pop_back();
    }
}

// A function is a plain record, not a tagged union, so it has no "kind" member.
void write_rust_function(JsonWriter& w, const RustFunction& function) {
    w.begin_object();
    w.member("source_id", function.source_id);
    w.member("name", function.name);
    w.member("visibility", visibility_text(function.visibility));
    w.member("receiver", receiver_text(function.receiver));
    w.member("invocation", invocation_text(function.invocation));
    // Parameters are written in their stored order; an empty list still gives an empty array.
    w.key("parameters").begin_array();
    for (const auto& parameter : function.parameters) write_parameter(w, parameter);
    w.end_array();
    w.key("returns");
    write_return(w, function.returns);
    w.end_object();
}

void write_rust_item(JsonWriter& w, const RustItem& item) {
    std::visit(Overloaded{
                   [&](const RustStruct& v) {
                       write_item_head(w, kItemKindNames[0], v);
                       w.key("fields").begin_array();
                       for (const auto& field : v.fields) write_field(w, field);
                       w.end_array();
                   },
                   [&](const RustEnum& v) {
                       write_item_head(w, kItemKindNames[1], v);
                       w.key("variants").begin_array();
                       for (const auto& variant : v.variants) write_variant(w, variant);
                       w.end_array();
                   },
                   [&](const RustTypeAlias& v) {
                       write_item_head(w, kItemKindNames[2], v);
                       w.key("target");
                       write_rust_type(w, v.target);
                   },
                   [&](const RustOpaque& v) { write_item_head(w, kItemKindNames[3], v); },
                   [&](const RustTrait& v) {
                       write_item_head(w, kItemKindNames[4], v);
                       w.key("methods").begin_array();
                       for (const auto& method : v.methods) write_rust_function(w, method);
                       w.end_array();
                   },
               },
               item);
    // Closes the object that write_item_head opened in whichever branch ran.
    w.end_object();
}

void write_projection_model(JsonWriter& w, const RustProjectionModel& model) {
    w.begin_object();
    w.member("type", model.type);
    w.key("items").begin_array();
    for (const auto& item : model.items) write_rust_item(w, item);
    w.end_array();
    w.end_object();
}

std::string projection_model_json(const RustProjectionModel& model) {
    // json_text supplies the writer, which the lambda fills with the whole model, and returns the
    // resulting text.
    return json_text([&](JsonWriter& w) { write_projection_model(w, model); });
}

// --- Reading -------------------------------------------------------------------------

namespace {

// Lets a Boxed member use the plain RustType reader. A default Boxed already holds a heap value,
// so the reader fills that value in place.
Status read_boxed_type(Reader& r, const Json& value, Boxed<RustType>& out) { return read_rust_type(r, value, *out); }

// The kind-name tables list the accepted "kind" strings, and the index matched from a table
// chooses the alternative in the switches below.
constexpr jr::InternallyTaggedSpec kTypeUnion{"internally tagged enum RustType", kTypeKindNames};
constexpr jr::InternallyTaggedSpec kReturnUnion{"internally tagged enum RustFunctionReturn", kReturnKindNames};
constexpr jr::InternallyTaggedSpec kItemUnion{"internally tagged enum RustItem", kItemKindNames};

// Each entry binds a member pointer, its value reader and its JSON key; required or optional
// decides what happens when the key is absent.
constexpr std::array kVecFields{jr::required<&RustType::Vec::element, read_boxed_type>("element")};
constexpr jr::RecordSpec<RustType::Vec> kVec{"struct variant RustType::Vec", kVecFields};
// Both members are required, so an array type without "length" is rejected.
constexpr std::array kArrayFields{
    jr::required<&RustType::Array::element, read_boxed_type>("element"),
    jr::required<&RustType::Array::length, jr::read_u64>("length"),
};
constexpr jr::RecordSpec<RustType::Array> kArray{"struct variant RustType::Array", kArrayFields};
constexpr std::array kOptionFields{jr::required<&RustType::Option::element, read_boxed_type>("element")};
constexpr jr::RecordSpec<RustType::Option> kOption{"struct variant RustType::Option", kOptionFields};
constexpr std::array kNamedFields{jr::required<&RustType::Named::name, jr::read_string>("name")};
constexpr jr::RecordSpec<RustType::Named> kNamed{"struct variant RustType::Named", kNamedFields};

constexpr std::array kFieldFields{
    jr::required<&RustField::name, jr::read_string>("name"),
    jr::required<&RustField::visibility, read_rust_visibility>("visibility"),
    jr::required<&RustField::ty, read_rust_type>("ty"),
};
constexpr jr::RecordSpec<RustField> kField{"struct RustField", kFieldFields};

// Discriminant and payload are optional, matching write_variant, which leaves them out when
// absent.
constexpr std::array kVariantFields{
    jr::required<&RustEnumVariant::name, jr::read_string>("name"),
    jr::optional<&RustEnumVariant::discriminant, jr::read_i64>("discriminant"),
    jr::optional<&RustEnumVariant::payload, read_rust_type>("payload"),
};
constexpr jr::RecordSpec<RustEnumVariant> kVariant{"struct RustEnumVariant", kVariantFields};

// "optional" is required on read; write_parameter always writes it.
constexpr std::array kParameterFields{
    jr::required<&RustParameter::name, jr::read_string>("name"),
    jr::required<&RustParameter::ty, read_rust_type>("ty"),
    jr::required<&RustParameter::optional, jr::read_bool>("optional"),
};
constexpr jr::RecordSpec<RustParameter> kParameter{"struct RustParameter", kParameterFields};

constexpr std::array kErrorReferenceFields{
    jr::required<&RustErrorReference::source_id, jr::read_string>("source_id"),
    jr::required<&RustErrorReference::name, jr::read_string>("name"),
};
constexpr jr::RecordSpec<RustErrorReference> kErrorReference{"struct RustErrorReference", kErrorReferenceFields};

constexpr std::array kValueReturnFields{jr::required<&RustFunctionReturn::Value::ty, read_rust_type>("ty")};
constexpr jr::RecordSpec<RustFunctionReturn::Value> kValueReturn{"struct variant RustFunctionReturn::Value",
                                                                 kValueReturnFields};
// "ok" may be absent, but "errors" is required even when empty, as write_return always writes the
// array.
constexpr std::array kResultReturnFields{
    jr::optional<&RustFunctionReturn::Result::ok, read_rust_type>("ok"),
    jr::required<&RustFunctionReturn::Result::errors, jr::read_list<read_rust_error_reference>>("errors"),
};
constexpr jr::RecordSpec<RustFunctionReturn::Result> kResultReturn{"struct variant RustFunctionReturn::Result",
                                                                   kResultReturnFields};

// All seven members are required; their order here does not bind the reading order.
constexpr std::array kFunctionFields{
    jr::required<&RustFunction::source_id, jr::read_string>("source_id"),
    jr::required<&RustFunction::name, jr::read_string>("name"),
    jr::required<&RustFunction::visibility, read_rust_visibility>("visibility"),
    jr::required<&RustFunction::receiver, read_rust_receiver>("receiver"),
    jr::required<&RustFunction::invocation, read_rust_invocation>("invocation"),
    jr::required<&RustFunction::parameters, jr::read_list<read_rust_parameter>>("parameters"),
    jr::required<&RustFunction::returns, read_rust_function_return>("returns"),
};
constexpr jr::RecordSpec<RustFunction> kFunction{"struct RustFunction", kFunctionFields};

// The four item specs repeat the shared head members, because each item kind is a distinct type
// with its own member pointers.
constexpr std::array kStructFields{
    jr::required<&RustStruct::source_id, jr::read_string>("source_id"),
    jr::required<&RustStruct::name, jr::read_string>("name"),
    jr::required<&RustStruct::visibility, read_rust_visibility>("visibility"),
    jr::required<&RustStruct::fields, jr::read_list<read_rust_field>>("fields"),
};
constexpr jr::RecordSpec<RustStruct> kStruct{"struct RustStruct", kStructFields};
constexpr std::array kEnumFields{
    jr::required<&RustEnum::source_id, jr::read_string>("source_id"),
    jr::required<&RustEnum::name, jr::read_string>("name"),
    jr::required<&RustEnum::visibility, read_rust_visibility>("visibility"),
    jr::required<&RustEnum::variants, jr::read_list<read_rust_enum_variant>>("variants"),
};
constexpr jr::RecordSpec<RustEnum> kEnum{"struct RustEnum", kEnumFields};
constexpr std::array kTypeAliasFields{
    jr::required<&RustTypeAlias::source_id, jr::read_string>("source_id"),
    jr::required<&RustTypeAlias::name, jr::read_string>("name"),
    jr::required<&RustTypeAlias::visibility, read_rust_visibility>("visibility"),
    jr::required<&RustTypeAlias::target, read_rust_type>("target"),
};
constexpr jr::RecordSpec<RustTypeAlias> kTypeAlias{"struct RustTypeAlias", kTypeAliasFields};
constexpr std::array kOpaqueFields{
    jr::required<&RustOpaque::source_id, jr::read_string>("source_id"),
    jr::required<&RustOpaque::name, jr::read_string>("name"),
    jr::required<&RustOpaque::visibility, read_rust_visibility>("visibility"),
};
constexpr jr::RecordSpec<RustOpaque> kOpaque{"struct RustOpaque", kOpaqueFields};
constexpr std::array kTraitFields{
    jr::required<&RustTrait::source_id, jr::read_string>("source_id"),
    jr::required<&RustTrait::name, jr::read_string>("name"),
    jr::required<&RustTrait::visibility, read_rust_visibility>("visibility"),
    jr::required<&RustTrait::methods, jr::read_list<read_rust_function>>("methods"),
};
constexpr jr::RecordSpec<RustTrait> kTrait{"struct RustTrait", kTraitFields};

}  // namespace

// Uses the same table that visibility_text indexes when writing, so the read spellings match the
// written ones.
Status read_rust_visibility(Reader& r, const Json& value, RustVisibility& out) {
    return jr::read_enum<RustVisibility, kVisibilityNames>(r, value, out);
}

Status read_rust_receiver(Reader& r, const Json& value, RustReceiver& out) {
    return jr::read_enum<RustReceiver, kReceiverNames>(r, value, out);
}

Status read_rust_invocation(Reader& r, const Json& value, RustInvocation& out) {
    return jr::read_enum<RustInvocation, kInvocationNames>(r, value, out);
}

// Example: kind "u8" sits at index 5, below the twelve scalar kinds, so `out` becomes Scalar::U8;
// kind "option" sits at index 14 and is read as the Option alternative.
Status read_rust_type(Reader& r, const Json& value, RustType& out) {
    // Nesting is bounded by the depth limit of the parser that made `value`.
    std::size_t kind = 0;
    jr::VariantContent content;
    if (Status s = jr::read_internally_tagged(r, value, kTypeUnion, kind, content); !s.ok()) return s;
    // The first twelve names follow Scalar's declaration order, so the kind index casts straight
    // to the enumerator.
    if (kind < kScalarKindCount) {
        out.value = static_cast<RustType::Scalar>(kind);
        // A scalar has no fields, so the rest of its object is read as a unit variant's content.
        return jr::read_unit_variant_content(r, content);
    }
    switch (kind) {
        case 12:
            // The template argument is the alternative's position in RustType::value: Vec 1, Array
            // 2, Option 3, Named 4.
            return jr::read_variant_alternative<1>(r, content, kVec, out.value);
        case 13:
            return jr::read_variant_alternative<2>(r, content, kArray, out.value);
        case 14:
            return jr::read_variant_alternative<3>(r, content, kOption, out.value);
        // The remaining name, "named", lands here.
        default:
            return jr::read_variant_alternative<4>(r, content, kNamed, out.value);
    }
}

Status read_rust_field(Reader& r, const Json& value, RustField& out) { return jr::read_record(r, value, kField, out); }

Status read_rust_enum_variant(Reader& r, const Json& value, RustEnumVariant& out) {
    return jr::read_record(r, value, kVariant, out);
}

Status read_rust_parameter(Reader& r, const Json& value, RustParameter& out) {
    return jr::read_record(r, value, kParameter, out);
}

Status read_rust_error_reference(Reader& r, const Json& value, RustErrorReference& out) {
    return jr::read_record(r, value, kErrorReference, out);
}

Status read_rust_function_return(Reader& r, const Json& value, RustFunctionReturn& out) {
    std::size_t kind = 0;
    jr::VariantContent content;
    if (Status s = jr::read_internally_tagged(r, value, kReturnUnion, kind, content); !s.ok()) return s;
    switch (kind) {
        case 0:
            // Unit carries no data; emplace replaces whatever alternative `out` held before.
            out.value.emplace<RustFunctionReturn::Unit>();
            return jr::read_unit_variant_content(r, content);
        case 1:
            return jr::read_variant_alternative<1>(r, content, kValueReturn, out.value);
        default:
            return jr::read_variant_alternative<2>(r, content, kResultReturn, out.value);
    }
}

Status read_rust_function(Reader& r, const Json& value, RustFunction& out) {
    return jr::read_record(r, value, kFunction, out);
}

// Here the kind index equals the RustItem alternative index, so each case writes straight into
// `out`.
Status read_rust_item(Reader& r, const Json& value, RustItem& out) {
    std::size_t kind = 0;
    jr::VariantContent content;
    if (Status s = jr::read_internally_tagged(r, value, kItemUnion, kind, content); !s.ok()) return s;
    switch (kind) {
        case 0:
            return jr::read_variant_alternative<0>(r, content, kStruct, out);
        case 1:
            return jr::read_variant_alternative<1>(r, content, kEnum, out);
        case 2:
            return jr::read_variant_alternative<2>(r, content, kTypeAlias, out);
        case 3:
            return jr::read_variant_alternative<3>(r, content, kOpaque, out);
        default:
            return jr::read_variant_alternative<4>(r, content, kTrait, out);
    }
}

// --- The document, member by member ----------------------------------------------------

namespace {

// Reads the top-level document with a streaming reader instead of parsing it whole. It keeps the
// flags and the last key position that the member callbacks share.
class DocumentReader {
public:
    explicit DocumentReader(std::string_view text) : in_(text, options()) {}

    Result<RustProjectionModel> read() {
        RustProjectionModel model;
        // On error the partly filled model is dropped and only the error is returned.
        if (Status s = read_document(model); !s.ok()) return std::move(s).error();
        return model;
    }

private:
    static JsonParseOptions options() {
        JsonParseOptions options;
        options.keep_repeated_keys = true;  // so that a repeated member is reported
        return options;
    }

    Status read_document(RustProjectionModel& model);
    Status read_member(const std::string& name, std::size_t depth, RustProjectionModel& model);

    JsonStreamReader in_;
    // Set by the first "type" or "items" member. A second such member is a duplicate; a flag still
    // unset after the walk means a missing field.
    bool has_type_ = false;
    bool has_items_ = false;
    // The offset just past the most recent key, recorded by the key callback in read_document;
    // duplicate errors are placed there.
    std::size_t key_end_ = 0;
};

Status DocumentReader::read_member(const std::string& name, std::size_t depth, RustProjectionModel& model) {
    if (name == "type") {
        // The duplicate is reported at the end of its key, before its value is read.
        if (has_type_) return in_.error_after("duplicate field `type`", key_end_);
        has_type_ = true;
        // Any string is accepted; it is not compared with RustProjectionModel::kType.
        return in_.read<jr::read_string>(depth, model.type);
    }
    if (name == "items") {
        if (has_items_) return in_.error_after("duplicate field `items`", key_end_);
        has_items_ = true;
        // "items" must be an array; any other value is reported as an invalid type at this depth.
        if (!in_.peek('[')) return in_.invalid_type(depth, "a sequence");
        // Each item is taken in whole before its members are read, so every
        // problem in it is placed at its end.
        return in_.walk_array(depth,
                              [&](std::size_t d) { return in_.read<read_rust_item>(d, model.items.emplace_back()); });
    }
    // Another member: checked as JSON and dropped.
    return in_.skip(depth);
}

Status DocumentReader::read_document(RustProjectionModel& model) {
    // The document must be an object; depth 0 is the top level.
    if (!in_.peek('{')) return in_.invalid_type(0, "struct RustProjectionModel");
    Status walked = in_.walk_object(
        0,
        [&](const std::string&) -> Status {
            // Runs for every key before its value, so key_end_ always refers to the member being
            // read.
            key_end_ = in_.offset();
            return {};
        },
        [&](const std::string& name, std::size_t depth) { return read_member(name, depth, model); });
    // Missing members are checked only after the whole object is walked, so an earlier duplicate
    // or bad item wins over them.
    if (!walked.ok()) return walked;
    if (!has_type_) return in_.error_after_value("missing field `type`");
    if (!has_items_) return in_.error_after_value("missing field `items`");
    // Rejects anything other than white space after the document.
    return in_.end();
}

}  // namespace

// Each call builds a fresh DocumentReader, so the member flags start cleared.
Result<RustProjectionModel> read_projection_model_json(std::string_view text) { return DocumentReader(text).read(); }

}  // namespace vf::rust
