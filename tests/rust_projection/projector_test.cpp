/*
 * Checks the projector that turns a Canonical System Model into a Rust projection model, along
 * with the identifier rules it applies. Models are built with ModelMaker, so each test controls
 * element positions and type-reference indices exactly. The success tests check which item each
 * type definition and interface becomes, and in what order. The parameterised failure cases check
 * three things: project() stops at the first problem with the expected code, message and element
 * id; preflight() reports that same single diagnostic; and the checks run in a fixed order. A last
 * test checks the debug form of errors and how codes are numbered.
 */
#include "rust_projection/projector.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/case_name.hpp"
#include "projection_test_support.hpp"

namespace vf::rust {
namespace {

using model::ElementKind;
using model::PrimitiveType;
using testing::ModelMaker;
using Body = model::CanonicalTypeDefinitionBody;

// Unwraps a successful projection. On an error it records a non-fatal failure with the message and
// returns an empty model, so the caller's own checks fail instead of a bad variant access
// throwing.
RustProjectionModel projected(Projected<RustProjectionModel> result) {
    if (const auto* error = std::get_if<RustProjectionError>(&result)) {
        ADD_FAILURE() << "projection failed: " << error->message();
        return {};
    }
    return std::get<RustProjectionModel>(std::move(result));
}

TEST(RustIdentifier, AcceptsPlainAsciiIdentifiersThatAreNotReserved) {
    // The accepted set shows the rule is case-sensitive: SELF and Gen pass while Self and gen are
    // refused, and union and a one-letter r are plain identifiers.
    for (const char* ok : {"_x1", "__", "x_", "Order", "order_status", "SELF", "union", "r", "Gen", "A1"}) {
        EXPECT_FALSE(validate_rust_identifier(ok, "owner").has_value()) << ok;
    }
    // Refused: the empty string, a lone underscore, a leading digit, reserved words, the raw form
    // r#type, spaces, hyphens, non-ASCII letters and dots.
    for (const char* bad : {"", "_", "1x", "type", "Self", "self", "r#type", "gen", "try", "async", "dyn",
                            "Order Status", "Ordre-Statut", "Größe", "a.b", "fn"}) {
        // Every refusal carries VFG-RUS005, and its message names the owner passed as the second
        // argument.
        const auto error = validate_rust_identifier(bad, "owner");
        ASSERT_TRUE(error.has_value()) << bad;
        EXPECT_EQ(error->code(), "VFG-RUS005");
        EXPECT_EQ(error->message(),
                  "'" + std::string(bad) + "' is not a valid Rust identifier in canonical element 'owner'");
    }
}

TEST(RustIdentifier, HasExactlyTheFiftyTwoReservedWords) {
    // The reserved set is exactly these words, try and gen included.
    const std::vector<std::string> words{
        "as",    "break",  "const",    "continue", "crate",  "else", "enum",  "extern", "false",
        "fn",    "for",    "if",       "impl",     "in",     "let",  "loop",  "match",  "mod",
        "move",  "mut",    "pub",      "ref",      "return", "self", "Self",  "static", "struct",
        "super", "trait",  "true",     "type",     "unsafe", "use",  "where", "while",  "async",
        "await", "dyn",    "abstract", "become",   "box",    "do",   "final", "macro",  "override",
        "priv",  "typeof", "unsized",  "virtual",  "yield",  "try",  "gen"};
    // Guards the list itself, so a lost or added word shows up as a count mismatch.
    ASSERT_EQ(words.size(), 52u);
    for (const auto& word : words) EXPECT_TRUE(is_reserved_rust_word(word)) << word;
    // Words that are only contextual or that merely resemble keywords are not reserved.
    for (const char* word : {"union", "SELF", "raw", "static_", "Type", "default", "safe"}) {
        EXPECT_FALSE(is_reserved_rust_word(word)) << word;
    }
}

TEST(RustElementName, NameElseLastIdSegment) {
    // A given name wins. Without one, the name is the text after the last ':', '.' or '/' in the
    // id, so 'a:b.c/D' gives 'D', and an id with no separator is used whole.
    auto name_of = [](std::string id, std::optional<std::string> name) {
        model::CanonicalElement e;
        e.kind = ElementKind::Type;
        e.id = std::move(id);
        e.name = std::move(name);
        return rust_element_name(e);
    };
    EXPECT_EQ(std::get<std::string>(name_of("shop.orders/Order", std::nullopt)), "Order");
    EXPECT_EQ(std::get<std::string>(name_of("a:b.c/D", std::nullopt)), "D");
    EXPECT_EQ(std::get<std::string>(name_of("Plain", std::nullopt)), "Plain");
    EXPECT_EQ(std::get<std::string>(name_of("shop.x", std::string("order_status"))), "order_status");

    // An id ending in a separator leaves an empty last segment, and an empty given name is not
    // replaced by the id. Both give VFG-RUS004 naming the element id.
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"shop:", std::nullopt}, {"shop.", std::nullopt}, {"x/", std::nullopt}, {"named", std::string()}}) {
        const auto result = name_of(id, name);
        const auto& error = std::get<RustProjectionError>(result);
        EXPECT_EQ(error.code(), "VFG-RUS004");
        EXPECT_EQ(error.message(), "cannot derive a Rust identifier for canonical element '" + id + "'");
    }
    // A given name that is not an identifier gives VFG-RUS005 instead, quoting the name and the
    // element id.
    const auto spaced = name_of("shop.OrderStatus", std::string("Order Status"));
    EXPECT_EQ(std::get<RustProjectionError>(spaced).message(),
              "'Order Status' is not a valid Rust identifier in canonical element 'shop.OrderStatus'");
}

