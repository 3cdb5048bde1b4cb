#include "rust_projection/projection_json.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rust_projection/names.hpp"
#include "support/json_parse.hpp"
#include "support/overloaded.hpp"

namespace vf::rust {

namespace jr = json_read;

// --- Writing -------------------------------------------------------------------------

namespace {

// The three members every item begins with, after its "kind".
template <class I>
void write_item_head(JsonWriter& w, std::string_view kind, const I& item) {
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
    w.key("ty");
    write_rust_type(w, field.ty);
    w.end_object();
}

void write_variant(JsonWriter& w, const RustEnumVariant& variant) {
    w.begin_object();
    w.member("name", variant.name);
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
    w.member("optional", parameter.optional);
    w.end_object();
}

void write_return(JsonWriter& w, const RustFunctionReturn& returns) {
    w.begin_object();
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
    const RustType* current = &type;
    while (current != nullptr) {
        w.begin_object();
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
        closers.push_back(length);
        current = next;
    }
    while (!closers.empty()) {
        if (closers.back()) w.key("length").unsigned_integer(*closers.back());
        w.end_object();
        closers.pop_back();
    }
}

void write_rust_function(JsonWriter& w, const RustFunction& function) {
    w.begin_object();
    w.member("source_id", function.source_id);
    w.member("name", function.name);
    w.member("visibility", visibility_text(function.visibility));
    w.member("receiver", receiver_text(function.receiver));
    w.member("invocation", invocation_text(function.invocation));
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
    std::string out;
    JsonWriter w(out);
    write_projection_model(w, model);
    return out;
}

// --- Reading -------------------------------------------------------------------------

namespace {

Status read_boxed_type(Reader& r, const Json& value, Boxed<RustType>& out) { return read_rust_type(r, value, *out); }

constexpr jr::InternallyTaggedSpec kTypeUnion{"internally tagged enum RustType", kTypeKindNames};
constexpr jr::InternallyTaggedSpec kReturnUnion{"internally tagged enum RustFunctionReturn", kReturnKindNames};
constexpr jr::InternallyTaggedSpec kItemUnion{"internally tagged enum RustItem", kItemKindNames};

constexpr std::array kVecFields{jr::required<&RustType::Vec::element, read_boxed_type>("element")};
constexpr jr::RecordSpec<RustType::Vec> kVec{"struct variant RustType::Vec", kVecFields};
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

constexpr std::array kVariantFields{
    jr::required<&RustEnumVariant::name, jr::read_string>("name"),
    jr::optional<&RustEnumVariant::discriminant, jr::read_i64>("discriminant"),
    jr::optional<&RustEnumVariant::payload, read_rust_type>("payload"),
};
constexpr jr::RecordSpec<RustEnumVariant> kVariant{"struct RustEnumVariant", kVariantFields};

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
constexpr std::array kResultReturnFields{
    jr::optional<&RustFunctionReturn::Result::ok, read_rust_type>("ok"),
    jr::required<&RustFunctionReturn::Result::errors, jr::read_list<read_rust_error_reference>>("errors"),
};
constexpr jr::RecordSpec<RustFunctionReturn::Result> kResultReturn{"struct variant RustFunctionReturn::Result",
                                                                   kResultReturnFields};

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

Status read_rust_visibility(Reader& r, const Json& value, RustVisibility& out) {
    return jr::read_enum<RustVisibility, kVisibilityNames>(r, value, out);
}

Status read_rust_receiver(Reader& r, const Json& value, RustReceiver& out) {
    return jr::read_enum<RustReceiver, kReceiverNames>(r, value, out);
}

Status read_rust_invocation(Reader& r, const Json& value, RustInvocation& out) {
    return jr::read_enum<RustInvocation, kInvocationNames>(r, value, out);
}

Status read_rust_type(Reader& r, const Json& value, RustType& out) {
    // Nesting is bounded by the depth limit of the parser that made `value`.
    std::size_t kind = 0;
    jr::VariantContent content;
    if (Status s = jr::read_internally_tagged(r, value, kTypeUnion, kind, content); !s.ok()) return s;
    if (kind < kScalarKindCount) {
        out.value = static_cast<RustType::Scalar>(kind);
        return jr::read_unit_variant_content(r, content);
    }
    switch (kind) {
        case 12:
            return jr::read_variant_alternative<1>(r, content, kVec, out.value);
        case 13:
            return jr::read_variant_alternative<2>(r, content, kArray, out.value);
        case 14:
            return jr::read_variant_alternative<3>(r, content, kOption, out.value);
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

class DocumentReader {
public:
    explicit DocumentReader(std::string_view text) : text_(text), parser_(text, options()) {}

    Result<RustProjectionModel> read();

private:
    static JsonParseOptions options() {
        JsonParseOptions options;
        options.keep_repeated_keys = true;  // so that a repeated member is reported
        return options;
    }

    void skip_ws() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }
    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    // An error placed just after the first `offset` bytes of the text.
    Error at_offset(std::string message, std::size_t offset) const {
        return Error(with_position(std::move(message), position_at(text_, offset)));
    }
    // The text is not JSON here: the parser's own error, which the parse of the
    // whole text meets first at this very place (everything before it was read
    // by the same parser's rules).
    Error syntax_error() const {
        auto parsed = parse_json(text_);
        if (!parsed) return std::move(parsed).error();
        return at_offset("expected value", pos_ + 1);
    }
    // One whole value lying inside `depth` containers. A value that is not JSON
    // fails as the whole text does, which also names an end of text inside a
    // container as such.
    Status value(std::size_t depth, Json& out) {
        if (parser_.parse(pos_, depth, out).ok()) return {};
        return syntax_error();
    }

    Status read_items(std::vector<RustItem>& items);

    std::string_view text_;
    JsonValueParser parser_;
    std::size_t pos_ = 0;
};

Status DocumentReader::read_items(std::vector<RustItem>& items) {
    ++pos_;  // '['
    skip_ws();
    if (at(']')) {
        ++pos_;
        return {};
    }
    Json item;
    for (;;) {
        if (Status s = value(2, item); !s.ok()) return s;
        // The item is taken in whole before its members are read, so every
        // problem in it is placed at its end.
        Reader r;
        if (Status s = read_rust_item(r, item, items.emplace_back()); !s.ok()) {
            return at_offset(s.error().message(), pos_);
        }
        skip_ws();
        if (at(',')) {
            ++pos_;
            skip_ws();
            if (at(']')) return syntax_error();
            continue;
        }
        if (at(']')) {
            ++pos_;
            return {};
        }
        return syntax_error();
    }
}

Result<RustProjectionModel> DocumentReader::read() {
    RustProjectionModel model;
    skip_ws();
    if (!at('{')) {
        Json document;
        if (Status s = value(0, document); !s.ok()) return std::move(s).error();
        Reader r;
        return at_offset(r.invalid_type(document, "struct RustProjectionModel").message(), pos_);
    }
    ++pos_;
    bool has_type = false;
    bool has_items = false;
    skip_ws();
    if (at('}')) {
        ++pos_;
    } else {
        Json key;
        Json scratch;
        for (;;) {
            if (!at('"')) return syntax_error();
            if (Status s = value(1, key); !s.ok()) return std::move(s).error();
            const std::size_t key_end = pos_;
            skip_ws();
            if (!at(':')) return syntax_error();
            ++pos_;
            const std::string& name = key.get_ref<const std::string&>();
            if (name == "type") {
                if (has_type) return at_offset("duplicate field `type`", key_end);
                has_type = true;
                if (Status s = value(1, scratch); !s.ok()) return std::move(s).error();
                Reader r;
                if (Status s = jr::read_string(r, scratch, model.type); !s.ok()) {
                    return at_offset(s.error().message(), pos_);
                }
            } else if (name == "items") {
                if (has_items) return at_offset("duplicate field `items`", key_end);
                has_items = true;
                skip_ws();
                if (at('[')) {
                    if (Status s = read_items(model.items); !s.ok()) return std::move(s).error();
                } else {
                    if (Status s = value(1, scratch); !s.ok()) return std::move(s).error();
                    Reader r;
                    return at_offset(r.invalid_type(scratch, "a sequence").message(), pos_);
                }
            } else {
                // Another member: checked as JSON and dropped.
                if (Status s = value(1, scratch); !s.ok()) return std::move(s).error();
            }
            skip_ws();
            if (at(',')) {
                ++pos_;
                skip_ws();
                continue;
            }
            if (at('}')) {
                ++pos_;
                break;
            }
            return syntax_error();
        }
    }
    if (!has_type) return at_offset("missing field `type`", pos_);
    if (!has_items) return at_offset("missing field `items`", pos_);
    skip_ws();
    if (pos_ != text_.size()) return syntax_error();
    return model;
}

}  // namespace

Result<RustProjectionModel> read_projection_model_json(std::string_view text) { return DocumentReader(text).read(); }

}  // namespace vf::rust
