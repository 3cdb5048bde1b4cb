#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/diagnostic.hpp"

namespace vf::model {

// Every message of the model builder: each entry names its code and its
// template in the one table of messages.cpp. Entries are grouped by code;
// VFG-M046 and VFG-M059 have no message because nothing emits them.
enum class ModelMessage : std::uint16_t {
    M001_DeclarationId,
    M001_RelationshipId,
    M002_DeclarationNotMapping,
    M003_DuplicateElementId,
    M004_DuplicateMetadata,
    M005_NoElement,
    M005_RootRequired,
    M006_RootUnresolved,
    M007_MetadataNotMapping,
    M007_MetadataPropertyNotString,
    M007_MetadataVersion,
    M008_RelationshipNotMapping,
    M008_RelationshipId,
    M008_RelationshipMember,
    M009_UnknownPredicate,
    M010_SubjectUnresolved,
    M011_ObjectUnresolved,
    M012_ContainsItself,
    M013_IllegalPredicate,
    M014_ContainmentCycle,
    M015_MultipleContainers,
    M016_RootContained,
    M017_NoContainer,
    M018_NotReachable,
    M019_TypeReferenceNotString,
    M019_InvalidTypeShape,
    M020_TypeUnresolved,
    M021_TypeNotAType,
    M022_PrimitiveNotCanonical,
    M023_AliasCycle,
    M024_ParametersShape,
    M024_ParameterNotMapping,
    M024_ParameterName,
    M024_InterfaceFunctionNotExposed,
    M024_FreeFunctionExposed,
    M025_DuplicateParameter,
    M026_ReturnBoth,
    M026_ReturnCount,
    M027_InvocationNotString,
    M027_InvocationMode,
    M028_ReceiverNotString,
    M028_ReceiverMode,
    M029_ErrorsShape,
    M029_ErrorReferenceEmpty,
    M029_ErrorTypeUnresolved,
    M030_ErrorNotAType,
    M031_FunctionNoOwner,
    M032_FunctionOwners,
    M033_TypeKind,
    M033_RecordFields,
    M033_RecordFieldsNotSequence,
    M033_RecordFieldNotMapping,
    M033_RecordFieldName,
    M033_EnumVariants,
    M033_EnumVariantsNotSequence,
    M033_EnumVariantShape,
    M033_EnumVariantName,
    M033_VariantAlternatives,
    M033_VariantAlternativesNotSequence,
    M033_VariantAlternativeNotMapping,
    M033_VariantAlternativeName,
    M034_UnknownTypeKind,
    M035_DuplicateField,
    M035_DuplicateVariant,
    M035_DuplicateAlternative,
    M036_NoTypeReference,
    M037_EnumUnderlying,
    M038_EnumValueNotInteger,
    M038_EnumValueWithoutUnderlying,
    M039_ArrayLength,
    M040_ConstantType,
    M041_ConstantValue,
    M042_ConstantIncompatible,
    M043_ConfigurationProperties,
    M043_ConfigurationPropertiesNotMapping,
    M043_ConfigurationPropertyNotMapping,
    M043_ConfigurationPropertyType,
    M044_DuplicateConfigurationProperty,
    M045_DefaultIncompatible,
    M047_NonEmptyString,
    M047_StringOrSequence,
    M047_EntriesNonEmpty,
    M048_NonEmptyString,
    M048_TargetsShape,
    M049_ConstraintSeverity,
    M050_TestTargetsShape,
    M051_TestLevel,
    M052_UnknownTarget,
    M053_RelationshipTarget,
    M054_TestVerificationWithoutVerifier,
    M055_DuplicateValue,
    M055_DuplicateElement,
    M056_DuplicateExposes,
    M057_DuplicateProvider,
    M058_DuplicateRealization,
    M060_DuplicateInclude,
    M061_DeploymentString,
    M062_DeploymentWithoutPackage,
    M063_DuplicateDeploys,
    M064_BaseNotConfiguration,
    M065_MultipleBases,
    M066_InheritanceCycle,
    M067_InheritedPropertyRetyped,
    M068_VersionShape,
    M068_VersionInvalid,
    M069_RequirementUnsatisfied,
    M070_IrrelevantTest,
    M071_RequirementNotCovered,
    M072_SelfDependency,
    M073_DuplicateDependency,
    M074_DependencyCycle,
    M075_Layer,
    M076_LayerViolation,
};

// The code under which a message is reported.
ModelDiagnosticCode message_code(ModelMessage message);

// The message's template, with one "{}" per value.
std::string_view message_template(ModelMessage message);

// The template with each "{}" replaced, in order, by the next value.
std::string format_message(ModelMessage message, std::initializer_list<std::string_view> values);

// Builds the diagnostic of `message` with its values filled in.
ModelDiagnostic make_diagnostic(ModelMessage message, std::initializer_list<std::string_view> values,
                                std::optional<std::string> element_id, std::optional<SourceSpan> source);

// A failed build: every model diagnostic, in the order the steps appended them.
struct ModelBuildFailure {
    std::vector<ModelDiagnostic> diagnostics;

    // "Canonical System Model construction failed with {} diagnostic(s)".
    std::string display() const;
};

}  // namespace vf::model
