/*
 * Defines the model builder's coded diagnostics from one list, in which every message name and
 * template sits under the code it is reported under. ModelDiagnosticCode wraps the code
 * enumeration made from that list, converts to and from it implicitly, and turns it into its
 * "VFG-Mnnn" text through a table built in diagnostic.cpp. ModelDiagnostic pairs such a code with
 * a message text, the element concerned and an optional source span, and compares member by
 * member.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "support/diagnostics.hpp"
#include "support/source_span.hpp"

namespace vf::model {

// Every message of the model builder, grouped under the code it is reported
// under: its name and its template, one "{}" per value. VFG-M046 and VFG-M059
// have no message because nothing reports them.
// clang-format off
#define VF_MODEL_MESSAGES(CODE, X) \
    CODE(M001) \
    X(M001_DeclarationId, "'{}' declaration shall define exactly one non-empty string 'id'") \
    X(M001_RelationshipId, "'relationship.id', when defined, shall be a non-empty string") \
    CODE(M002) \
    X(M002_DeclarationNotMapping, "'{}' declaration shall be a mapping") \
    CODE(M003) \
    X(M003_DuplicateElementId, "duplicate element id '{}'; first declared at lines {}-{}") \
    CODE(M004) \
    X(M004_DuplicateMetadata, "a compilation unit shall not declare more than one 'vfg' metadata block") \
    CODE(M005) \
    X(M005_NoElement, "the compilation unit contains no canonical semantic element") \
    X(M005_RootRequired, "a compilation unit with multiple elements shall explicitly declare 'vfg.root'") \
    CODE(M006) \
    X(M006_RootUnresolved, "declared root '{}' does not resolve to an element") \
    CODE(M007) \
    X(M007_MetadataNotMapping, "'vfg' compilation metadata shall be a mapping") \
    X(M007_MetadataPropertyNotString, "compilation metadata property '{}' shall be a string") \
    X(M007_MetadataVersion, "compilation metadata property 'version' shall be a string or number") \
    CODE(M008) \
    X(M008_RelationshipNotMapping, "'relationship' declaration shall be a mapping") \
    X(M008_RelationshipId, "'relationship.id', when defined, shall be a non-empty string") \
    X(M008_RelationshipMember, "relationship '{}' shall define a non-empty string '{}'") \
    CODE(M009) \
    X(M009_UnknownPredicate, "relationship '{}' uses unknown predicate '{}'") \
    CODE(M010) \
    X(M010_SubjectUnresolved, "relationship '{}' subject '{}' does not resolve to an element") \
    CODE(M011) \
    X(M011_ObjectUnresolved, "relationship '{}' object '{}' does not resolve to an element") \
    CODE(M012) \
    X(M012_ContainsItself, "relationship '{}' cannot contain the same element '{}'") \
    CODE(M013) \
    X(M013_IllegalPredicate, "relationship '{}' predicate '{}' is not legal from '{}' to '{}'") \
    CODE(M014) \
    X(M014_ContainmentCycle, "containment cycle detected through relationship '{}' from '{}' to '{}'") \
    CODE(M015) \
    X(M015_MultipleContainers, "element '{}' has multiple containers through relationships: {}") \
    CODE(M016) \
    X(M016_RootContained, "root element '{}' is contained by '{}' through relationship '{}'") \
    CODE(M017) \
    X(M017_NoContainer, "element '{}' is not the root and has no incoming 'contains' relationship") \
    CODE(M018) \
    X(M018_NotReachable, "element '{}' is not reachable from root '{}' through 'contains' relationships") \
    CODE(M019) \
    X(M019_TypeReferenceNotString, "type reference '{}.{}' shall be a non-empty string") \
    X(M019_InvalidTypeShape, "type-bearing property '{}.{}' has an invalid shape") \
    CODE(M020) \
    X(M020_TypeUnresolved, "type reference '{}.{}' does not resolve: '{}'") \
    CODE(M021) \
    X(M021_TypeNotAType, "type reference '{}.{}' resolves to '{}' of kind '{}', not to a type") \
    CODE(M022) \
    X(M022_PrimitiveNotCanonical, "primitive type reference '{}.{}' is not canonical: '{}'") \
    CODE(M023) \
    X(M023_AliasCycle, "direct alias type cycle detected at '{}'") \
    CODE(M024) \
    X(M024_ParametersShape, "function parameters shall be a mapping or sequence") \
    X(M024_ParameterNotMapping, "function parameter at index {} shall be a mapping") \
    X(M024_ParameterName, "function parameter at index {} shall define a non-empty name") \
    X(M024_InterfaceFunctionNotExposed, "interface-owned function '{}' shall be exposed by the same interface") \
    X(M024_FreeFunctionExposed, "free function '{}' owned by a system or module shall not be exposed by an interface") \
    CODE(M025) \
    X(M025_DuplicateParameter, "function '{}' declares duplicate parameter name '{}'") \
    CODE(M026) \
    X(M026_ReturnBoth, "function '{}' shall declare either 'return_type' or 'returns', not both") \
    X(M026_ReturnCount, "function '{}' shall declare zero or one return value, found {}") \
    CODE(M027) \
    X(M027_InvocationNotString, "function '{}' invocation shall be a string") \
    X(M027_InvocationMode, "function '{}' uses invalid invocation mode '{}'") \
    CODE(M028) \
    X(M028_ReceiverNotString, "function '{}' receiver shall be a string") \
    X(M028_ReceiverMode, "function '{}' uses invalid receiver mode '{}'") \
    CODE(M029) \
    X(M029_ErrorsShape, "function '{}' errors shall be a string or sequence of strings") \
    X(M029_ErrorReferenceEmpty, "function '{}' error references shall be non-empty strings") \
    X(M029_ErrorTypeUnresolved, "function '{}' error type does not resolve: '{}'") \
    CODE(M030) \
    X(M030_ErrorNotAType, "function '{}' error reference '{}' targets kind '{}', not a type") \
    CODE(M031) \
    X(M031_FunctionNoOwner, "function '{}' shall be contained by exactly one system, module, or interface") \
    CODE(M032) \
    X(M032_FunctionOwners, "function '{}' has multiple containment owners: {}") \
    CODE(M033) \
    X(M033_TypeKind, "type '{}' shall declare a non-empty 'kind'") \
    X(M033_RecordFields, "record type '{}' shall declare 'fields'") \
    X(M033_RecordFieldsNotSequence, "record type '{}.fields' shall be a sequence") \
    X(M033_RecordFieldNotMapping, "record field '{}.fields[{}]' shall be a mapping") \
    X(M033_RecordFieldName, "record field '{}.fields[{}]' shall declare a name") \
    X(M033_EnumVariants, "enum type '{}' shall declare variants") \
    X(M033_EnumVariantsNotSequence, "enum type '{}.variants' shall be a sequence") \
    X(M033_EnumVariantShape, "enum variant '{}.variants[{}]' has an invalid shape") \
    X(M033_EnumVariantName, "enum variant '{}.variants[{}]' shall declare a name") \
    X(M033_VariantAlternatives, "variant type '{}' shall declare alternatives") \
    X(M033_VariantAlternativesNotSequence, "variant type '{}.alternatives' shall be a sequence") \
    X(M033_VariantAlternativeNotMapping, "variant alternative '{}.alternatives[{}]' shall be a mapping") \
    X(M033_VariantAlternativeName, "variant alternative '{}.alternatives[{}]' shall declare a name") \
    CODE(M034) \
    X(M034_UnknownTypeKind, "type '{}' declares unknown kind '{}'") \
    CODE(M035) \
    X(M035_DuplicateField, "record type '{}' declares duplicate field '{}'") \
    X(M035_DuplicateVariant, "enum type '{}' declares duplicate variant '{}'") \
    X(M035_DuplicateAlternative, "variant type '{}' declares duplicate alternative '{}'") \
    CODE(M036) \
    X(M036_NoTypeReference, "type definition '{}.{}' has no resolved type reference") \
    CODE(M037) \
    X(M037_EnumUnderlying, "enum type '{}' underlying type shall be u8, u16, u32, or u64") \
    CODE(M038) \
    X(M038_EnumValueNotInteger, "enum variant '{}.variants[{}].value' shall be an integer") \
    X(M038_EnumValueWithoutUnderlying, "enum type '{}' requires an underlying integer type for explicit values") \
    CODE(M039) \
    X(M039_ArrayLength, "array type '{}.length' shall be a positive integer") \
    CODE(M040) \
    X(M040_ConstantType, "constant '{}' shall declare exactly one type") \
    CODE(M041) \
    X(M041_ConstantValue, "constant '{}' shall define exactly one value") \
    CODE(M042) \
    X(M042_ConstantIncompatible, "constant '{}' value is incompatible with its declared type") \
    CODE(M043) \
    X(M043_ConfigurationProperties, "configuration '{}' shall declare properties") \
    X(M043_ConfigurationPropertiesNotMapping, "configuration '{}.properties' shall be a mapping") \
    X(M043_ConfigurationPropertyNotMapping, "configuration property '{}.properties.{}' shall be a mapping") \
    X(M043_ConfigurationPropertyType, "configuration property '{}.properties.{}' shall declare a type") \
    CODE(M044) \
    X(M044_DuplicateConfigurationProperty, "configuration '{}' declares duplicate property '{}'") \
    CODE(M045) \
    X(M045_DefaultIncompatible, "configuration property '{}.properties.{}.default' is incompatible with its declared type") \
    CODE(M046) \
    CODE(M047) \
    X(M047_NonEmptyString, "'{}.{}' shall be a non-empty string") \
    X(M047_StringOrSequence, "'{}.{}' shall be a string or sequence of strings") \
    X(M047_EntriesNonEmpty, "'{}.{}' entries shall be non-empty strings") \
    CODE(M048) \
    X(M048_NonEmptyString, "'{}.{}' shall be a non-empty string") \
    X(M048_TargetsShape, "'{}.{}' shall be a string or sequence of element IDs") \
    CODE(M049) \
    X(M049_ConstraintSeverity, "constraint '{}' severity shall be one of info, warning, or error") \
    CODE(M050) \
    X(M050_TestTargetsShape, "'{}.{}' shall be a string or sequence of element IDs") \
    CODE(M051) \
    X(M051_TestLevel, "test '{}' level shall be one of unit, integration, system, or acceptance") \
    CODE(M052) \
    X(M052_UnknownTarget, "'{}.{}' references unknown element '{}'") \
    CODE(M053) \
    X(M053_RelationshipTarget, "'{}.{}' shall not target relationship element '{}'") \
    CODE(M054) \
    X(M054_TestVerificationWithoutVerifier, "requirement '{}' declares test verification but has no incoming verifies relationship") \
    CODE(M055) \
    X(M055_DuplicateValue, "'{}.{}' contains duplicate value '{}'") \
    X(M055_DuplicateElement, "'{}.{}' contains duplicate element '{}'") \
    CODE(M056) \
    X(M056_DuplicateExposes, "interface '{}' exposes function '{}' more than once") \
    CODE(M057) \
    X(M057_DuplicateProvider, "interface '{}' declares provider '{}' more than once") \
    CODE(M058) \
    X(M058_DuplicateRealization, "interface '{}' is realized by implementation '{}' more than once") \
    CODE(M059) \
    CODE(M060) \
    X(M060_DuplicateInclude, "package '{}' includes element '{}' more than once") \
    CODE(M061) \
    X(M061_DeploymentString, "'{}.{}' shall be a non-empty string") \
    CODE(M062) \
    X(M062_DeploymentWithoutPackage, "deployment '{}' shall deploy at least one package") \
    CODE(M063) \
    X(M063_DuplicateDeploys, "deployment '{}' deploys package '{}' more than once") \
    CODE(M064) \
    X(M064_BaseNotConfiguration, "configuration '{}' extends non-configuration element '{}'") \
    CODE(M065) \
    X(M065_MultipleBases, "configuration '{}' declares more than one base configuration") \
    CODE(M066) \
    X(M066_InheritanceCycle, "configuration inheritance cycle contains '{}'") \
    CODE(M067) \
    X(M067_InheritedPropertyRetyped, "configuration '{}' changes inherited property '{}' type") \
    CODE(M068) \
    X(M068_VersionShape, "element '{}' version shall be a non-empty semantic version string or number") \
    X(M068_VersionInvalid, "element '{}' has invalid semantic version '{}'") \
    CODE(M069) \
    X(M069_RequirementUnsatisfied, "requirement '{}' has no incoming satisfies relationship") \
    CODE(M070) \
    X(M070_IrrelevantTest, "test '{}' verifies requirement '{}' but targets none of its satisfying elements") \
    CODE(M071) \
    X(M071_RequirementNotCovered, "requirement '{}' is not fully covered by a relevant test") \
    CODE(M072) \
    X(M072_SelfDependency, "element '{}' shall not depend on itself") \
    CODE(M073) \
    X(M073_DuplicateDependency, "dependency '{} -> {}' is declared more than once") \
    CODE(M074) \
    X(M074_DependencyCycle, "dependency cycle detected: {}") \
    CODE(M075) \
    X(M075_Layer, "element '{}' layer shall be a non-negative integer") \
    CODE(M076) \
    X(M076_LayerViolation, "element '{}' at layer {} shall not depend on '{}' at higher layer {}")
// clang-format on

// The code of a model diagnostic: "VFG-M001" to "VFG-M076" in this order.
class ModelDiagnosticCode {
public:
    // The enumerators and kCount both come from expanding the same list, so they stay in step.
    // as_str indexes a table of kCount texts with the enumerator value and prints that value plus
    // one, so the values must run from 0 without gaps: a CODE entry inserted before the end
    // renumbers the text of every later code. M046 and M059 keep their CODE entries, so the codes
    // after them keep their numbers. The uint8_t base allows at most 256 codes.
    enum Value : std::uint8_t VF_MESSAGE_CODES(VF_MODEL_MESSAGES);
    // Expanding the list into an initializer_list of Value and taking its size counts the codes at
    // compile time; the text table in diagnostic.cpp is sized by this count, and its three-digit
    // numbers reach up to 999.
    static constexpr std::size_t kCount = std::initializer_list<Value> VF_MESSAGE_CODES(VF_MODEL_MESSAGES).size();

    // Not explicit, so an enumerator converts to a code wherever a code is expected, for example
    // when a ModelDiagnostic is brace-initialized.
    constexpr ModelDiagnosticCode(Value value) : value_(value) {}
    // Converting back to Value lets codes be compared with == and used in a switch, and lets
    // as_str use the value as a table index.
    constexpr operator Value() const { return value_; }

    // The eight-character code text, "VFG-M" and the 1-based position in three digits.
    std::string_view as_str() const;

private:
    // Set only through the constructor from a Value; every enumerator is below kCount, which keeps
    // the lookup in as_str in range.
    Value value_;
};

// A coded problem found while building the model. Every one is an error.
struct ModelDiagnostic {
    // Groups the problem; several messages share one code, such as M001's declaration id message
    // and its relationship id message.
    ModelDiagnosticCode code;
    // The text alone does not tell the code: M047, M048 and M061 share the template "'{}.{}' shall
    // be a non-empty string", and M001_RelationshipId and M008_RelationshipId read the same.
    std::string message;
    // The element (or relationship label) concerned; absent for problems of the
    // unit as a whole and of declarations without a usable id.
    std::optional<std::string> element_id;
    std::optional<SourceSpan> source;

    // Defaulted, so two diagnostics are equal only when code, message, element id and source all
    // match; the same message at another span, or with and without an element id, counts as
    // different.
    friend bool operator==(const ModelDiagnostic&, const ModelDiagnostic&) = default;
};

}  // namespace vf::model
