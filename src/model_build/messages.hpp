#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/diagnostic.hpp"
#include "support/diagnostics.hpp"

namespace vf::model_build {

// Every message of the model builder: its name, the code it is reported under
// and its template, one "{}" per value. Entries are grouped by code; VFG-M046
// and VFG-M059 have no message because nothing emits them.
// clang-format off
#define VF_MODEL_MESSAGES(X) \
    X(M001_DeclarationId, M001, "'{}' declaration shall define exactly one non-empty string 'id'") \
    X(M001_RelationshipId, M001, "'relationship.id', when defined, shall be a non-empty string") \
    X(M002_DeclarationNotMapping, M002, "'{}' declaration shall be a mapping") \
    X(M003_DuplicateElementId, M003, "duplicate element id '{}'; first declared at lines {}-{}") \
    X(M004_DuplicateMetadata, M004, "a compilation unit shall not declare more than one 'vfg' metadata block") \
    X(M005_NoElement, M005, "the compilation unit contains no canonical semantic element") \
    X(M005_RootRequired, M005, "a compilation unit with multiple elements shall explicitly declare 'vfg.root'") \
    X(M006_RootUnresolved, M006, "declared root '{}' does not resolve to an element") \
    X(M007_MetadataNotMapping, M007, "'vfg' compilation metadata shall be a mapping") \
    X(M007_MetadataPropertyNotString, M007, "compilation metadata property '{}' shall be a string") \
    X(M007_MetadataVersion, M007, "compilation metadata property 'version' shall be a string or number") \
    X(M008_RelationshipNotMapping, M008, "'relationship' declaration shall be a mapping") \
    X(M008_RelationshipId, M008, "'relationship.id', when defined, shall be a non-empty string") \
    X(M008_RelationshipMember, M008, "relationship '{}' shall define a non-empty string '{}'") \
    X(M009_UnknownPredicate, M009, "relationship '{}' uses unknown predicate '{}'") \
    X(M010_SubjectUnresolved, M010, "relationship '{}' subject '{}' does not resolve to an element") \
    X(M011_ObjectUnresolved, M011, "relationship '{}' object '{}' does not resolve to an element") \
    X(M012_ContainsItself, M012, "relationship '{}' cannot contain the same element '{}'") \
    X(M013_IllegalPredicate, M013, "relationship '{}' predicate '{}' is not legal from '{}' to '{}'") \
    X(M014_ContainmentCycle, M014, "containment cycle detected through relationship '{}' from '{}' to '{}'") \
    X(M015_MultipleContainers, M015, "element '{}' has multiple containers through relationships: {}") \
    X(M016_RootContained, M016, "root element '{}' is contained by '{}' through relationship '{}'") \
    X(M017_NoContainer, M017, "element '{}' is not the root and has no incoming 'contains' relationship") \
    X(M018_NotReachable, M018, "element '{}' is not reachable from root '{}' through 'contains' relationships") \
    X(M019_TypeReferenceNotString, M019, "type reference '{}.{}' shall be a non-empty string") \
    X(M019_InvalidTypeShape, M019, "type-bearing property '{}.{}' has an invalid shape") \
    X(M020_TypeUnresolved, M020, "type reference '{}.{}' does not resolve: '{}'") \
    X(M021_TypeNotAType, M021, "type reference '{}.{}' resolves to '{}' of kind '{}', not to a type") \
    X(M022_PrimitiveNotCanonical, M022, "primitive type reference '{}.{}' is not canonical: '{}'") \
    X(M023_AliasCycle, M023, "direct alias type cycle detected at '{}'") \
    X(M024_ParametersShape, M024, "function parameters shall be a mapping or sequence") \
    X(M024_ParameterNotMapping, M024, "function parameter at index {} shall be a mapping") \
    X(M024_ParameterName, M024, "function parameter at index {} shall define a non-empty name") \
    X(M024_InterfaceFunctionNotExposed, M024, "interface-owned function '{}' shall be exposed by the same interface") \
    X(M024_FreeFunctionExposed, M024, "free function '{}' owned by a system or module shall not be exposed by an interface") \
    X(M025_DuplicateParameter, M025, "function '{}' declares duplicate parameter name '{}'") \
    X(M026_ReturnBoth, M026, "function '{}' shall declare either 'return_type' or 'returns', not both") \
    X(M026_ReturnCount, M026, "function '{}' shall declare zero or one return value, found {}") \
    X(M027_InvocationNotString, M027, "function '{}' invocation shall be a string") \
    X(M027_InvocationMode, M027, "function '{}' uses invalid invocation mode '{}'") \
    X(M028_ReceiverNotString, M028, "function '{}' receiver shall be a string") \
    X(M028_ReceiverMode, M028, "function '{}' uses invalid receiver mode '{}'") \
    X(M029_ErrorsShape, M029, "function '{}' errors shall be a string or sequence of strings") \
    X(M029_ErrorReferenceEmpty, M029, "function '{}' error references shall be non-empty strings") \
    X(M029_ErrorTypeUnresolved, M029, "function '{}' error type does not resolve: '{}'") \
    X(M030_ErrorNotAType, M030, "function '{}' error reference '{}' targets kind '{}', not a type") \
    X(M031_FunctionNoOwner, M031, "function '{}' shall be contained by exactly one system, module, or interface") \
    X(M032_FunctionOwners, M032, "function '{}' has multiple containment owners: {}") \
    X(M033_TypeKind, M033, "type '{}' shall declare a non-empty 'kind'") \
    X(M033_RecordFields, M033, "record type '{}' shall declare 'fields'") \
    X(M033_RecordFieldsNotSequence, M033, "record type '{}.fields' shall be a sequence") \
    X(M033_RecordFieldNotMapping, M033, "record field '{}.fields[{}]' shall be a mapping") \
    X(M033_RecordFieldName, M033, "record field '{}.fields[{}]' shall declare a name") \
    X(M033_EnumVariants, M033, "enum type '{}' shall declare variants") \
    X(M033_EnumVariantsNotSequence, M033, "enum type '{}.variants' shall be a sequence") \
    X(M033_EnumVariantShape, M033, "enum variant '{}.variants[{}]' has an invalid shape") \
    X(M033_EnumVariantName, M033, "enum variant '{}.variants[{}]' shall declare a name") \
    X(M033_VariantAlternatives, M033, "variant type '{}' shall declare alternatives") \
    X(M033_VariantAlternativesNotSequence, M033, "variant type '{}.alternatives' shall be a sequence") \
    X(M033_VariantAlternativeNotMapping, M033, "variant alternative '{}.alternatives[{}]' shall be a mapping") \
    X(M033_VariantAlternativeName, M033, "variant alternative '{}.alternatives[{}]' shall declare a name") \
    X(M034_UnknownTypeKind, M034, "type '{}' declares unknown kind '{}'") \
    X(M035_DuplicateField, M035, "record type '{}' declares duplicate field '{}'") \
    X(M035_DuplicateVariant, M035, "enum type '{}' declares duplicate variant '{}'") \
    X(M035_DuplicateAlternative, M035, "variant type '{}' declares duplicate alternative '{}'") \
    X(M036_NoTypeReference, M036, "type definition '{}.{}' has no resolved type reference") \
    X(M037_EnumUnderlying, M037, "enum type '{}' underlying type shall be u8, u16, u32, or u64") \
    X(M038_EnumValueNotInteger, M038, "enum variant '{}.variants[{}].value' shall be an integer") \
    X(M038_EnumValueWithoutUnderlying, M038, "enum type '{}' requires an underlying integer type for explicit values") \
    X(M039_ArrayLength, M039, "array type '{}.length' shall be a positive integer") \
    X(M040_ConstantType, M040, "constant '{}' shall declare exactly one type") \
    X(M041_ConstantValue, M041, "constant '{}' shall define exactly one value") \
    X(M042_ConstantIncompatible, M042, "constant '{}' value is incompatible with its declared type") \
    X(M043_ConfigurationProperties, M043, "configuration '{}' shall declare properties") \
    X(M043_ConfigurationPropertiesNotMapping, M043, "configuration '{}.properties' shall be a mapping") \
    X(M043_ConfigurationPropertyNotMapping, M043, "configuration property '{}.properties.{}' shall be a mapping") \
    X(M043_ConfigurationPropertyType, M043, "configuration property '{}.properties.{}' shall declare a type") \
    X(M044_DuplicateConfigurationProperty, M044, "configuration '{}' declares duplicate property '{}'") \
    X(M045_DefaultIncompatible, M045, "configuration property '{}.properties.{}.default' is incompatible with its declared type") \
    X(M047_NonEmptyString, M047, "'{}.{}' shall be a non-empty string") \
    X(M047_StringOrSequence, M047, "'{}.{}' shall be a string or sequence of strings") \
    X(M047_EntriesNonEmpty, M047, "'{}.{}' entries shall be non-empty strings") \
    X(M048_NonEmptyString, M048, "'{}.{}' shall be a non-empty string") \
    X(M048_TargetsShape, M048, "'{}.{}' shall be a string or sequence of element IDs") \
    X(M049_ConstraintSeverity, M049, "constraint '{}' severity shall be one of info, warning, or error") \
    X(M050_TestTargetsShape, M050, "'{}.{}' shall be a string or sequence of element IDs") \
    X(M051_TestLevel, M051, "test '{}' level shall be one of unit, integration, system, or acceptance") \
    X(M052_UnknownTarget, M052, "'{}.{}' references unknown element '{}'") \
    X(M053_RelationshipTarget, M053, "'{}.{}' shall not target relationship element '{}'") \
    X(M054_TestVerificationWithoutVerifier, M054, "requirement '{}' declares test verification but has no incoming verifies relationship") \
    X(M055_DuplicateValue, M055, "'{}.{}' contains duplicate value '{}'") \
    X(M055_DuplicateElement, M055, "'{}.{}' contains duplicate element '{}'") \
    X(M056_DuplicateExposes, M056, "interface '{}' exposes function '{}' more than once") \
    X(M057_DuplicateProvider, M057, "interface '{}' declares provider '{}' more than once") \
    X(M058_DuplicateRealization, M058, "interface '{}' is realized by implementation '{}' more than once") \
    X(M060_DuplicateInclude, M060, "package '{}' includes element '{}' more than once") \
    X(M061_DeploymentString, M061, "'{}.{}' shall be a non-empty string") \
    X(M062_DeploymentWithoutPackage, M062, "deployment '{}' shall deploy at least one package") \
    X(M063_DuplicateDeploys, M063, "deployment '{}' deploys package '{}' more than once") \
    X(M064_BaseNotConfiguration, M064, "configuration '{}' extends non-configuration element '{}'") \
    X(M065_MultipleBases, M065, "configuration '{}' declares more than one base configuration") \
    X(M066_InheritanceCycle, M066, "configuration inheritance cycle contains '{}'") \
    X(M067_InheritedPropertyRetyped, M067, "configuration '{}' changes inherited property '{}' type") \
    X(M068_VersionShape, M068, "element '{}' version shall be a non-empty semantic version string or number") \
    X(M068_VersionInvalid, M068, "element '{}' has invalid semantic version '{}'") \
    X(M069_RequirementUnsatisfied, M069, "requirement '{}' has no incoming satisfies relationship") \
    X(M070_IrrelevantTest, M070, "test '{}' verifies requirement '{}' but targets none of its satisfying elements") \
    X(M071_RequirementNotCovered, M071, "requirement '{}' is not fully covered by a relevant test") \
    X(M072_SelfDependency, M072, "element '{}' shall not depend on itself") \
    X(M073_DuplicateDependency, M073, "dependency '{} -> {}' is declared more than once") \
    X(M074_DependencyCycle, M074, "dependency cycle detected: {}") \
    X(M075_Layer, M075, "element '{}' layer shall be a non-negative integer") \
    X(M076_LayerViolation, M076, "element '{}' at layer {} shall not depend on '{}' at higher layer {}")
// clang-format on

enum class ModelMessageId : std::uint16_t {
#define VF_MODEL_MESSAGE_ID(name, code, text) name,
    VF_MODEL_MESSAGES(VF_MODEL_MESSAGE_ID)
#undef VF_MODEL_MESSAGE_ID
};

template <std::size_t N>
using ModelMessageRef = MessageRef<ModelMessageId, N>;

// One constant per message, typed with its number of values:
// ModelMessage::M003_DuplicateElementId takes three.
struct ModelMessage {
#define VF_MODEL_MESSAGE_REF(name, code, text) \
    static constexpr ModelMessageRef<placeholder_count(text)> name{ModelMessageId::name};
    VF_MODEL_MESSAGES(VF_MODEL_MESSAGE_REF)
#undef VF_MODEL_MESSAGE_REF
};

// The code under which a message is reported.
model::ModelDiagnosticCode message_code(ModelMessageId message);

// The message's template with each "{}" replaced, in order, by the next value.
std::string format_message(ModelMessageId message, std::span<const std::string_view> values);

template <std::size_t N>
std::string format_message(ModelMessageRef<N> message, const MessageArgs<N>& values) {
    return format_message(message.id, values.values());
}

// Builds the diagnostic of `message` with its values filled in.
model::ModelDiagnostic make_diagnostic(ModelMessageId message, std::span<const std::string_view> values,
                                       std::optional<std::string> element_id, std::optional<SourceSpan> source);

template <std::size_t N>
model::ModelDiagnostic make_diagnostic(ModelMessageRef<N> message, const MessageArgs<N>& values,
                                       std::optional<std::string> element_id, std::optional<SourceSpan> source) {
    return make_diagnostic(message.id, values.values(), std::move(element_id), source);
}

// A failed build: every model diagnostic, in the order the steps appended them.
struct ModelBuildFailure {
    std::vector<model::ModelDiagnostic> diagnostics;

    // "Canonical System Model construction failed with {} diagnostic(s)".
    std::string display() const;
};

}  // namespace vf::model_build