// One model with every definition body kind, both function return forms and an empty interface.
// The type elements take positions 0 to 9, the error element 10, and the two functions 11 and 12,
// which the interface exposes by position. Primitive references add no elements.
TEST(RustProjector, ProjectsEveryBodyKindAndMethodForm) {
    ModelMaker m;
    const auto str = m.primitive(PrimitiveType::String, "string");
    const auto u32 = m.primitive(PrimitiveType::U32, "u32");
    const auto bytes = m.primitive(PrimitiveType::Bytes, "bytes");
    // OrderId takes its name from the id's last segment, and id_ref is the named reference the
    // later definitions use.
    const auto id = m.type("shop.orders/OrderId", Body{Body::Alias{str}});
    const auto id_ref = m.named(id, "OrderId");
    // A record with a named field and an optional primitive field.
    m.type("Rec", Body{Body::Record{{ModelMaker::field("id", id_ref), ModelMaker::field("note", str, true)}}});
    m.type("Bag", Body{Body::Sequence{bytes}});
    m.type("Codes", Body{Body::Array{u32, 4}});
    m.type("Maybe", Body{Body::Option{id_ref}});
    m.type("Ev", Body{Body::Variant{{{"A", bytes}, {"B", id_ref}}}});
    m.type("St", Body{Body::Enum{{{"a", std::nullopt}, {"b", -1}}, std::nullopt}});
    m.type("Empty", Body{Body::Record{}});
    m.type("NoVariants", Body{Body::Enum{}});
    m.type("H", Body{Body::Opaque{}});
    const auto err = m.element(ElementKind::Constant, "errs.Fault");  // an error element of any kind
    {
        auto& c = m.function("api.call");
        c.parameters = {ModelMaker::field("x", u32, true), ModelMaker::field("y", id_ref)};
        c.return_type = id_ref;
        c.invocation = model::InvocationMode::Asynchronous;
        c.receiver = model::ReceiverMode::Mutable;
    }
    // function() appends its element last, so the last position is the function just made.
    const std::size_t call = m.model.elements.size() - 1;
    {
        auto& c = m.function("api.fail");
        c.errors = {{"Fault", model::ElementRef{err}}};
        c.invocation = model::InvocationMode::Oneway;
        c.receiver = model::ReceiverMode::Immutable;
    }
    const std::size_t fail = m.model.elements.size() - 1;
    m.interface("api", {call, fail});
    m.interface("quiet", {});

    // The output has one item per definition in model order (0 to 9), followed by one trait per
    // interface (10 and 11).
    const auto out = projected(RustProjector::project(m.model));
    ASSERT_EQ(out.items.size(), 12u);
    EXPECT_EQ(out.type, "vfg_rust_projection_model");

    const auto& alias = std::get<RustTypeAlias>(out.items[0]);
    EXPECT_EQ(alias.source_id, "shop.orders/OrderId");
    EXPECT_EQ(alias.name, "OrderId");
    // The string primitive projects to the String scalar.
    EXPECT_EQ(alias.target, RustType(RustType::Scalar::String));

    const auto& rec = std::get<RustStruct>(out.items[1]);
    ASSERT_EQ(rec.fields.size(), 2u);
    // A named reference projects to the target type's Rust name.
    EXPECT_EQ(rec.fields[0].ty, RustType::named("OrderId"));
    // An optional field has its type wrapped in Option, and record fields are public.
    EXPECT_EQ(rec.fields[1].ty, RustType::option(RustType::Scalar::String));
    EXPECT_EQ(rec.fields[1].visibility, RustVisibility::Public);

    // bytes projects as Vec<u8>, so a sequence of bytes nests to Vec<Vec<u8>>.
    EXPECT_EQ(std::get<RustTypeAlias>(out.items[2]).target, RustType::vec(RustType::vec(RustType::Scalar::U8)));
    EXPECT_EQ(std::get<RustTypeAlias>(out.items[3]).target, RustType::array(RustType::Scalar::U32, 4));
    EXPECT_EQ(std::get<RustTypeAlias>(out.items[4]).target, RustType::option(RustType::named("OrderId")));

    // A Variant body becomes an enum whose variants carry payloads and no discriminants.
    const auto& ev = std::get<RustEnum>(out.items[5]);
    ASSERT_EQ(ev.variants.size(), 2u);
    EXPECT_EQ(ev.variants[0].payload, RustType::vec(RustType::Scalar::U8));
    EXPECT_FALSE(ev.variants[0].discriminant.has_value());

    // An Enum body becomes an enum whose variants keep their given discriminants, absent where
    // none was given, and have no payload.
    const auto& st = std::get<RustEnum>(out.items[6]);
    EXPECT_FALSE(st.variants[0].discriminant.has_value());
    EXPECT_EQ(st.variants[1].discriminant, -1);
    EXPECT_FALSE(st.variants[1].payload.has_value());

    // An empty record and an empty enum still project, as a struct with no fields and an enum with
    // no variants.
    EXPECT_TRUE(std::get<RustStruct>(out.items[7]).fields.empty());
    EXPECT_TRUE(std::get<RustEnum>(out.items[8]).variants.empty());
    EXPECT_EQ(std::get<RustOpaque>(out.items[9]).name, "H");

    // The interface becomes a trait keyed by its id; each method is named by the last segment of
    // its function id.
    const auto& trait = std::get<RustTrait>(out.items[10]);
    EXPECT_EQ(trait.source_id, "api");
    ASSERT_EQ(trait.methods.size(), 2u);
    const auto& m0 = trait.methods[0];
    EXPECT_EQ(m0.source_id, "api.call");
    EXPECT_EQ(m0.name, "call");
    EXPECT_EQ(m0.receiver, RustReceiver::Mutable);
    EXPECT_EQ(m0.invocation, RustInvocation::Asynchronous);
    ASSERT_EQ(m0.parameters.size(), 2u);
    // An optional parameter keeps its flag and also has its type wrapped in Option.
    EXPECT_TRUE(m0.parameters[0].optional);
    EXPECT_EQ(m0.parameters[0].ty, RustType::option(RustType::Scalar::U32));
    // A return type with no errors gives a plain value return.
    EXPECT_EQ(std::get<RustFunctionReturn::Value>(m0.returns.value).ty, RustType::named("OrderId"));
    const auto& m1 = trait.methods[1];
    // An Immutable receiver projects as Shared.
    EXPECT_EQ(m1.receiver, RustReceiver::Shared);
    EXPECT_EQ(m1.invocation, RustInvocation::Oneway);
    // Errors give a result form; with no return type its ok is absent. Each error keeps the error
    // element's id as source_id, with the name Fault here.
    const auto& result = std::get<RustFunctionReturn::Result>(m1.returns.value);
    EXPECT_FALSE(result.ok.has_value());
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].source_id, "errs.Fault");
    EXPECT_EQ(result.errors[0].name, "Fault");

    // An interface exposing nothing becomes a trait with no methods.
    EXPECT_TRUE(std::get<RustTrait>(out.items[11]).methods.empty());
    // preflight reports nothing for a model that projects.
    EXPECT_TRUE(RustProjector::preflight(m.model).empty());
}

