/*
 * Reads model JSON back into model records, mirroring the write_json functions. Each record type
 * has a constant json_read RecordSpec that lists its members: required ones, optional ones, and
 * ones that default to empty, each with its own member reader. A read_* function then hands the
 * value and its spec to read_record. Tagged unions are decoded through the kind tables shared with
 * the writers: type targets and definition bodies are internally tagged, and typed values are
 * adjacently tagged and read recursively under a depth limit. Vocabularies are matched against
 * their as_str spellings by index. The first failing Status travels back up to
 * model_document_from_json or build_from_json.
 */
#include "model_json/model_json_read.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <variant>

#include "model_json/model_json_kinds.hpp"
#include "model_json/model_json_read_specs.hpp"
#include "support/source_span.hpp"

namespace vf::model_json {

using model::CanonicalBuild;
using model::CanonicalConfigurationProperty;
using model::CanonicalConstant;
using model::CanonicalConstraint;
using model::CanonicalDependency;
using model::CanonicalDependencyGraph;
using model::CanonicalDependencyNode;
using model::CanonicalDeployment;
using model::CanonicalElement;
using model::CanonicalElementVersion;
using model::CanonicalEnumVariant;
using model::CanonicalInterface;
using model::CanonicalPackage;
using model::CanonicalRecordField;
using model::CanonicalRelationship;
using model::CanonicalRequirementCoverage;
using model::CanonicalSystemModel;
using model::CanonicalTest;
using model::CanonicalTypeAlternative;
using model::CanonicalTypeDefinition;
using model::CanonicalTypeDefinitionBody;
using model::CanonicalValue;
using model::CanonicalVersion;
using model::CompilationMetadata;
using model::FunctionErrorReference;
using model::ModelProperty;
using model::ResolvedTypeReference;
using model::ResolvedTypeTarget;
using model::Traceability;

namespace jr = json_read;

namespace {

// The spellings of a vocabulary in declaration order.
template <class V>
std::span<const std::string_view> spellings() {
    // Built once per vocabulary type on first use. Entry i is the spelling of the value whose
    // underlying index is i, so the position the matcher finds converts straight back in
    // read_vocabulary.
    static const auto names = [] {
        std::array<std::string_view, V::kCount> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = V(static_cast<typename V::Value>(i)).as_str();
        return out;
    }();
    // The span views a function-local static array, so it stays valid after the call returns.
    return names;
}

// Finds the position of the value among the spellings and turns that position back into V. `out`
// is assigned only on success. Only read_primitive_type passes true for empty_object_is_unit. For
// example, a string equal to the third spelling yields index 2 and V's value 2.
template <class V>
Status read_vocabulary(Reader& r, const Json& value, V& out, bool empty_object_is_unit) {
    std::size_t index = 0;
    if (Status s = jr::read_unit_variant(r, value, spellings<V>(), index, empty_object_is_unit); !s.ok()) return s;
    out = V(static_cast<typename V::Value>(index));
    return {};
}

// A present vocabulary value into an optional one (a vocabulary has no default
// value to read into).
template <class V, Status (*Read)(Reader&, const Json&, V&)>
Status read_present(Reader& r, const Json& value, std::optional<V>& out) {
    // V has no default constructor, so a placeholder built from value 0 gives Read a target. It is
    // copied into `out` only after Read succeeds, which leaves the optional untouched on failure.
    V read(static_cast<typename V::Value>(0));
    if (Status s = Read(r, value, read); !s.ok()) return s;
    out = read;
    return {};
}

// --- Elements, relationships, versions ---------------------------------------

constexpr std::array kPropertyFields{
    jr::required<&ModelProperty::name, jr::read_string>("name"),
    jr::required<&ModelProperty::value, jr::read_json>("value"),
};
// "value" is kept as raw JSON through read_json, with no typed decoding.
constexpr jr::RecordSpec<ModelProperty> kProperty{"struct ModelProperty", kPropertyFields};

constexpr std::array kTraceabilityFields{
    jr::required<&Traceability::source, read_source_span>("source"),
};
constexpr jr::RecordSpec<Traceability> kTraceability{"struct Traceability", kTraceabilityFields};

constexpr std::array kElementFields{
    jr::required<&CanonicalElement::kind, read_element_kind>("kind"),
    jr::required<&CanonicalElement::id, jr::read_string>("id"),
    jr::optional<&CanonicalElement::name, jr::read_string>("name"),
    jr::defaults_empty<&CanonicalElement::properties, jr::read_list<read_model_property>>("properties"),
    jr::optional<&CanonicalElement::traceability, read_traceability>("traceability"),
};
// A missing "properties" reads as an empty list, matching writers that omit empty derived lists. A
// missing name or traceability leaves the optional unset.
constexpr jr::RecordSpec<CanonicalElement> kElement{"struct CanonicalElement", kElementFields};

constexpr std::array kRelationshipFields{
    jr::required<&CanonicalRelationship::id, jr::read_string>("id"),
    jr::required<&CanonicalRelationship::predicate, read_relationship_predicate>("predicate"),
    jr::required<&CanonicalRelationship::subject_id, jr::read_string>("subject_id"),
    jr::required<&CanonicalRelationship::object_id, jr::read_string>("object_id"),
    jr::required<&CanonicalRelationship::subject, read_element_ref>("subject"),
    jr::required<&CanonicalRelationship::object, read_element_ref>("object"),
    jr::optional<&CanonicalRelationship::traceability, read_traceability>("traceability"),
};
// Every member except traceability is required, so a relationship needs both its textual ids and
// its element indices.
constexpr jr::RecordSpec<CanonicalRelationship> kRelationship{"struct CanonicalRelationship", kRelationshipFields};

constexpr std::array kVersionFields{
    jr::required<&CanonicalVersion::major, jr::read_u64>("major"),
    jr::required<&CanonicalVersion::minor, jr::read_u64>("minor"),
    jr::required<&CanonicalVersion::patch, jr::read_u64>("patch"),
    jr::optional<&CanonicalVersion::prerelease, jr::read_string>("prerelease"),
    jr::optional<&CanonicalVersion::build, jr::read_string>("build"),
    jr::required<&CanonicalVersion::original, jr::read_string>("original"),
};
// The three numeric parts are read as unsigned 64-bit values. The "original" text is required
// alongside them, while prerelease and build may be absent.
constexpr jr::RecordSpec<CanonicalVersion> kVersion{"struct CanonicalVersion", kVersionFields};

constexpr std::array kElementVersionFields{
    jr::required<&CanonicalElementVersion::element, read_element_ref>("element"),
    jr::required<&CanonicalElementVersion::element_id, jr::read_string>("element_id"),
    jr::required<&CanonicalElementVersion::version, read_version>("version"),
};
// The element index, its textual id and the nested version are all required.
constexpr jr::RecordSpec<CanonicalElementVersion> kElementVersion{"struct CanonicalElementVersion",
                                                                  kElementVersionFields};

// --- Coverage and the dependency graph ----------------------------------------

constexpr std::array kCoverageFields{
    jr::required<&CanonicalRequirementCoverage::requirement, read_element_ref>("requirement"),
    jr::required<&CanonicalRequirementCoverage::requirement_id, jr::read_string>("requirement_id"),
    jr::required<&CanonicalRequirementCoverage::satisfied, jr::read_bool>("satisfied"),
    jr::required<&CanonicalRequirementCoverage::verified, jr::read_bool>("verified"),
    jr::required<&CanonicalRequirementCoverage::covered, jr::read_bool>("covered"),
    jr::defaults_empty<&CanonicalRequirementCoverage::satisfiers, jr::read_list<read_element_ref>>("satisfiers"),
    jr::defaults_empty<&CanonicalRequirementCoverage::verifying_tests, jr::read_list<read_element_ref>>(
        "verifying_tests"),
    jr::defaults_empty<&CanonicalRequirementCoverage::relevant_verifying_tests, jr::read_list<read_element_ref>>(
        "relevant_verifying_tests"),
};
// The three flags must be present. The three element lists default to empty when left out.
constexpr jr::RecordSpec<CanonicalRequirementCoverage> kCoverage{"struct CanonicalRequirementCoverage",
                                                                 kCoverageFields};

constexpr std::array kDependencyFields{
    jr::required<&CanonicalDependency::relationship_id, jr::read_string>("relationship_id"),
    jr::required<&CanonicalDependency::subject, read_element_ref>("subject"),
    jr::required<&CanonicalDependency::subject_id, jr::read_string>("subject_id"),
    jr::required<&CanonicalDependency::object, read_element_ref>("object"),
    jr::required<&CanonicalDependency::object_id, jr::read_string>("object_id"),
};
// Every member is required, so a dependency edge carries both indices and both textual ids.
constexpr jr::RecordSpec<CanonicalDependency> kDependency{"struct CanonicalDependency", kDependencyFields};

constexpr std::array kDependencyNodeFields{
    jr::required<&CanonicalDependencyNode::element, read_element_ref>("element"),
    jr::required<&CanonicalDependencyNode::element_id, jr::read_string>("element_id"),
    jr::defaults_empty<&CanonicalDependencyNode::outgoing, jr::read_list<read_element_ref>>("outgoing"),
    jr::defaults_empty<&CanonicalDependencyNode::incoming, jr::read_list<read_element_ref>>("incoming"),
};
constexpr jr::RecordSpec<CanonicalDependencyNode> kDependencyNode{"struct CanonicalDependencyNode",
                                                                  kDependencyNodeFields};

constexpr std::array kDependencyGraphFields{
    jr::defaults_empty<&CanonicalDependencyGraph::edges, jr::read_list<read_dependency>>("edges"),
    jr::defaults_empty<&CanonicalDependencyGraph::nodes, jr::read_list<read_dependency_node>>("nodes"),
    jr::defaults_empty<&CanonicalDependencyGraph::unused_modules, jr::read_list<read_element_ref>>("unused_modules"),
};
// All three lists default to empty, so "{}" is a valid graph. The model spec still requires the
// "dependency_graph" member itself.
constexpr jr::RecordSpec<CanonicalDependencyGraph> kDependencyGraph{"struct CanonicalDependencyGraph",
                                                                    kDependencyGraphFields};

// --- Type references and type definitions ---------------------------------------

using Target = ResolvedTypeTarget;
// The "kind" member chooses the alternative. Its position in kTypeTargetKinds equals the variant
// index, and a static_assert ties the two counts together.
constexpr jr::InternallyTaggedSpec kTarget{"internally tagged enum ResolvedTypeTarget", kTypeTargetKinds};

constexpr std::array kPrimitiveTargetFields{
    jr::required<&Target::Primitive::primitive, read_primitive_type>("primitive"),
};
// The remaining members of a "primitive" target are read against this spec.
constexpr jr::RecordSpec<Target::Primitive> kPrimitiveTarget{"struct variant ResolvedTypeTarget::Primitive",
                                                             kPrimitiveTargetFields};
constexpr std::array kNamedTargetFields{
    jr::required<&Target::Named::element, read_element_ref>("element"),
};
// The remaining members of a "named" target hold only the element index.
constexpr jr::RecordSpec<Target::Named> kNamedTarget{"struct variant ResolvedTypeTarget::Named", kNamedTargetFields};

constexpr std::array kTypeReferenceFields{
    jr::required<&ResolvedTypeReference::owner, read_element_ref>("owner"),
    jr::required<&ResolvedTypeReference::owner_id, jr::read_string>("owner_id"),
    jr::required<&ResolvedTypeReference::path, jr::read_string>("path"),
    jr::required<&ResolvedTypeReference::textual, jr::read_string>("textual"),
    jr::required<&ResolvedTypeReference::target, read_type_target>("target"),
};
// The target is a nested, internally tagged object read by read_type_target. The other four
// members are required.
constexpr jr::RecordSpec<ResolvedTypeReference> kTypeReference{"struct ResolvedTypeReference", kTypeReferenceFields};

// kParameter reuses this array, whose member pointers belong to CanonicalRecordField, so a
// parameter reads exactly like a record field. This matches the single writer declared for both.
constexpr std::array kRecordFieldFields{
    jr::required<&CanonicalRecordField::name, jr::read_string>("name"),
    jr::required<&CanonicalRecordField::type_reference, read_type_reference_index>("type_reference"),
    jr::required<&CanonicalRecordField::optional, jr::read_bool>("optional"),
    // A null default reads as no default.
    jr::optional<&CanonicalRecordField::default_, jr::read_json>("default"),
};
constexpr jr::RecordSpec<CanonicalRecordField> kRecordField{"struct CanonicalRecordField", kRecordFieldFields};
constexpr jr::RecordSpec<model::CanonicalParameter> kParameter{"struct CanonicalParameter", kRecordFieldFields};

constexpr std::array kEnumVariantFields{
    jr::required<&CanonicalEnumVariant::name, jr::read_string>("name"),
    jr::optional<&CanonicalEnumVariant::value, jr::read_i64>("value"),
};
// The explicit discriminant is read as a signed 64-bit integer and may be absent.
constexpr jr::RecordSpec<CanonicalEnumVariant> kEnumVariant{"struct CanonicalEnumVariant", kEnumVariantFields};

constexpr std::array kTypeAlternativeFields{
    jr::required<&CanonicalTypeAlternative::name, jr::read_string>("name"),
    jr::required<&CanonicalTypeAlternative::type_reference, read_type_reference_index>("type_reference"),
};
constexpr jr::RecordSpec<CanonicalTypeAlternative> kTypeAlternative{"struct CanonicalTypeAlternative",
                                                                    kTypeAlternativeFields};

using Body = CanonicalTypeDefinitionBody;
// Kinds follow kTypeDefinitionBodyKinds. Index 7 ("opaque") carries no members and is handled in
// read_type_definition_body's default branch.
constexpr jr::InternallyTaggedSpec kBody{"internally tagged enum CanonicalTypeDefinitionBody",
                                         kTypeDefinitionBodyKinds};

constexpr std::array kRecordBodyFields{
    jr::required<&Body::Record::fields, jr::read_list<read_record_field>>("fields"),
};
constexpr jr::RecordSpec<Body::Record> kRecordBody{"struct variant CanonicalTypeDefinitionBody::Record",
                                                   kRecordBodyFields};
// "variants" must be present even when empty. "underlying" goes through read_present because
// PrimitiveType has no default value to read into.
constexpr std::array kEnumBodyFields{
    jr::required<&Body::Enum::variants, jr::read_list<read_enum_variant>>("variants"),
    jr::optional<&Body::Enum::underlying, read_present<model::PrimitiveType, read_primitive_type>>("underlying"),
};
constexpr jr::RecordSpec<Body::Enum> kEnumBody{"struct variant CanonicalTypeDefinitionBody::Enum", kEnumBodyFields};
constexpr std::array kSequenceBodyFields{
    jr::required<&Body::Sequence::element_type, read_type_reference_index>("element_type"),
};
constexpr jr::RecordSpec<Body::Sequence> kSequenceBody{"struct variant CanonicalTypeDefinitionBody::Sequence",
                                                       kSequenceBodyFields};
constexpr std::array kArrayBodyFields{
    jr::required<&Body::Array::element_type, read_type_reference_index>("element_type"),
    jr::required<&Body::Array::length, jr::read_u64>("length"),
};
// Unlike a sequence, an array body also requires a "length", read as an unsigned 64-bit value.
constexpr jr::RecordSpec<Body::Array> kArrayBody{"struct variant CanonicalTypeDefinitionBody::Array", kArrayBodyFields};
constexpr std::array kOptionBodyFields{
    jr::required<&Body::Option::element_type, read_type_reference_index>("element_type"),
};
constexpr jr::RecordSpec<Body::Option> kOptionBody{"struct variant CanonicalTypeDefinitionBody::Option",
                                                   kOptionBodyFields};
constexpr std::array kVariantBodyFields{
    jr::required<&Body::Variant::alternatives, jr::read_list<read_type_alternative>>("alternatives"),
};
constexpr jr::RecordSpec<Body::Variant> kVariantBody{"struct variant CanonicalTypeDefinitionBody::Variant",
                                                     kVariantBodyFields};
constexpr std::array kAliasBodyFields{
    jr::required<&Body::Alias::target, read_type_reference_index>("target"),
};
constexpr jr::RecordSpec<Body::Alias> kAliasBody{"struct variant CanonicalTypeDefinitionBody::Alias", kAliasBodyFields};

constexpr std::array kTypeDefinitionFields{
    jr::required<&CanonicalTypeDefinition::element, read_element_ref>("element"),
    jr::required<&CanonicalTypeDefinition::type_id, jr::read_string>("type_id"),
    jr::required<&CanonicalTypeDefinition::body, read_type_definition_body>("body"),
};
// The body is read as an internally tagged object by read_type_definition_body.
constexpr jr::RecordSpec<CanonicalTypeDefinition> kTypeDefinition{"struct CanonicalTypeDefinition",
                                                                  kTypeDefinitionFields};

// --- Typed values and constants ------------------------------------------------------

using Value = CanonicalValue;
// The kind indices follow kCanonicalValueKinds, and read_value_content switches on them: 0 is null
// and 10 is variant.
constexpr jr::AdjacentlyTaggedSpec kValue{"adjacently tagged enum CanonicalValue", kCanonicalValueKinds, 0b1};

// Typed values nest; a tree parsed from text is at most as deep as the parser
// allows, and a tree built by other means is stopped here.
constexpr std::size_t kMaxValueDepth = 256;

// Declared ahead because read_variant_content and read_value_content call back into it for nested
// values.
Status read_value_at(Reader& r, const Json& value, bool held_back, std::size_t depth, Value& out);

// The content must be an object. Only "alternative" and "value" are looked at, and any other key
// is skipped. Each of the two may appear once; a repeat is reported as a duplicate field.
Status read_variant_content(Reader& r, const Json& content, bool held_back, std::size_t depth, Value::Variant& out) {
    if (!content.is_object()) return r.invalid_type(content, "struct variant CanonicalValue::Variant");
    bool has_alternative = false;
    bool has_value = false;
    for (const auto& [key, member] : content.get_ref<const Json::object_t&>()) {
        if (key == "alternative") {
            if (has_alternative) return r.duplicate_field(content, key);
            has_alternative = true;
            if (Status s = jr::read_string(r, member, out.alternative); !s.ok()) return s;
        } else if (key == "value") {
            if (has_value) return r.duplicate_field(content, key);
            has_value = true;
            // The payload is heap-allocated because a variant value nests a whole Value. It is
            // read one level deeper so the depth limit still applies.
            out.value = std::make_unique<Value>();
            if (Status s = read_value_at(r, member, held_back, depth + 1, *out.value); !s.ok()) return s;
        }
    }
    // After the scan, the missing "alternative" is reported before a missing "value", so an empty
    // object names "alternative".
    if (!has_alternative) return r.missing_field(content, "alternative");
    if (!has_value) return r.missing_field(content, "value");
    return {};
}

// The content of kind `kind`; `content` is null for a null value without one.
Status read_value_content(Reader& r, std::size_t kind, const Json* content, bool held_back, std::size_t depth,
                          Value& out) {
    // The cases follow kCanonicalValueKinds order. Only case 0 checks `content` for null.
    switch (kind) {
        case 0:
            // A null value is accepted with no content or with JSON null content. Any other
            // content is a type error.
            if (content != nullptr && !content->is_null())
                return r.invalid_type(*content, "unit variant CanonicalValue::Null");
            out.value.emplace<Value::Null>();
            return {};
        case 1:
            return jr::read_bool(r, *content, out.value.emplace<Value::Bool>().value);
        case 2:
            return jr::read_i64(r, *content, out.value.emplace<Value::Integer>().value);
        case 3:
            return jr::read_u64(r, *content, out.value.emplace<Value::Unsigned>().value);
        case 4:
            return jr::read_f64(r, *content, out.value.emplace<Value::Float>().value);
        case 5:
            return jr::read_string(r, *content, out.value.emplace<Value::String>().value);
        case 6:
            // Bytes are a JSON array whose items are each read as an unsigned 8-bit value.
            return jr::read_list<jr::read_u8>(r, *content, out.value.emplace<Value::Bytes>().value);
        case 7: {
            // Each item is default-constructed in place by emplace_back and then filled. A failing
            // item stops the loop, leaving the earlier items in the sequence.
            if (!content->is_array()) return r.invalid_type(*content, "a sequence");
            auto& items = out.value.emplace<Value::Sequence>().items;
            items.reserve(content->size());
            for (const Json& item : *content) {
                if (Status s = read_value_at(r, item, held_back, depth + 1, items.emplace_back()); !s.ok()) return s;
            }
            return {};
        }
        case 8: {
            // Each member is read into a temporary at depth + 1 and then moved in.
            // insert_or_assign means a name seen twice keeps its last value.
            if (!content->is_object()) return r.invalid_type(*content, "a map");
            auto& fields = out.value.emplace<Value::Record>().fields;
            for (const auto& [name, member] : content->get_ref<const Json::object_t&>()) {
                Value field;
                if (Status s = read_value_at(r, member, held_back, depth + 1, field); !s.ok()) return s;
                fields.insert_or_assign(name, std::move(field));
            }
            return {};
        }
        case 9:
            return jr::read_string(r, *content, out.value.emplace<Value::EnumVariant>().name);
        // Covers the last kind, index 10, "variant", because the kinds table has 11 entries and 0
        // to 9 are handled above.
        default:
            return read_variant_content(r, *content, held_back, depth, out.value.emplace<Value::Variant>());
    }
}

Status read_value_at(Reader& r, const Json& value, bool held_back, std::size_t depth, Value& out) {
    // The top value starts at depth 0 from read_typed_value, and each sequence item, record field
    // or variant payload adds 1. A value 256 levels below the top is still read; one level deeper
    // fails before any tag is examined.
    if (depth > kMaxValueDepth) return r.fail(value, "recursion limit exceeded");
    // The callback receives the decoded kind, the content pointer and a flag it passes on as
    // held_back. It forwards the current depth unchanged, because the depth grows only when nested
    // content is read.
    return jr::read_adjacently_tagged(r, value, kValue, held_back,
                                      [&](std::size_t kind, const Json* content, bool inner) -> Status {
                                          return read_value_content(r, kind, content, inner, depth, out);
                                      });
}

constexpr std::array kConstantFields{
    jr::required<&CanonicalConstant::element, read_element_ref>("element"),
    jr::required<&CanonicalConstant::constant_id, jr::read_string>("constant_id"),
    jr::required<&CanonicalConstant::type_reference, read_type_reference_index>("type_reference"),
    jr::required<&CanonicalConstant::value, read_typed_value>("value"),
};
// The value is read by read_typed_value, so a constant's value starts a fresh depth count at 0.
constexpr jr::RecordSpec<CanonicalConstant> kConstant{"struct CanonicalConstant", kConstantFields};

// --- Contracts, interfaces and configurations ------------------------------------

constexpr std::array kFunctionErrorFields{
    jr::required<&FunctionErrorReference::textual, jr::read_string>("textual"),
    jr::required<&FunctionErrorReference::element, read_element_ref>("element"),
};
// Both members are required, which matches write_json for FunctionErrorReference writing both
// every time.
constexpr jr::RecordSpec<FunctionErrorReference> kFunctionError{"struct FunctionErrorReference", kFunctionErrorFields};

using Contract = model::CanonicalFunctionContract;
// "parameters" must be present even when empty, which matches the writer that always emits it.
// "errors" defaults to empty, matching the writer that omits an empty list. "return_type" is an
// optional index.
constexpr std::array kContractFields{
    jr::required<&Contract::function, read_element_ref>("function"),
    jr::required<&Contract::function_id, jr::read_string>("function_id"),
    jr::required<&Contract::owner, read_element_ref>("owner"),
    jr::optional<&Contract::owner_interface, read_element_ref>("owner_interface"),
    jr::required<&Contract::parameters, jr::read_list<read_parameter>>("parameters"),
    jr::optional<&Contract::return_type, read_type_reference_index>("return_type"),
    jr::defaults_empty<&Contract::errors, jr::read_list<read_function_error>>("errors"),
    jr::required<&Contract::invocation, read_invocation_mode>("invocation"),
    jr::required<&Contract::receiver, read_receiver_mode>("receiver"),
};
constexpr jr::RecordSpec<Contract> kContract{"struct CanonicalFunctionContract", kContractFields};

constexpr std::array kInterfaceFields{
    jr::required<&CanonicalInterface::element, read_element_ref>("element"),
    jr::required<&CanonicalInterface::interface_id, jr::read_string>("interface_id"),
    jr::defaults_empty<&CanonicalInterface::providers, jr::read_list<read_element_ref>>("providers"),
    jr::defaults_empty<&CanonicalInterface::exposed_functions, jr::read_list<read_element_ref>>("exposed_functions"),
    jr::defaults_empty<&CanonicalInterface::implementations, jr::read_list<read_element_ref>>("implementations"),
};
// All three element lists default to empty, matching write_json for CanonicalInterface, which
// omits each one when empty.
constexpr jr::RecordSpec<CanonicalInterface> kInterface{"struct CanonicalInterface", kInterfaceFields};

constexpr std::array kConfigurationPropertyFields{
    jr::required<&CanonicalConfigurationProperty::name, jr::read_string>("name"),
    jr::required<&CanonicalConfigurationProperty::type_reference, read_type_reference_index>("type_reference"),
    jr::optional<&CanonicalConfigurationProperty::default_, read_typed_value>("default"),
};
// "default" is a typed value read from depth 0. When the member is missing, the optional stays
// unset.
constexpr jr::RecordSpec<CanonicalConfigurationProperty> kConfigurationProperty{"struct CanonicalConfigurationProperty",
                                                                                kConfigurationPropertyFields};

using Configuration = model::CanonicalConfiguration;
// Both property lists are required even when empty, because write_json for CanonicalConfiguration
// always writes them. "base" is optional.
constexpr std::array kConfigurationFields{
    jr::required<&Configuration::element, read_element_ref>("element"),
    jr::required<&Configuration::configuration_id, jr::read_string>("configuration_id"),
    jr::optional<&Configuration::base, read_element_ref>("base"),
    jr::required<&Configuration::properties, jr::read_list<read_configuration_property>>("properties"),
    jr::required<&Configuration::effective_properties, jr::read_list<read_configuration_property>>(
        "effective_properties"),
};
constexpr jr::RecordSpec<Configuration> kConfiguration{"struct CanonicalConfiguration", kConfigurationFields};

// --- Packages, deployments, requirements, constraints and tests --------------------

constexpr std::array kPackageFields{
    jr::required<&CanonicalPackage::element, read_element_ref>("element"),
    jr::required<&CanonicalPackage::package_id, jr::read_string>("package_id"),
    jr::optional<&CanonicalPackage::version, read_version>("version"),
    jr::defaults_empty<&CanonicalPackage::members, jr::read_list<read_element_ref>>("members"),
};
// "version" is optional and read as a nested CanonicalVersion. "members" defaults to empty.
constexpr jr::RecordSpec<CanonicalPackage> kPackage{"struct CanonicalPackage", kPackageFields};

constexpr std::array kDeploymentFields{
    jr::required<&CanonicalDeployment::element, read_element_ref>("element"),
    jr::required<&CanonicalDeployment::deployment_id, jr::read_string>("deployment_id"),
    jr::optional<&CanonicalDeployment::environment, jr::read_string>("environment"),
    jr::optional<&CanonicalDeployment::target, jr::read_string>("target"),
    jr::required<&CanonicalDeployment::packages, jr::read_list<read_element_ref>>("packages"),
};
// Environment and target are optional strings. "packages" is required even when empty.
constexpr jr::RecordSpec<CanonicalDeployment> kDeployment{"struct CanonicalDeployment", kDeploymentFields};

using Requirement = model::CanonicalRequirement;
constexpr std::array kRequirementFields{
    jr::required<&Requirement::element, read_element_ref>("element"),
    jr::required<&Requirement::requirement_id, jr::read_string>("requirement_id"),
    jr::optional<&Requirement::statement, jr::read_string>("statement"),
    jr::optional<&Requirement::priority, jr::read_string>("priority"),
    jr::optional<&Requirement::category, jr::read_string>("category"),
    jr::optional<&Requirement::rationale, jr::read_string>("rationale"),
    jr::defaults_empty<&Requirement::verification, jr::read_list<jr::read_string>>("verification"),
    jr::defaults_empty<&Requirement::satisfied_by, jr::read_list<read_element_ref>>("satisfied_by"),
    jr::defaults_empty<&Requirement::verified_by, jr::read_list<read_element_ref>>("verified_by"),
};
// The four descriptive strings are optional. The three lists default to empty, with "verification"
// holding plain strings rather than element indices.
constexpr jr::RecordSpec<Requirement> kRequirement{"struct CanonicalRequirement", kRequirementFields};

constexpr std::array kConstraintFields{
    jr::required<&CanonicalConstraint::element, read_element_ref>("element"),
    jr::required<&CanonicalConstraint::constraint_id, jr::read_string>("constraint_id"),
    jr::optional<&CanonicalConstraint::expression, jr::read_string>("expression"),
    jr::optional<&CanonicalConstraint::severity, read_present<model::ConstraintSeverity, read_constraint_severity>>(
        "severity"),
    jr::defaults_empty<&CanonicalConstraint::targets, jr::read_list<read_element_ref>>("targets"),
};
// "severity" goes through read_present because ConstraintSeverity has no default value. "targets"
// defaults to empty.
constexpr jr::RecordSpec<CanonicalConstraint> kConstraint{"struct CanonicalConstraint", kConstraintFields};

constexpr std::array kTestFields{
    jr::required<&CanonicalTest::element, read_element_ref>("element"),
    jr::required<&CanonicalTest::test_id, jr::read_string>("test_id"),
    jr::optional<&CanonicalTest::level, read_present<model::TestLevel, read_test_level>>("level"),
    jr::defaults_empty<&CanonicalTest::targets, jr::read_list<read_element_ref>>("targets"),
    jr::defaults_empty<&CanonicalTest::verifies, jr::read_list<read_element_ref>>("verifies"),
};
// "level" goes through read_present because TestLevel has no default value. Both element lists
// default to empty.
constexpr jr::RecordSpec<CanonicalTest> kTest{"struct CanonicalTest", kTestFields};

// --- The documents ----------------------------------------------------------------

constexpr std::array kCompilationFields{
    jr::optional<&CompilationMetadata::language, jr::read_string>("language"),
    jr::optional<&CompilationMetadata::version, jr::read_string>("version"),
    jr::optional<&CompilationMetadata::namespace_, jr::read_string>("namespace"),
    jr::optional<&CompilationMetadata::declared_root, jr::read_string>("declared_root"),
};
// Every member is optional, so "{}" reads as metadata with nothing set.
constexpr jr::RecordSpec<CompilationMetadata> kCompilation{"struct CompilationMetadata", kCompilationFields};

using M = CanonicalSystemModel;
// The lists use jr::list with an explicit rule. Only "elements" is required among them, and the
// rest default to empty. "type", "elements_by_id" and "dependency_graph" must also be present.
constexpr std::array kModelFields{
    jr::required<&M::type, jr::read_string>("type"),
    jr::list<&M::elements, read_element>("elements", jr::FieldRule::required),
    jr::required<&M::elements_by_id, read_element_id_index>("elements_by_id"),
    jr::list<&M::versions, read_element_version>("versions", jr::FieldRule::defaults_empty),
    jr::list<&M::relationships, read_relationship>("relationships", jr::FieldRule::defaults_empty),
    jr::list<&M::type_references, read_type_reference>("type_references", jr::FieldRule::defaults_empty),
    jr::list<&M::function_contracts, read_function_contract>("function_contracts", jr::FieldRule::defaults_empty),
    jr::list<&M::interfaces, read_interface>("interfaces", jr::FieldRule::defaults_empty),
    jr::list<&M::packages, read_package>("packages", jr::FieldRule::defaults_empty),
    jr::list<&M::deployments, read_deployment>("deployments", jr::FieldRule::defaults_empty),
    jr::list<&M::type_definitions, read_type_definition>("type_definitions", jr::FieldRule::defaults_empty),
    jr::list<&M::constants, read_constant>("constants", jr::FieldRule::defaults_empty),
    jr::list<&M::configurations, read_configuration>("configurations", jr::FieldRule::defaults_empty),
    jr::list<&M::requirements, read_requirement>("requirements", jr::FieldRule::defaults_empty),
    jr::list<&M::requirement_coverage, read_requirement_coverage>("requirement_coverage",
                                                                  jr::FieldRule::defaults_empty),
    jr::required<&M::dependency_graph, read_dependency_graph>("dependency_graph"),
    jr::list<&M::constraints, read_constraint>("constraints", jr::FieldRule::defaults_empty),
    jr::list<&M::tests, read_test>("tests", jr::FieldRule::defaults_empty),
};
constexpr jr::RecordSpec<CanonicalSystemModel> kModel{"struct CanonicalSystemModel", kModelFields};

constexpr std::array kBuildFields{
    jr::required<&CanonicalBuild::model, read_model_document>("model"),
    jr::required<&CanonicalBuild::root_id, jr::read_string>("root_id"),
    jr::required<&CanonicalBuild::compilation, read_compilation_metadata>("compilation"),
};
// The model, the root id and the compilation metadata are all required.
constexpr jr::RecordSpec<CanonicalBuild> kBuild{"struct CanonicalBuild", kBuildFields};

}  // namespace

// Only a matching string is accepted here; an empty object is not taken as the unit form.
Status read_element_kind(Reader& r, const Json& value, model::ElementKind& out) {
    return read_vocabulary(r, value, out, false);
}

Status read_relationship_predicate(Reader& r, const Json& value, model::RelationshipPredicate& out) {
    return read_vocabulary(r, value, out, false);
}

// This is the only vocabulary reader that passes true for empty_object_is_unit.
Status read_primitive_type(Reader& r, const Json& value, model::PrimitiveType& out) {
    return read_vocabulary(r, value, out, true);
}

Status read_invocation_mode(Reader& r, const Json& value, model::InvocationMode& out) {
    return read_vocabulary(r, value, out, false);
}

Status read_receiver_mode(Reader& r, const Json& value, model::ReceiverMode& out) {
    return read_vocabulary(r, value, out, false);
}

Status read_constraint_severity(Reader& r, const Json& value, model::ConstraintSeverity& out) {
    return read_vocabulary(r, value, out, false);
}

Status read_test_level(Reader& r, const Json& value, model::TestLevel& out) {
    return read_vocabulary(r, value, out, false);
}

// The number goes through read_usize into a 64-bit value and is then narrowed to std::size_t for
// the element index.
Status read_element_ref(Reader& r, const Json& value, model::ElementRef& out) {
    std::uint64_t index = 0;
    if (Status s = jr::read_usize(r, value, index); !s.ok()) return s;
    out.index = static_cast<std::size_t>(index);
    return {};
}

Status read_model_property(Reader& r, const Json& value, ModelProperty& out) {
    return jr::read_record(r, value, kProperty, out);
}

Status read_traceability(Reader& r, const Json& value, Traceability& out) {
    return jr::read_record(r, value, kTraceability, out);
}

Status read_element(Reader& r, const Json& value, CanonicalElement& out) {
    return jr::read_record(r, value, kElement, out);
}

Status read_relationship(Reader& r, const Json& value, CanonicalRelationship& out) {
    return jr::read_record(r, value, kRelationship, out);
}

Status read_version(Reader& r, const Json& value, CanonicalVersion& out) {
    return jr::read_record(r, value, kVersion, out);
}

Status read_element_version(Reader& r, const Json& value, CanonicalElementVersion& out) {
    return jr::read_record(r, value, kElementVersion, out);
}

// `out` is reset first, so entries from an earlier read never survive. A failing member returns at
// once, leaving the ids read before it in the index.
Status read_element_id_index(Reader& r, const Json& value, model::ElementIdIndex& out) {
    if (!value.is_object()) return r.invalid_type(value, "a map");
    out = model::ElementIdIndex();
    // A parsed object holds each key once, so every insertion is new.
    for (const auto& [id, member] : value.get_ref<const Json::object_t&>()) {
        model::ElementRef ref;
        if (Status s = read_element_ref(r, member, ref); !s.ok()) return s;
        out.insert(id, ref);
    }
    return {};
}

// The number is read like an element index and then cast to the model's TypeReferenceIndex type.
Status read_type_reference_index(Reader& r, const Json& value, model::TypeReferenceIndex& out) {
    std::uint64_t index = 0;
    if (Status s = jr::read_usize(r, value, index); !s.ok()) return s;
    out = static_cast<model::TypeReferenceIndex>(index);
    return {};
}

// Any kind other than 0 is read as the Named alternative, since the target table has only two
// kinds.
Status read_type_target(Reader& r, const Json& value, ResolvedTypeTarget& out) {
    std::size_t kind = 0;
    jr::VariantContent content;
    if (Status s = jr::read_internally_tagged(r, value, kTarget, kind, content); !s.ok()) return s;
    if (kind == 0) return jr::read_variant_alternative<0>(r, content, kPrimitiveTarget, out.value);
    return jr::read_variant_alternative<1>(r, content, kNamedTarget, out.value);
}

Status read_type_reference(Reader& r, const Json& value, ResolvedTypeReference& out) {
    return jr::read_record(r, value, kTypeReference, out);
}

Status read_record_field(Reader& r, const Json& value, CanonicalRecordField& out) {
    return jr::read_record(r, value, kRecordField, out);
}

Status read_enum_variant(Reader& r, const Json& value, CanonicalEnumVariant& out) {
    return jr::read_record(r, value, kEnumVariant, out);
}

Status read_type_alternative(Reader& r, const Json& value, CanonicalTypeAlternative& out) {
    return jr::read_record(r, value, kTypeAlternative, out);
}

// The cases 0 to 6 follow kTypeDefinitionBodyKinds order.
Status read_type_definition_body(Reader& r, const Json& value, CanonicalTypeDefinitionBody& out) {
    std::size_t kind = 0;
    jr::VariantContent content;
    if (Status s = jr::read_internally_tagged(r, value, kBody, kind, content); !s.ok()) return s;
    switch (kind) {
        case 0:
            return jr::read_variant_alternative<0>(r, content, kRecordBody, out.value);
        case 1:
            return jr::read_variant_alternative<1>(r, content, kEnumBody, out.value);
        case 2:
            return jr::read_variant_alternative<2>(r, content, kSequenceBody, out.value);
        case 3:
            return jr::read_variant_alternative<3>(r, content, kArrayBody, out.value);
        case 4:
            return jr::read_variant_alternative<4>(r, content, kOptionBody, out.value);
        case 5:
            return jr::read_variant_alternative<5>(r, content, kVariantBody, out.value);
        case 6:
            return jr::read_variant_alternative<6>(r, content, kAliasBody, out.value);
        default:
            // Opaque is set before its content is checked, so `out` already holds Opaque when
            // read_unit_variant_content fails.
            out.value.emplace<Body::Opaque>();
            return jr::read_unit_variant_content(r, content);
    }
}

Status read_type_definition(Reader& r, const Json& value, CanonicalTypeDefinition& out) {
    return jr::read_record(r, value, kTypeDefinition, out);
}

// The entry point for typed values starts at depth 0 with held_back false.
Status read_typed_value(Reader& r, const Json& value, CanonicalValue& out) {
    return read_value_at(r, value, false, 0, out);
}

Status read_constant(Reader& r, const Json& value, CanonicalConstant& out) {
    return jr::read_record(r, value, kConstant, out);
}

// This uses kParameter, the spec that shares the record-field member list.
Status read_parameter(Reader& r, const Json& value, model::CanonicalParameter& out) {
    return jr::read_record(r, value, kParameter, out);
}

Status read_function_error(Reader& r, const Json& value, FunctionErrorReference& out) {
    return jr::read_record(r, value, kFunctionError, out);
}

Status read_configuration_property(Reader& r, const Json& value, CanonicalConfigurationProperty& out) {
    return jr::read_record(r, value, kConfigurationProperty, out);
}

Status read_function_contract(Reader& r, const Json& value, model::CanonicalFunctionContract& out) {
    return jr::read_record(r, value, kContract, out);
}

Status read_interface(Reader& r, const Json& value, CanonicalInterface& out) {
    return jr::read_record(r, value, kInterface, out);
}

Status read_package(Reader& r, const Json& value, CanonicalPackage& out) {
    return jr::read_record(r, value, kPackage, out);
}

Status read_deployment(Reader& r, const Json& value, CanonicalDeployment& out) {
    return jr::read_record(r, value, kDeployment, out);
}

Status read_configuration(Reader& r, const Json& value, model::CanonicalConfiguration& out) {
    return jr::read_record(r, value, kConfiguration, out);
}

Status read_requirement(Reader& r, const Json& value, model::CanonicalRequirement& out) {
    return jr::read_record(r, value, kRequirement, out);
}

Status read_constraint(Reader& r, const Json& value, CanonicalConstraint& out) {
    return jr::read_record(r, value, kConstraint, out);
}

Status read_test(Reader& r, const Json& value, CanonicalTest& out) { return jr::read_record(r, value, kTest, out); }

Status read_requirement_coverage(Reader& r, const Json& value, CanonicalRequirementCoverage& out) {
    return jr::read_record(r, value, kCoverage, out);
}

Status read_dependency(Reader& r, const Json& value, CanonicalDependency& out) {
    return jr::read_record(r, value, kDependency, out);
}

Status read_dependency_node(Reader& r, const Json& value, CanonicalDependencyNode& out) {
    return jr::read_record(r, value, kDependencyNode, out);
}

Status read_dependency_graph(Reader& r, const Json& value, CanonicalDependencyGraph& out) {
    return jr::read_record(r, value, kDependencyGraph, out);
}

Status read_compilation_metadata(Reader& r, const Json& value, CompilationMetadata& out) {
    return jr::read_record(r, value, kCompilation, out);
}

Status read_model_document(Reader& r, const Json& value, CanonicalSystemModel& out) {
    return jr::read_record(r, value, kModel, out);
}

Status read_build(Reader& r, const Json& value, CanonicalBuild& out) { return jr::read_record(r, value, kBuild, out); }

namespace detail {
// These hand out the two top-level specs, which are otherwise local to the unnamed namespace here.
const jr::RecordSpec<CanonicalSystemModel>& model_document_spec() { return kModel; }
const jr::RecordSpec<CanonicalBuild>& build_spec() { return kBuild; }
}  // namespace detail

// read_value runs read_model_document on the value and wraps the outcome in a Result.
Result<CanonicalSystemModel> model_document_from_json(const Json& value) {
    return jr::read_value<read_model_document>(value);
}

// This is the same as model_document_from_json, but for the build envelope with its "model",
// "root_id" and "compilation" members.
Result<CanonicalBuild> build_from_json(const Json& value) { return jr::read_value<read_build>(value); }

}  // namespace vf::model_json
