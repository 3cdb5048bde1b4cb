#include "model_build/messages.hpp"

#include "support/format.hpp"

namespace vf::model {

namespace {

struct MessageEntry {
    ModelMessage message;
    ModelDiagnosticCode code;
    std::string_view format;
};

// Every model message: its code and its template, one "{}" per value.
// clang-format off
constexpr MessageEntry kMessages[] = {
    {ModelMessage::M001_DeclarationId, ModelDiagnosticCode::M001, "'{}' declaration shall define exactly one non-empty string 'id'"},
    {ModelMessage::M001_RelationshipId, ModelDiagnosticCode::M001, "'relationship.id', when defined, shall be a non-empty string"},
    {ModelMessage::M002_DeclarationNotMapping, ModelDiagnosticCode::M002, "'{}' declaration shall be a mapping"},
    {ModelMessage::M003_DuplicateElementId, ModelDiagnosticCode::M003, "duplicate element id '{}'; first declared at lines {}-{}"},
    {ModelMessage::M004_DuplicateMetadata, ModelDiagnosticCode::M004, "a compilation unit shall not declare more than one 'vfg' metadata block"},
    {ModelMessage::M005_NoElement, ModelDiagnosticCode::M005, "the compilation unit contains no canonical semantic element"},
    {ModelMessage::M005_RootRequired, ModelDiagnosticCode::M005, "a compilation unit with multiple elements shall explicitly declare 'vfg.root'"},
    {ModelMessage::M006_RootUnresolved, ModelDiagnosticCode::M006, "declared root '{}' does not resolve to an element"},
    {ModelMessage::M007_MetadataNotMapping, ModelDiagnosticCode::M007, "'vfg' compilation metadata shall be a mapping"},
    {ModelMessage::M007_MetadataPropertyNotString, ModelDiagnosticCode::M007, "compilation metadata property '{}' shall be a string"},
    {ModelMessage::M007_MetadataVersion, ModelDiagnosticCode::M007, "compilation metadata property 'version' shall be a string or number"},
    {ModelMessage::M008_RelationshipNotMapping, ModelDiagnosticCode::M008, "'relationship' declaration shall be a mapping"},
    {ModelMessage::M008_RelationshipId, ModelDiagnosticCode::M008, "'relationship.id', when defined, shall be a non-empty string"},
    {ModelMessage::M008_RelationshipMember, ModelDiagnosticCode::M008, "relationship '{}' shall define a non-empty string '{}'"},
    {ModelMessage::M009_UnknownPredicate, ModelDiagnosticCode::M009, "relationship '{}' uses unknown predicate '{}'"},
    {ModelMessage::M010_SubjectUnresolved, ModelDiagnosticCode::M010, "relationship '{}' subject '{}' does not resolve to an element"},
    {ModelMessage::M011_ObjectUnresolved, ModelDiagnosticCode::M011, "relationship '{}' object '{}' does not resolve to an element"},
    {ModelMessage::M012_ContainsItself, ModelDiagnosticCode::M012, "relationship '{}' cannot contain the same element '{}'"},
    {ModelMessage::M013_IllegalPredicate, ModelDiagnosticCode::M013, "relationship '{}' predicate '{}' is not legal from '{}' to '{}'"},
    {ModelMessage::M014_ContainmentCycle, ModelDiagnosticCode::M014, "containment cycle detected through relationship '{}' from '{}' to '{}'"},
    {ModelMessage::M015_MultipleContainers, ModelDiagnosticCode::M015, "element '{}' has multiple containers through relationships: {}"},
    {ModelMessage::M016_RootContained, ModelDiagnosticCode::M016, "root element '{}' is contained by '{}' through relationship '{}'"},
    {ModelMessage::M017_NoContainer, ModelDiagnosticCode::M017, "element '{}' is not the root and has no incoming 'contains' relationship"},
    {ModelMessage::M018_NotReachable, ModelDiagnosticCode::M018, "element '{}' is not reachable from root '{}' through 'contains' relationships"},
    {ModelMessage::M019_TypeReferenceNotString, ModelDiagnosticCode::M019, "type reference '{}.{}' shall be a non-empty string"},
    {ModelMessage::M019_InvalidTypeShape, ModelDiagnosticCode::M019, "type-bearing property '{}.{}' has an invalid shape"},
    {ModelMessage::M020_TypeUnresolved, ModelDiagnosticCode::M020, "type reference '{}.{}' does not resolve: '{}'"},
    {ModelMessage::M021_TypeNotAType, ModelDiagnosticCode::M021, "type reference '{}.{}' resolves to '{}' of kind '{}', not to a type"},
    {ModelMessage::M022_PrimitiveNotCanonical, ModelDiagnosticCode::M022, "primitive type reference '{}.{}' is not canonical: '{}'"},
    {ModelMessage::M023_AliasCycle, ModelDiagnosticCode::M023, "direct alias type cycle detected at '{}'"},
    {ModelMessage::M024_ParametersShape, ModelDiagnosticCode::M024, "function parameters shall be a mapping or sequence"},
    {ModelMessage::M024_ParameterNotMapping, ModelDiagnosticCode::M024, "function parameter at index {} shall be a mapping"},
    {ModelMessage::M024_ParameterName, ModelDiagnosticCode::M024, "function parameter at index {} shall define a non-empty name"},
    {ModelMessage::M024_InterfaceFunctionNotExposed, ModelDiagnosticCode::M024, "interface-owned function '{}' shall be exposed by the same interface"},
    {ModelMessage::M024_FreeFunctionExposed, ModelDiagnosticCode::M024, "free function '{}' owned by a system or module shall not be exposed by an interface"},
    {ModelMessage::M025_DuplicateParameter, ModelDiagnosticCode::M025, "function '{}' declares duplicate parameter name '{}'"},
    {ModelMessage::M026_ReturnBoth, ModelDiagnosticCode::M026, "function '{}' shall declare either 'return_type' or 'returns', not both"},
    {ModelMessage::M026_ReturnCount, ModelDiagnosticCode::M026, "function '{}' shall declare zero or one return value, found {}"},
    {ModelMessage::M027_InvocationNotString, ModelDiagnosticCode::M027, "function '{}' invocation shall be a string"},
    {ModelMessage::M027_InvocationMode, ModelDiagnosticCode::M027, "function '{}' uses invalid invocation mode '{}'"},
    {ModelMessage::M028_ReceiverNotString, ModelDiagnosticCode::M028, "function '{}' receiver shall be a string"},
    {ModelMessage::M028_ReceiverMode, ModelDiagnosticCode::M028, "function '{}' uses invalid receiver mode '{}'"},
    {ModelMessage::M029_ErrorsShape, ModelDiagnosticCode::M029, "function '{}' errors shall be a string or sequence of strings"},
    {ModelMessage::M029_ErrorReferenceEmpty, ModelDiagnosticCode::M029, "function '{}' error references shall be non-empty strings"},
    {ModelMessage::M029_ErrorTypeUnresolved, ModelDiagnosticCode::M029, "function '{}' error type does not resolve: '{}'"},
    {ModelMessage::M030_ErrorNotAType, ModelDiagnosticCode::M030, "function '{}' error reference '{}' targets kind '{}', not a type"},
    {ModelMessage::M031_FunctionNoOwner, ModelDiagnosticCode::M031, "function '{}' shall be contained by exactly one system, module, or interface"},
    {ModelMessage::M032_FunctionOwners, ModelDiagnosticCode::M032, "function '{}' has multiple containment owners: {}"},
    {ModelMessage::M033_TypeKind, ModelDiagnosticCode::M033, "type '{}' shall declare a non-empty 'kind'"},
    {ModelMessage::M033_RecordFields, ModelDiagnosticCode::M033, "record type '{}' shall declare 'fields'"},
    {ModelMessage::M033_RecordFieldsNotSequence, ModelDiagnosticCode::M033, "record type '{}.fields' shall be a sequence"},
    {ModelMessage::M033_RecordFieldNotMapping, ModelDiagnosticCode::M033, "record field '{}.fields[{}]' shall be a mapping"},
    {ModelMessage::M033_RecordFieldName, ModelDiagnosticCode::M033, "record field '{}.fields[{}]' shall declare a name"},
    {ModelMessage::M033_EnumVariants, ModelDiagnosticCode::M033, "enum type '{}' shall declare variants"},
    {ModelMessage::M033_EnumVariantsNotSequence, ModelDiagnosticCode::M033, "enum type '{}.variants' shall be a sequence"},
    {ModelMessage::M033_EnumVariantShape, ModelDiagnosticCode::M033, "enum variant '{}.variants[{}]' has an invalid shape"},
    {ModelMessage::M033_EnumVariantName, ModelDiagnosticCode::M033, "enum variant '{}.variants[{}]' shall declare a name"},
    {ModelMessage::M033_VariantAlternatives, ModelDiagnosticCode::M033, "variant type '{}' shall declare alternatives"},
    {ModelMessage::M033_VariantAlternativesNotSequence, ModelDiagnosticCode::M033, "variant type '{}.alternatives' shall be a sequence"},
    {ModelMessage::M033_VariantAlternativeNotMapping, ModelDiagnosticCode::M033, "variant alternative '{}.alternatives[{}]' shall be a mapping"},
    {ModelMessage::M033_VariantAlternativeName, ModelDiagnosticCode::M033, "variant alternative '{}.alternatives[{}]' shall declare a name"},
    {ModelMessage::M034_UnknownTypeKind, ModelDiagnosticCode::M034, "type '{}' declares unknown kind '{}'"},
    {ModelMessage::M035_DuplicateField, ModelDiagnosticCode::M035, "record type '{}' declares duplicate field '{}'"},
    {ModelMessage::M035_DuplicateVariant, ModelDiagnosticCode::M035, "enum type '{}' declares duplicate variant '{}'"},
    {ModelMessage::M035_DuplicateAlternative, ModelDiagnosticCode::M035, "variant type '{}' declares duplicate alternative '{}'"},
    {ModelMessage::M036_NoTypeReference, ModelDiagnosticCode::M036, "type definition '{}.{}' has no resolved type reference"},
    {ModelMessage::M037_EnumUnderlying, ModelDiagnosticCode::M037, "enum type '{}' underlying type shall be u8, u16, u32, or u64"},
    {ModelMessage::M038_EnumValueNotInteger, ModelDiagnosticCode::M038, "enum variant '{}.variants[{}].value' shall be an integer"},
    {ModelMessage::M038_EnumValueWithoutUnderlying, ModelDiagnosticCode::M038, "enum type '{}' requires an underlying integer type for explicit values"},
    {ModelMessage::M039_ArrayLength, ModelDiagnosticCode::M039, "array type '{}.length' shall be a positive integer"},
    {ModelMessage::M040_ConstantType, ModelDiagnosticCode::M040, "constant '{}' shall declare exactly one type"},
    {ModelMessage::M041_ConstantValue, ModelDiagnosticCode::M041, "constant '{}' shall define exactly one value"},
    {ModelMessage::M042_ConstantIncompatible, ModelDiagnosticCode::M042, "constant '{}' value is incompatible with its declared type"},
    {ModelMessage::M043_ConfigurationProperties, ModelDiagnosticCode::M043, "configuration '{}' shall declare properties"},
    {ModelMessage::M043_ConfigurationPropertiesNotMapping, ModelDiagnosticCode::M043, "configuration '{}.properties' shall be a mapping"},
    {ModelMessage::M043_ConfigurationPropertyNotMapping, ModelDiagnosticCode::M043, "configuration property '{}.properties.{}' shall be a mapping"},
    {ModelMessage::M043_ConfigurationPropertyType, ModelDiagnosticCode::M043, "configuration property '{}.properties.{}' shall declare a type"},
    {ModelMessage::M044_DuplicateConfigurationProperty, ModelDiagnosticCode::M044, "configuration '{}' declares duplicate property '{}'"},
    {ModelMessage::M045_DefaultIncompatible, ModelDiagnosticCode::M045, "configuration property '{}.properties.{}.default' is incompatible with its declared type"},
    {ModelMessage::M047_NonEmptyString, ModelDiagnosticCode::M047, "'{}.{}' shall be a non-empty string"},
    {ModelMessage::M047_StringOrSequence, ModelDiagnosticCode::M047, "'{}.{}' shall be a string or sequence of strings"},
    {ModelMessage::M047_EntriesNonEmpty, ModelDiagnosticCode::M047, "'{}.{}' entries shall be non-empty strings"},
    {ModelMessage::M048_NonEmptyString, ModelDiagnosticCode::M048, "'{}.{}' shall be a non-empty string"},
    {ModelMessage::M048_TargetsShape, ModelDiagnosticCode::M048, "'{}.{}' shall be a string or sequence of element IDs"},
    {ModelMessage::M049_ConstraintSeverity, ModelDiagnosticCode::M049, "constraint '{}' severity shall be one of info, warning, or error"},
    {ModelMessage::M050_TestTargetsShape, ModelDiagnosticCode::M050, "'{}.{}' shall be a string or sequence of element IDs"},
    {ModelMessage::M051_TestLevel, ModelDiagnosticCode::M051, "test '{}' level shall be one of unit, integration, system, or acceptance"},
    {ModelMessage::M052_UnknownTarget, ModelDiagnosticCode::M052, "'{}.{}' references unknown element '{}'"},
    {ModelMessage::M053_RelationshipTarget, ModelDiagnosticCode::M053, "'{}.{}' shall not target relationship element '{}'"},
    {ModelMessage::M054_TestVerificationWithoutVerifier, ModelDiagnosticCode::M054, "requirement '{}' declares test verification but has no incoming verifies relationship"},
    {ModelMessage::M055_DuplicateValue, ModelDiagnosticCode::M055, "'{}.{}' contains duplicate value '{}'"},
    {ModelMessage::M055_DuplicateElement, ModelDiagnosticCode::M055, "'{}.{}' contains duplicate element '{}'"},
    {ModelMessage::M056_DuplicateExposes, ModelDiagnosticCode::M056, "interface '{}' exposes function '{}' more than once"},
    {ModelMessage::M057_DuplicateProvider, ModelDiagnosticCode::M057, "interface '{}' declares provider '{}' more than once"},
    {ModelMessage::M058_DuplicateRealization, ModelDiagnosticCode::M058, "interface '{}' is realized by implementation '{}' more than once"},
    {ModelMessage::M060_DuplicateInclude, ModelDiagnosticCode::M060, "package '{}' includes element '{}' more than once"},
    {ModelMessage::M061_DeploymentString, ModelDiagnosticCode::M061, "'{}.{}' shall be a non-empty string"},
    {ModelMessage::M062_DeploymentWithoutPackage, ModelDiagnosticCode::M062, "deployment '{}' shall deploy at least one package"},
    {ModelMessage::M063_DuplicateDeploys, ModelDiagnosticCode::M063, "deployment '{}' deploys package '{}' more than once"},
    {ModelMessage::M064_BaseNotConfiguration, ModelDiagnosticCode::M064, "configuration '{}' extends non-configuration element '{}'"},
    {ModelMessage::M065_MultipleBases, ModelDiagnosticCode::M065, "configuration '{}' declares more than one base configuration"},
    {ModelMessage::M066_InheritanceCycle, ModelDiagnosticCode::M066, "configuration inheritance cycle contains '{}'"},
    {ModelMessage::M067_InheritedPropertyRetyped, ModelDiagnosticCode::M067, "configuration '{}' changes inherited property '{}' type"},
    {ModelMessage::M068_VersionShape, ModelDiagnosticCode::M068, "element '{}' version shall be a non-empty semantic version string or number"},
    {ModelMessage::M068_VersionInvalid, ModelDiagnosticCode::M068, "element '{}' has invalid semantic version '{}'"},
    {ModelMessage::M069_RequirementUnsatisfied, ModelDiagnosticCode::M069, "requirement '{}' has no incoming satisfies relationship"},
    {ModelMessage::M070_IrrelevantTest, ModelDiagnosticCode::M070, "test '{}' verifies requirement '{}' but targets none of its satisfying elements"},
    {ModelMessage::M071_RequirementNotCovered, ModelDiagnosticCode::M071, "requirement '{}' is not fully covered by a relevant test"},
    {ModelMessage::M072_SelfDependency, ModelDiagnosticCode::M072, "element '{}' shall not depend on itself"},
    {ModelMessage::M073_DuplicateDependency, ModelDiagnosticCode::M073, "dependency '{} -> {}' is declared more than once"},
    {ModelMessage::M074_DependencyCycle, ModelDiagnosticCode::M074, "dependency cycle detected: {}"},
    {ModelMessage::M075_Layer, ModelDiagnosticCode::M075, "element '{}' layer shall be a non-negative integer"},
    {ModelMessage::M076_LayerViolation, ModelDiagnosticCode::M076, "element '{}' at layer {} shall not depend on '{}' at higher layer {}"},
};
// clang-format on

constexpr bool table_in_enum_order() {
    for (std::size_t i = 0; i < std::size(kMessages); ++i) {
        if (static_cast<std::size_t>(kMessages[i].message) != i) return false;
    }
    return true;
}
static_assert(table_in_enum_order(), "message table must follow the order of ModelMessage");
static_assert(static_cast<std::size_t>(ModelMessage::M076_LayerViolation) + 1 == std::size(kMessages));

const MessageEntry& entry(ModelMessage message) { return kMessages[static_cast<std::size_t>(message)]; }

}  // namespace

ModelDiagnosticCode message_code(ModelMessage message) { return entry(message).code; }

std::string_view message_template(ModelMessage message) { return entry(message).format; }

std::string format_message(ModelMessage message, std::initializer_list<std::string_view> values) {
    return fill_template(entry(message).format, values);
}

ModelDiagnostic make_diagnostic(ModelMessage message, std::initializer_list<std::string_view> values,
                                std::optional<std::string> element_id, std::optional<SourceSpan> source) {
    return ModelDiagnostic{entry(message).code, format_message(message, values), std::move(element_id), source};
}

std::string ModelBuildFailure::display() const {
    return "Canonical System Model construction failed with " + std::to_string(diagnostics.size()) + " diagnostic(s)";
}

}  // namespace vf::model