TEST(RustProjector, ContractWithoutReturnOrErrorsGivesUnit) {
    ModelMaker m;
    // a.Same is element 0 and function f is element 1, which the interface exposes.
    m.type("a.Same", Body{Body::Opaque{}});
    m.function("f");
    m.interface("api", {1});
    const auto out = projected(RustProjector::project(m.model));
    ASSERT_EQ(out.items.size(), 2u);
    EXPECT_EQ(std::get<RustOpaque>(out.items[0]).name, "Same");
    // A contract with neither a return type nor errors gives a unit return.
    EXPECT_TRUE(
        std::holds_alternative<RustFunctionReturn::Unit>(std::get<RustTrait>(out.items[1]).methods[0].returns.value));
}

// Names are unique per scope only: one method name in two traits, one field
// name in two records, one parameter name in two methods, and names that
// differ in case all project.
TEST(RustProjector, SameNamesInDifferentScopesAreKept) {
    ModelMaker m;
    const auto u8 = m.primitive(PrimitiveType::U8);
    m.type("a.Rec", Body{Body::Record{{ModelMaker::field("x", u8)}}});
    m.type("b.Other", Body{Body::Record{{ModelMaker::field("x", u8)}}});
    // b.rec differs from a.Rec only in case, and both are kept.
    m.type("b.rec", Body{Body::Opaque{}});
    m.function("one.go").parameters = {ModelMaker::field("p", u8)};
    m.function("two.go").parameters = {ModelMaker::field("p", u8)};
    // one.go and two.go are at positions 3 and 4; each becomes a method go in its own trait.
    m.interface("one", {3});
    m.interface("two", {4});
    const auto out = projected(RustProjector::project(m.model));
    ASSERT_EQ(out.items.size(), 5u);
    EXPECT_EQ(std::get<RustTrait>(out.items[3]).methods[0].name, "go");
    EXPECT_EQ(std::get<RustTrait>(out.items[4]).methods[0].name, "go");
}

// One failing model per case: the model, the expected code, message and element id.
struct FailureCase {
    const char* name;
    // Adds the single inconsistency to a fresh model.
    std::function<void(ModelMaker&)> make;
    const char* code;
    std::string message;
    // The id the error must name: the owner's id, or the missing element's id or reference text,
    // depending on the code.
    std::string element_id;
};

class RustProjectorFailure : public ::testing::TestWithParam<FailureCase> {};

// project() must fail with the expected code, message and element id. preflight() must report
// exactly one diagnostic with the same three values, so it also stops at the first problem.
TEST_P(RustProjectorFailure, ReportsTheFirstProblemOnly) {
    const FailureCase& c = GetParam();
    ModelMaker m;
    c.make(m);
    const auto result = RustProjector::project(m.model);
    ASSERT_TRUE(std::holds_alternative<RustProjectionError>(result));
    const auto& error = std::get<RustProjectionError>(result);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.message(), c.message);
    EXPECT_EQ(error.element_id(), c.element_id);

    const auto diagnostics = RustProjector::preflight(m.model);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0], (RustProjectionDiagnostic{c.message, c.element_id, c.code}));
}

// A position and index past the end of every list any case here builds, used to refer to missing
// elements and references.
const std::size_t kFar = 99;

// The codes: RUS001 is a missing element, named by the id or text of the record that refers to it.
// RUS002 is a type-reference index past the list, named by its owner. RUS003 is a named reference
// to a non-type element. RUS004 is a type, trait or method name that cannot be derived or clashes.
// RUS005 is an invalid or repeated name. RUS006 is an enum with an underlying type. RUS007 is an
// exposed element without a contract.
INSTANTIATE_TEST_SUITE_P(
    Cases, RustProjectorFailure,
    ::testing::Values(
        FailureCase{"DefinitionElementOutsideElements",
                    [](ModelMaker& m) { m.definition(kFar, "ghost", Body{Body::Opaque{}}); }, "VFG-RUS001",
                    "canonical element 'ghost' required by the Rust projector is missing", "ghost"},
        FailureCase{"NamedTargetOutsideElements",
                    [](ModelMaker& m) { m.type("A", Body{Body::Alias{m.named(kFar, "Phantom")}}); }, "VFG-RUS001",
                    "canonical element 'Phantom' required by the Rust projector is missing", "Phantom"},
        FailureCase{"InterfaceElementOutsideElements", [](ModelMaker& m) { m.interface_record(kFar, "api", {}); },
                    "VFG-RUS001", "canonical element 'api' required by the Rust projector is missing", "api"},
        FailureCase{"ExposedFunctionOutsideElements",
                    [](ModelMaker& m) {
                        // The contract and the exposure both use position 99, so the contract is
                        // found. The missing element is named by the contract's function id.
                        m.contract(kFar, "lost.fn");
                        m.interface("api", {kFar});
                    },
                    "VFG-RUS001", "canonical element 'lost.fn' required by the Rust projector is missing", "lost.fn"},
        FailureCase{"ErrorElementOutsideElements",
                    [](ModelMaker& m) {
                        // The function is element 0, which the interface exposes. Its error points
                        // at position 99 and is named by its label Oops.
                        m.function("f").errors = {{"Oops", model::ElementRef{kFar}}};
                        m.interface("api", {0});
                    },
                    "VFG-RUS001", "canonical element 'Oops' required by the Rust projector is missing", "Oops"},
        FailureCase{"FieldTypeReferenceOutsideList",
                    [](ModelMaker& m) { m.type("Rec", Body{Body::Record{{ModelMaker::field("x", 42)}}}); },
                    "VFG-RUS002", "canonical type reference index 42 required by 'Rec' is missing", "Rec"},
        FailureCase{"ReturnTypeReferenceOutsideList",
                    [](ModelMaker& m) {
                        // Index 7 does not exist because no type references were made.
                        m.function("api.f").return_type = 7;
                        m.interface("api", {0});
                    },
                    "VFG-RUS002", "canonical type reference index 7 required by 'api.f' is missing", "api.f"},
        FailureCase{"NamedReferenceToInterface",
                    [](ModelMaker& m) {
                        // A named reference to an interface element is refused, with the referring
                        // type as owner.
                        const auto api = m.interface("shop.api", {});
                        m.type("Rec", Body{Body::Alias{m.named(api, "shop.api")}});
                    },
                    "VFG-RUS003", "named type reference from 'Rec' points to non-type element 'shop.api'", "Rec"},
        FailureCase{"TypeNameFromIdEndingInSeparator", [](ModelMaker& m) { m.type("shop:", Body{Body::Opaque{}}); },
                    "VFG-RUS004", "cannot derive a Rust identifier for canonical element 'shop:'", "shop:"},
        FailureCase{"ReferenceToTypeWithoutDefinition",
                    [](ModelMaker& m) {
                        // bare.T is a type element without a definition, so the reference fails
                        // with RUS004 naming bare.T rather than Rec.
                        const auto bare = m.element(ElementKind::Type, "bare.T");
                        m.type("Rec", Body{Body::Alias{m.named(bare, "T")}});
                    },
                    "VFG-RUS004", "cannot derive a Rust identifier for canonical element 'bare.T'", "bare.T"},
        FailureCase{"TypeNameWithSpace",
                    [](ModelMaker& m) { m.type("shop.OrderStatus", Body{Body::Opaque{}}, "Order Status"); },
                    "VFG-RUS005",
                    "'Order Status' is not a valid Rust identifier in canonical element 'shop.OrderStatus'",
                    "shop.OrderStatus"},
        FailureCase{"ReservedFieldName",
                    [](ModelMaker& m) {
                        // type is reserved, so the field name fails and the error names the
                        // record.
                        m.type("Rec", Body{Body::Record{{ModelMaker::field("type", m.primitive(PrimitiveType::U8))}}});
                    },
                    "VFG-RUS005", "'type' is not a valid Rust identifier in canonical element 'Rec'", "Rec"},
        FailureCase{"ParameterName",
                    [](ModelMaker& m) {
                        // self is reserved as a parameter name, and the error names the function.
                        m.function("api.f").parameters = {ModelMaker::field("self", m.primitive(PrimitiveType::U8))};
                        m.interface("api", {0});
                    },
                    "VFG-RUS005", "'self' is not a valid Rust identifier in canonical element 'api.f'", "api.f"},
        // A lone '_' is refused like a reserved word, wherever a name goes.
        FailureCase{"UnderscoreTypeName", [](ModelMaker& m) { m.type("shop._", Body{Body::Opaque{}}); },
                    "VFG-RUS005", "'_' is not a valid Rust identifier in canonical element 'shop._'", "shop._"},
        FailureCase{"UnderscoreFieldName",
                    [](ModelMaker& m) {
                        m.type("Rec", Body{Body::Record{{ModelMaker::field("_", m.primitive(PrimitiveType::U8))}}});
                    },
                    "VFG-RUS005", "'_' is not a valid Rust identifier in canonical element 'Rec'", "Rec"},
        FailureCase{"UnderscoreVariantName",
                    [](ModelMaker& m) { m.type("E", Body{Body::Enum{{{"a", std::nullopt}, {"_", 2}}, std::nullopt}}); },
                    "VFG-RUS005", "'_' is not a valid Rust identifier in canonical element 'E'", "E"},
        FailureCase{"UnderscoreAlternativeName",
                    [](ModelMaker& m) { m.type("V", Body{Body::Variant{{{"_", m.primitive(PrimitiveType::U8)}}}}); },
                    "VFG-RUS005", "'_' is not a valid Rust identifier in canonical element 'V'", "V"},
        FailureCase{"UnderscoreParameterName",
                    [](ModelMaker& m) {
                        m.function("api.f").parameters = {ModelMaker::field("_", m.primitive(PrimitiveType::U8))};
                        m.interface("api", {0});
                    },
                    "VFG-RUS005", "'_' is not a valid Rust identifier in canonical element 'api.f'", "api.f"},
        FailureCase{"UnderscoreMethodName",
                    [](ModelMaker& m) {
                        // The method name derived from api._ is a lone underscore.
                        m.function("api._");
                        m.interface("api", {0});
                    },
                    "VFG-RUS005", "'_' is not a valid Rust identifier in canonical element 'api._'", "api._"},
        // A name Rust would see twice in one scope: the later element or
        // member is refused.
        FailureCase{"TwoTypesOfOneNameInTheModule",
                    [](ModelMaker& m) {
                        // Both ids derive Foo; the first keeps the name and the second is refused.
                        m.type("m1.Foo", Body{Body::Opaque{}});
                        m.type("m2.Foo", Body{Body::Opaque{}});
                    },
                    "VFG-RUS004", "cannot derive a Rust identifier for canonical element 'm2.Foo'", "m2.Foo"},
        FailureCase{"TwoDefinitionsOfOneElement",
                    [](ModelMaker& m) {
                        const auto e = m.type("Foo", Body{Body::Opaque{}});
                        // A second definition for the same element repeats the name Foo and is
                        // refused like a clash.
                        m.definition(e, "Foo", Body{Body::Opaque{}});
                    },
                    "VFG-RUS004", "cannot derive a Rust identifier for canonical element 'Foo'", "Foo"},
        FailureCase{"TraitNamedLikeAType",
                    [](ModelMaker& m) {
                        // Types and traits share one namespace, so a trait may not reuse a type's
                        // name.
                        m.type("types.Api", Body{Body::Opaque{}});
                        m.interface("shop.Api", {});
                    },
                    "VFG-RUS004", "cannot derive a Rust identifier for canonical element 'shop.Api'", "shop.Api"},
        FailureCase{"TwoTraitsOfOneName",
                    [](ModelMaker& m) {
                        m.interface("a.Api", {});
                        m.interface("b.Api", {});
                    },
                    "VFG-RUS004", "cannot derive a Rust identifier for canonical element 'b.Api'", "b.Api"},
        FailureCase{"TwoMethodsOfOneNameInATrait",
                    [](ModelMaker& m) {
                        // go and m9.go are elements 0 and 1, and both derive the method name go in
                        // one trait.
                        m.function("go");
                        m.function("m9.go");
                        m.interface("api", {0, 1});
                    },
                    "VFG-RUS004", "cannot derive a Rust identifier for canonical element 'm9.go'", "m9.go"},
        FailureCase{"OneFunctionExposedTwice",
                    [](ModelMaker& m) {
                        m.function("api.go");
                        // Exposing the same function twice clashes with itself.
                        m.interface("api", {0, 0});
                    },
                    "VFG-RUS004", "cannot derive a Rust identifier for canonical element 'api.go'", "api.go"},
        FailureCase{"RepeatedFieldName",
                    [](ModelMaker& m) {
                        const auto u8 = m.primitive(PrimitiveType::U8);
                        // Repeated member names within one owner give RUS005 naming the owner, not
                        // RUS004.
                        m.type("Rec", Body{Body::Record{{ModelMaker::field("x", u8), ModelMaker::field("x", u8)}}});
                    },
                    "VFG-RUS005", "'x' is not a valid Rust identifier in canonical element 'Rec'", "Rec"},
        FailureCase{"RepeatedVariantName",
                    [](ModelMaker& m) { m.type("E", Body{Body::Enum{{{"a", std::nullopt}, {"a", 1}}, std::nullopt}}); },
                    "VFG-RUS005", "'a' is not a valid Rust identifier in canonical element 'E'", "E"},
        FailureCase{"RepeatedAlternativeName",
                    [](ModelMaker& m) {
                        const auto u8 = m.primitive(PrimitiveType::U8);
                        m.type("V", Body{Body::Variant{{{"A", u8}, {"A", u8}}}});
                    },
                    "VFG-RUS005", "'A' is not a valid Rust identifier in canonical element 'V'", "V"},
        FailureCase{"RepeatedParameterName",
                    [](ModelMaker& m) {
                        const auto u8 = m.primitive(PrimitiveType::U8);
                        m.function("api.f").parameters = {ModelMaker::field("p", u8), ModelMaker::field("p", u8)};
                        m.interface("api", {0});
                    },
                    "VFG-RUS005", "'p' is not a valid Rust identifier in canonical element 'api.f'", "api.f"},
        FailureCase{"RepeatedTypeNameBeforeAnyBody",
                    [](ModelMaker& m) {
                        // E, defined first, has an underlying type, yet the expected error is the
                        // later duplicate b.T, so every type name is checked before any body.
                        m.type("E", Body{Body::Enum{{}, PrimitiveType::U8}});
                        m.type("a.T", Body{Body::Opaque{}});
                        m.type("b.T", Body{Body::Opaque{}});
                    },
                    "VFG-RUS004", "cannot derive a Rust identifier for canonical element 'b.T'", "b.T"},
        FailureCase{"EnumWithUnderlyingAndPlainVariants",
                    [](ModelMaker& m) {
                        // An enum with both an underlying type and plain variants is refused with
                        // RUS006.
                        m.type("E", Body{Body::Enum{{{"a", std::nullopt}}, PrimitiveType::U8}});
                    },
                    "VFG-RUS006", "enum 'E' uses an underlying type that the current Rust projector does not project",
                    "E"},
        FailureCase{"ExposedElementWithoutContract",
                    [](ModelMaker& m) {
                        // Seven constants fill positions 0 to 6, so the function lands at 7, the
                        // reference the message reports; the error names the interface.
                        for (int i = 0; i < 7; ++i) m.element(ElementKind::Constant, "c" + std::to_string(i));
                        const auto f = m.element(ElementKind::Function, "shop.f");
                        m.interface("shop.api", {f});
                    },
                    "VFG-RUS007",
                    "interface 'shop.api' exposes element reference 7 without a canonical function contract",
                    "shop.api"},
        // Order of checks.
        FailureCase{"EveryTypeNameBeforeAnyBody",
                    [](ModelMaker& m) {
                        // bad-name's invalid name is reported ahead of anything in E's body,
                        // although E comes first.
                        m.type("E", Body{Body::Enum{{}, PrimitiveType::U8}});
                        m.type("bad-name", Body{Body::Opaque{}});
                    },
                    "VFG-RUS005", "'bad-name' is not a valid Rust identifier in canonical element 'bad-name'",
                    "bad-name"},
        FailureCase{"BodiesInModelOrderBeforeInterfaces",
                    [](ModelMaker& m) {
                        // The interface record pointing at 99 comes first in the model, yet Rec's
                        // missing index 5 is reported. So bodies are checked before interfaces,
                        // and Rec before E in model order.
                        m.interface_record(kFar, "api", {});
                        m.type("Rec", Body{Body::Record{{ModelMaker::field("x", 5)}}});
                        m.type("E", Body{Body::Enum{{}, PrimitiveType::U8}});
                    },
                    "VFG-RUS002", "canonical type reference index 5 required by 'Rec' is missing", "Rec"},
        FailureCase{"FieldTypeBeforeFieldName",
                    [](ModelMaker& m) { m.type("Rec", Body{Body::Record{{ModelMaker::field("bad name", 3)}}}); },
                    "VFG-RUS002", "canonical type reference index 3 required by 'Rec' is missing", "Rec"},
        FailureCase{"OptionalFieldTypeBeforeName",
                    [](ModelMaker& m) {
                        // This named reference is index 0. The field name fn is reserved and the
                        // field is optional, yet the missing target Nowhere is reported, so an
                        // optional field's type is resolved before its name.
                        const auto bad = m.named(kFar, "Nowhere");
                        m.type("Rec", Body{Body::Record{{ModelMaker::field("fn", bad, true)}}});
                    },
                    "VFG-RUS001", "canonical element 'Nowhere' required by the Rust projector is missing", "Nowhere"},
        FailureCase{"AlternativeNameBeforeType",
                    [](ModelMaker& m) {
                        // For variant alternatives the name is checked before the type, so the
                        // missing index 3 is never reached.
                        m.type("V", Body{Body::Variant{{{"bad name", 3}}}});
                    },
                    "VFG-RUS005", "'bad name' is not a valid Rust identifier in canonical element 'V'", "V"},
        FailureCase{"ParameterNameBeforeType",
                    [](ModelMaker& m) {
                        // For parameters the name also comes first: 1st fails before index 9 is
                        // looked up.
                        m.function("api.f").parameters = {ModelMaker::field("1st", 9)};
                        m.interface("api", {0});
                    },
                    "VFG-RUS005", "'1st' is not a valid Rust identifier in canonical element 'api.f'", "api.f"},
        FailureCase{"ParametersBeforeReturnBeforeErrors",
                    [](ModelMaker& m) {
                        // Parameter type 9, return type 8 and error element 99 are all missing;
                        // only the parameter's problem is reported.
                        auto& c = m.function("api.f");
                        c.parameters = {ModelMaker::field("p", 9)};
                        c.return_type = 8;
                        c.errors = {{"Gone", model::ElementRef{kFar}}};
                        m.interface("api", {0});
                    },
                    "VFG-RUS002", "canonical type reference index 9 required by 'api.f' is missing", "api.f"},
        FailureCase{"ContractLookupBeforeFunctionName",
                    [](ModelMaker& m) {
                        // api.f: would fail name derivation, but the missing contract is found
                        // first. The element is at position 0.
                        const auto f = m.element(ElementKind::Function, "api.f:");
                        m.interface("api", {f});
                    },
                    "VFG-RUS007", "interface 'api' exposes element reference 0 without a canonical function contract",
                    "api"},
        FailureCase{"SecondInterfaceDecidesOverLaterOnes",
                    [](ModelMaker& m) {
                        // first is element 0 and f is element 1. Interfaces are checked in order,
                        // so second's missing contract is reported ahead of third's missing
                        // element.
                        m.interface("first", {});
                        const auto f = m.element(ElementKind::Function, "f");
                        m.interface("second", {f});
                        m.interface_record(kFar, "third", {});
                    },
                    "VFG-RUS007",
                    "interface 'second' exposes element reference 1 without a canonical function contract", "second"}),
    vf::testing::CaseName{});

// debug() renders the case name with its fields in braces, quoting string fields and escaping
// inner quotes.
TEST(RustProjectionError, DebugFormNamesTheCaseAndItsFields) {
    const RustProjectionError missing{RustProjectionError::MissingTypeReference{"Rec", 3}};
    const RustProjectionError invalid{RustProjectionError::InvalidIdentifier{"a\"b", "x"}};
    EXPECT_EQ(missing.debug(), "MissingTypeReference { owner_id: \"Rec\", index: 3 }");
    EXPECT_EQ(invalid.debug(), "InvalidIdentifier { id: \"a\\\"b\", name: \"x\" }");
    // Each error id maps, through code_index, to the code numbered i + 1, so codes run from 1 in
    // id order.
    for (std::size_t i = 0; i < kRustProjectionMessages.size(); ++i) {
        const auto id = static_cast<RustProjectionErrorId>(i);
        EXPECT_EQ(kRustProjectionCodes[kRustProjectionMessages.code_index(id)], "VFG-RUS00" + std::to_string(i + 1));
    }
}

}  // namespace
}  // namespace vf::rust
