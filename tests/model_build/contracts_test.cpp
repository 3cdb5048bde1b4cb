// Configurations, function contracts and interfaces: every diagnostic of the
// three steps with its message, element and span, and the records they make.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_build/type_support.hpp"
#include "model_test_support.hpp"

namespace vf::model {

using model_json::diagnostics_to_json;
using model_json::write_json;
namespace {

using testing::Decl;
using testing::describe_all;
using testing::Expected;
using testing::one_line;

// The model steps up to the interfaces, run directly: the records of a build
// that later steps would fail (no root, elements outside the containment
// tree) can be looked at, and the diagnostics are those of these steps alone.
struct Steps {
    // Each step reads and extends the one build state, so the calls keep this order. The expected
    // lists below put type-reference diagnostics (M019, M020) ahead of the configuration, contract
    // and interface ones for the same declaration. The member `document` is declared before
    // `state`, so it is built first. Reordering the members would build `state` from a document
    // not yet constructed.
    explicit Steps(extraction::SemanticDocument doc) : document(std::move(doc)), state(document) {
        model_build::detail::intake_declarations(state);
        model_build::detail::normalize_relationships(state);
        model_build::detail::collect_type_references(state);
        model_build::detail::validate_direct_type_cycles(state);
        model_build::detail::normalize_type_definitions(state);
        model_build::detail::normalize_constants(state);
        model_build::detail::normalize_configurations(state);
        model_build::detail::normalize_function_contracts(state);
        model_build::detail::normalize_interfaces(state);
    }
    // Lets a case list its declarations directly. testing::make_document turns them into the
    // document the main constructor takes.
    explicit Steps(const std::vector<Decl>& decls) : Steps(testing::make_document(decls)) {}

    // Read-only view of the model built so far. It holds configurations, contracts, interfaces,
    // type references and elements, even when later steps would reject the build.
    const CanonicalSystemModel& model() const { return state.model; }

    // The source document, kept alive next to the state built from it.
    extraction::SemanticDocument document;
    // Holds the model records and the diagnostics the steps above appended.
    model_build::detail::BuildState state;
};

// One table row: a name printed on failure, the input declarations and the full list of
// diagnostics expected from the steps.
struct StepCase {
    const char* name;
    std::vector<Decl> declarations;
    std::vector<Expected> expected;
};

// Each case gets a fresh Steps, so no diagnostics or records carry over between rows. Both sides
// go through describe_all, so a mismatch prints readable code, message, element and lines. The
// case name is appended so the failing row can be found.
void expect_step_diagnostics(const std::vector<StepCase>& cases) {
    for (const auto& c : cases) {
        const Steps steps(c.declarations);
        EXPECT_EQ(describe_all(steps.state.diagnostics), describe_all(c.expected)) << "case: " << c.name;
    }
}

// Builds an Expected whose span starts and ends on `line`, naming the element by id. Diagnostics
// with no element, such as one about an anonymous relationship, are written as a full Expected
// with std::nullopt instead.
Expected at(const char* code, std::string message, std::string element, std::uint64_t line) {
    return {code, std::move(message), std::move(element), {{line, line}}};
}

// One declaration on one line.
Decl decl(const char* kind, std::uint64_t line, std::string body) { return {kind, line, line, std::move(body)}; }

// An anonymous relationship on one line.
Decl rel(std::uint64_t line, const char* predicate, const char* subject, const char* object) {
    // The body has a predicate, subject and object but no id, so the relationship is anonymous.
    // Its diagnostics name it '<anonymous-relationship>'.
    const Json body = {{"predicate", predicate}, {"subject", subject}, {"object", object}};
    // The body is serialized to text so it has the same form as the hand-written bodies passed to
    // decl.
    return {"relationship", line, line, body.dump()};
}

// ---------------------------------------------------------------------------
// Configurations

TEST(Configurations, Diagnostics) {
    // First case: 'a' with no properties and 'b' with a sequence are each reported under M043. An
    // extends pointing at either is then reported as extending a non-configuration element, like
    // the one aimed at module 'm'. 'c' has three extends but gets no M065, since none of them
    // names an accepted base. Second case: a bare type string or a number is not a mapping, and a
    // missing or unresolved type counts as no declared type. Each default is checked against its
    // type: 70000 is past the u16 range, and 5 is not a string. 8080 passes.
    expect_step_diagnostics({
        {"no properties, properties not a mapping; extending them or a module",
         {decl("module", 9, R"({"id": "m"})"), decl("configuration", 10, R"({"id": "a"})"),
          decl("configuration", 11, R"({"id": "b", "properties": []})"),
          decl("configuration", 12, R"({"id": "c", "properties": {}})"), rel(20, "extends", "c", "a"),
          rel(21, "extends", "c", "b"), rel(22, "extends", "c", "m")},
         {at("VFG-M043", "configuration 'a' shall declare properties", "a", 10),
          at("VFG-M043", "configuration 'b.properties' shall be a mapping", "b", 11),
          at("VFG-M064", "configuration 'c' extends non-configuration element 'a'", "c", 20),
          at("VFG-M064", "configuration 'c' extends non-configuration element 'b'", "c", 21),
          at("VFG-M064", "configuration 'c' extends non-configuration element 'm'", "c", 22)}},
        {"properties: a bare type name, another value, no type, an unresolved type, a bad default",
         {decl("configuration", 10, R"({"id": "cfg", "properties": {
              "port": "u16", "n": 5, "host": {"default": "x"}, "peer": {"type": "Nope"},
              "limit": {"type": "u16", "default": 70000}, "ok": {"type": "u16", "default": 8080},
              "name": {"type": "string", "default": 5}}})")},
         {at("VFG-M019", "type-bearing property 'cfg.properties.n' has an invalid shape", "cfg", 10),
          at("VFG-M019", "type-bearing property 'cfg.properties.host.type' has an invalid shape", "cfg", 10),
          at("VFG-M020", "type reference 'cfg.properties.peer.type' does not resolve: 'Nope'", "cfg", 10),
          at("VFG-M043", "configuration property 'cfg.properties.port' shall be a mapping", "cfg", 10),
          at("VFG-M043", "configuration property 'cfg.properties.n' shall be a mapping", "cfg", 10),
          at("VFG-M043", "configuration property 'cfg.properties.host' shall declare a type", "cfg", 10),
          at("VFG-M043", "configuration property 'cfg.properties.peer' shall declare a type", "cfg", 10),
          at("VFG-M045", "configuration property 'cfg.properties.limit.default' is incompatible with its declared type",
             "cfg", 10),
          at("VFG-M045", "configuration property 'cfg.properties.name.default' is incompatible with its declared type",
             "cfg", 10)}},
        {"a second base, even the same one, is reported with its own span",
         {decl("configuration", 10, R"({"id": "a", "properties": {}})"),
          decl("configuration", 11, R"({"id": "b", "properties": {}})"),
          decl("configuration", 12, R"({"id": "c", "properties": {}})"), rel(20, "extends", "b", "a"),
          rel(21, "extends", "b", "a"), rel(22, "extends", "b", "c")},
         {at("VFG-M065", "configuration 'b' declares more than one base configuration", "b", 21),
          at("VFG-M065", "configuration 'b' declares more than one base configuration", "b", 22)}},
        {"every member of a cycle, in list order; one leading into it is no member",
         {decl("configuration", 10, R"({"id": "into", "properties": {}})"),
          decl("configuration", 11, R"({"id": "b", "properties": {}})"),
          decl("configuration", 12, R"({"id": "a", "properties": {}})"),
          decl("configuration", 13, R"({"id": "self", "properties": {}})"), rel(20, "extends", "into", "a"),
          rel(21, "extends", "a", "b"), rel(22, "extends", "b", "a"), rel(23, "extends", "self", "self")},
         {at("VFG-M066", "configuration inheritance cycle contains 'b'", "b", 11),
          at("VFG-M066", "configuration inheritance cycle contains 'a'", "a", 12),
          at("VFG-M066", "configuration inheritance cycle contains 'self'", "self", 13)}},
        {"an inherited property retyped, also through a named type; the same target under another text is no change",
         {decl("type", 9, R"({"id": "Port", "kind": "alias", "target": "u16"})"),
          decl("configuration", 10, R"({"id": "a", "properties": {"port": {"type": "u16"}, "p": {"type": "Port"}}})"),
          decl("configuration", 11, R"({"id": "b", "properties": {"port": {"type": "string"}, "p": {"type": "u16"}}})"),
          decl("configuration", 12, R"({"id": "c", "properties": {"p": {"type": "Port"}, "port": {"type": "u16"}}})"),
          rel(20, "extends", "b", "a"), rel(21, "extends", "c", "a")},
         {at("VFG-M067", "configuration 'b' changes inherited property 'port' type", "b", 11),
          at("VFG-M067", "configuration 'b' changes inherited property 'p' type", "b", 11)}},
        {"extends from another kind is not looked at",
         {decl("type", 10, R"({"id": "T", "kind": "opaque"})"),
          decl("configuration", 11, R"({"id": "a", "properties": {}})"), rel(20, "extends", "T", "a")},
         {}},
    });
}

// Two members of one properties mapping cannot share a name once read from
// YAML; a document built by other means still gets the repeat reported.
TEST(Configurations, DuplicatePropertyNames) {
    // The JSON parser would fold a repeated key, so the duplicate is added by hand after the
    // document is made.
    auto document = testing::make_document({decl(
        "configuration", 10, R"({"id": "cfg", "properties": {"port": {"type": "u16"}, "host": {"type": "string"}}})")});
    // Binds the parsed properties object itself, so the push below changes the document the steps
    // will read.
    auto& properties = document.declarations[0].value["properties"].get_ref<Json::object_t&>();
    // Pushing onto the object's underlying container skips the keyed insert that would replace
    // "port". The result is a real second member with the same name.
    properties.Container::push_back({"port", Json{{"type", "string"}}});
    // The document is moved in whole; the delegating constructor would rebuild it from Decls and
    // lose the added member.
    const Steps steps(std::move(document));
    EXPECT_EQ(describe_all(steps.state.diagnostics),
              describe_all(std::vector<Expected>{
                  at("VFG-M044", "configuration 'cfg' declares duplicate property 'port'", "cfg", 10)}));
    // ASSERT stops the test here, so the index 0 below never reads past an empty list.
    ASSERT_EQ(steps.model().configurations.size(), 1u);
    // Only the first "port" (type u16, reference 0) is kept, and "host" takes reference 1. The
    // repeat gets no record and no type reference. With no base, the effective properties equal
    // the own ones.
    EXPECT_EQ(
        one_line(steps.model().configurations[0]),
        R"({"element": 0,"configuration_id": "cfg",)"
        R"("properties": [{"name": "port","type_reference": 0},{"name": "host","type_reference": 1}],)"
        R"("effective_properties": [{"name": "port","type_reference": 0},{"name": "host","type_reference": 1}]})");
}

// "name owner.path default" for each effective property of `id`.
std::vector<std::string> effective_of(const CanonicalSystemModel& model, const std::string& id) {
    // Finds the configuration by id with a linear scan. Each effective property's type reference
    // supplies the id and path of the configuration that declared the type, so the output shows
    // where an inherited property came from. "-" marks a property with no default.
    for (const auto& configuration : model.configurations) {
        if (configuration.configuration_id != id) continue;
        std::vector<std::string> out;
        for (const auto& property : configuration.effective_properties) {
            const auto& reference = model.type_references[property.type_reference];
            out.push_back(property.name + " " + reference.owner_id + "." + reference.path + " " +
                          (property.default_ ? one_line(*property.default_) : "-"));
        }
        return out;
    }
    // An unknown id fails the test here. The empty result then also fails any comparison against
    // expected properties.
    ADD_FAILURE() << "no configuration " << id;
    return {};
}

// Returns the id of the base configuration by indexing model.elements with the base's ElementRef,
// or nullopt when there is no base.
std::optional<std::string> base_of(const CanonicalSystemModel& model, const std::string& id) {
    for (const auto& configuration : model.configurations) {
        if (configuration.configuration_id != id) continue;
        if (!configuration.base) return std::nullopt;
        return model.elements[configuration.base->index].id;
    }
    // A missing configuration returns nullopt like one with no base. Only this failure tells the
    // two apart when nullopt is expected.
    ADD_FAILURE() << "no configuration " << id;
    return std::nullopt;
}

// Inherited properties come first in base order, and new own properties are appended after them.
// An override keeps the inherited property's place but takes the overriding type reference. Trace
// for B: A gives a1, shared, a2. B's shared replaces A's in place, with owner B but A's default 2,
// and b1 goes last. C then puts its a1 (default 9) in place and appends c1 last, though C declares
// c1 first.
TEST(Configurations, EffectivePropertiesFollowTheBaseChain) {
    // Declared before their bases: each base is computed first.
    const Steps steps({
        decl("configuration", 10, R"({"id": "C", "properties": {
             "c1": {"type": "bool"}, "a1": {"type": "u8", "default": 9}}})"),
        decl("configuration", 11, R"({"id": "B", "properties": {
             "b1": {"type": "string", "default": "x"}, "shared": {"type": "u16"}}})"),
        decl("configuration", 12, R"({"id": "A", "properties": {
             "a1": {"type": "u8", "default": 1}, "shared": {"type": "u16", "default": 2}, "a2": {"type": "i8"}}})"),
        rel(20, "extends", "C", "B"),
        rel(21, "extends", "B", "A"),
    });
    // Any diagnostic here would mean the chain was not read as valid. The JSON is printed so the
    // cause shows in the failure.
    ASSERT_TRUE(steps.state.diagnostics.empty()) << diagnostics_to_json(steps.state.diagnostics);
    // All lookups below go through effective_of and base_of, which search by id, so the order of
    // model.configurations does not affect them.
    const auto& model = steps.model();
    EXPECT_EQ(effective_of(model, "A"), (std::vector<std::string>{
                                            R"(a1 A.properties.a1.type {"kind": "unsigned","value": 1})",
                                            R"(shared A.properties.shared.type {"kind": "unsigned","value": 2})",
                                            "a2 A.properties.a2.type -",
                                        }));
    // An override without a default keeps the inherited one.
    EXPECT_EQ(effective_of(model, "B"), (std::vector<std::string>{
                                            R"(a1 A.properties.a1.type {"kind": "unsigned","value": 1})",
                                            R"(shared B.properties.shared.type {"kind": "unsigned","value": 2})",
                                            "a2 A.properties.a2.type -",
                                            R"(b1 B.properties.b1.type {"kind": "string","value": "x"})",
                                        }));
    // C's own a1 wins over A's, while shared and a2 still carry the owners and defaults from B and
    // A.
    EXPECT_EQ(effective_of(model, "C"), (std::vector<std::string>{
                                            R"(a1 C.properties.a1.type {"kind": "unsigned","value": 9})",
                                            R"(shared B.properties.shared.type {"kind": "unsigned","value": 2})",
                                            "a2 A.properties.a2.type -",
                                            R"(b1 B.properties.b1.type {"kind": "string","value": "x"})",
                                            "c1 C.properties.c1.type -",
                                        }));
    // Each configuration records only its direct base, not the whole chain.
    EXPECT_EQ(base_of(model, "C"), "B");
    EXPECT_EQ(base_of(model, "B"), "A");
    EXPECT_EQ(base_of(model, "A"), std::nullopt);
    // Own properties stay as declared.
    EXPECT_EQ(one_line(model.configurations[0].properties),
              R"([{"name": "c1","type_reference": 0},)"
              R"({"name": "a1","type_reference": 1,"default": {"kind": "unsigned","value": 9}}])");
}

// Neither retyping nor a cycle stops a record. A retyped property keeps the base's entry: B's port
// stays A's u16 with default 80, while B's new x is appended. P and Q form a cycle, so each keeps
// only its own property, yet each still records the other as its base. R leads into the cycle
// without being part of it. It inherits P's own p, but nothing from Q.
TEST(Configurations, RetypedAndCyclicConfigurationsInheritWhatTheRulesSay) {
    const Steps steps({
        decl("configuration", 10, R"({"id": "A", "properties": {"port": {"type": "u16", "default": 80}}})"),
        decl("configuration", 11, R"({"id": "B", "properties": {"port": {"type": "string"}, "x": {"type": "u8"}}})"),
        decl("configuration", 12, R"({"id": "P", "properties": {"p": {"type": "u8"}}})"),
        decl("configuration", 13, R"({"id": "Q", "properties": {"q": {"type": "u8"}}})"),
        decl("configuration", 14, R"({"id": "R", "properties": {"r": {"type": "u8"}}})"),
        rel(20, "extends", "B", "A"),
        rel(21, "extends", "P", "Q"),
        rel(22, "extends", "Q", "P"),
        rel(23, "extends", "R", "P"),
    });
    // No diagnostics are checked here; the Diagnostics test covers the M067 retype and the M066
    // cycle reports.
    const auto& model = steps.model();
    EXPECT_EQ(effective_of(model, "B"), (std::vector<std::string>{
                                            R"(port A.properties.port.type {"kind": "unsigned","value": 80})",
                                            "x B.properties.x.type -",
                                        }));
    EXPECT_EQ(effective_of(model, "P"), (std::vector<std::string>{"p P.properties.p.type -"}));
    EXPECT_EQ(effective_of(model, "Q"), (std::vector<std::string>{"q Q.properties.q.type -"}));
    // R gets p from P and then its own r. Q's q does not pass through, because P's effective list
    // inside the cycle holds only p.
    EXPECT_EQ(effective_of(model, "R"),
              (std::vector<std::string>{"p P.properties.p.type -", "r R.properties.r.type -"}));
    // Bases inside a cycle are recorded as declared, so each member points at the other.
    EXPECT_EQ(base_of(model, "P"), "Q");
    EXPECT_EQ(base_of(model, "Q"), "P");
}

// Configurations c0 extends c1 extends ... extends c(n-1): every walk over the
// chain is a loop, so its depth is no matter for the stack.
std::vector<Decl> configuration_chain(std::size_t count, bool closed) {
    // At most count configurations plus count relationships, so one reservation covers both loops.
    std::vector<Decl> decls;
    decls.reserve(2 * count);
    // Only the last configuration, c(count-1), has a property: p of type u8 with default 1. Every
    // other one has an empty mapping. Any inherited property must therefore travel the whole
    // chain.
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "c" + std::to_string(i);
        decls.push_back(decl("configuration", 10,
                             i + 1 == count
                                 ? R"({"id": ")" + id + R"(", "properties": {"p": {"type": "u8", "default": 1}}})"
                                 : R"({"id": ")" + id + R"(", "properties": {}})"));
    }
    // An open chain links each ci to c(i+1) for i up to count-2. A closed one also runs i =
    // count-1, and the modulo wraps it back to c0. For count 3 closed: c0→c1, c1→c2, c2→c0.
    for (std::size_t i = 0; i + 1 < count || (closed && i < count); ++i) {
        const std::string subject = "c" + std::to_string(i);
        const std::string object = "c" + std::to_string((i + 1) % count);
        decls.push_back(rel(20, "extends", subject.c_str(), object.c_str()));
    }
    return decls;
}

// With 100000 configurations, any walk that recursed once per link would go that deep on the call
// stack.
TEST(Configurations, DeepChainsAndLongCyclesNeedNoRecursion) {
    constexpr std::size_t kDepth = 100000;
    {
        // Open chain: every configuration reaches c99999's p through its bases.
        const Steps steps(configuration_chain(kDepth, false));
        EXPECT_TRUE(steps.state.diagnostics.empty());
        const auto& configurations = steps.model().configurations;
        ASSERT_EQ(configurations.size(), kDepth);
        for (const auto& configuration : configurations) {
            ASSERT_EQ(configuration.effective_properties.size(), 1u) << configuration.configuration_id;
        }
        // c0 is 99999 links from the declaring configuration, and it still shows c99999 as the
        // owner and 1 as the default.
        EXPECT_EQ(effective_of(steps.model(), "c0"),
                  (std::vector<std::string>{R"(p c99999.properties.p.type {"kind": "unsigned","value": 1})"}));
    }
    {
        // Closed chain: every configuration is in the one cycle.
        const Steps steps(configuration_chain(kDepth, true));
        // One M066 per member, reported in declaration order from c0 to c99999.
        ASSERT_EQ(steps.state.diagnostics.size(), kDepth);
        EXPECT_EQ(steps.state.diagnostics.front().message, "configuration inheritance cycle contains 'c0'");
        EXPECT_EQ(steps.state.diagnostics.back().message, "configuration inheritance cycle contains 'c99999'");
        // Cycle members keep only their own properties. c0 declares none, so its effective list is
        // empty.
        EXPECT_TRUE(steps.model().configurations.front().effective_properties.empty());
    }
}

// ---------------------------------------------------------------------------
// Function contracts

// A module "m", an interface "i" contained by it and exposing nothing, and `decls`.
std::vector<Decl> owners(std::vector<Decl> decls) {
    // The Records test relies on m, i and E being elements 0, 1 and 2: owner 0 is m,
    // owner_interface 1 is i, and error element 2 is E. The first added function is then element
    // 3.
    std::vector<Decl> all = {decl("module", 1, R"({"id": "m"})"), decl("interface", 2, R"({"id": "i"})"),
                             decl("type", 3, R"({"id": "E", "kind": "opaque"})"), rel(4, "contains", "m", "i")};
    // The added declarations follow the fixed ones, which keeps the indices above stable.
    all.insert(all.end(), decls.begin(), decls.end());
    return all;
}

// First case: contains from function to function is illegal (M013, no element, since the
// relationship is anonymous) and is dropped. That leaves f and g with no owner (M031). Second
// case: every owner is listed in relationship order, repeats included, and the bad invocation and
// receiver values go unreported. Third case: g is exposed twice by its own interface and is still
// reported under M024, next to the M056 on the second exposes.
TEST(FunctionContracts, Diagnostics) {
    // Parameter items are checked one by one. A non-mapping item, a missing name, a blank name or
    // a non-string name is each reported by index. A name repeated any number of times gives one
    // M025, even if the first use has an unresolved type. " a" counts as a different name from
    // "a". Any sequence under returns is an invalid shape for the type step, and only more than
    // one value also gets M026. Invocation and receiver are matched exactly, by case and leading
    // blank. In the errors list, each bad item is reported, a repeated "E" is not, and a non-type
    // target gets M030.
    expect_step_diagnostics({
        {"no owner: none at all, or only a contains that was dropped",
         owners({decl("function", 10, R"({"id": "f"})"), decl("function", 11, R"({"id": "g"})"),
                 rel(20, "contains", "f", "g")}),
         {Expected{"VFG-M013",
                   "relationship '<anonymous-relationship>' predicate 'contains' is not legal from 'function' to "
                   "'function'",
                   std::nullopt,
                   {{20, 20}}},
          at("VFG-M031", "function 'f' shall be contained by exactly one system, module, or interface", "f", 10),
          at("VFG-M031", "function 'g' shall be contained by exactly one system, module, or interface", "g", 11)}},
        {"several owners, in relationship order, repeats kept; nothing else is checked",
         owners({decl("function", 10, R"({"id": "f", "invocation": 5})"),
                 decl("function", 11, R"({"id": "g", "receiver": 5})"), rel(20, "contains", "m", "f"),
                 rel(21, "contains", "i", "f"), rel(22, "contains", "m", "g"), rel(23, "contains", "m", "g")}),
         {at("VFG-M032", "function 'f' has multiple containment owners: m, i", "f", 10),
          at("VFG-M032", "function 'g' has multiple containment owners: m, m", "g", 11)}},
        {"an interface-owned function not exposed, exposed twice, or exposed by another interface",
         owners({decl("interface", 5, R"({"id": "j"})"), rel(6, "contains", "m", "j"),
                 decl("function", 10, R"({"id": "f"})"), decl("function", 11, R"({"id": "g"})"),
                 decl("function", 12, R"({"id": "h"})"), rel(20, "contains", "i", "f"), rel(21, "contains", "i", "g"),
                 rel(22, "exposes", "i", "g"), rel(23, "exposes", "i", "g"), rel(24, "contains", "i", "h"),
                 rel(25, "exposes", "j", "h")}),
         {at("VFG-M024", "interface-owned function 'f' shall be exposed by the same interface", "f", 10),
          at("VFG-M024", "interface-owned function 'g' shall be exposed by the same interface", "g", 11),
          at("VFG-M024", "interface-owned function 'h' shall be exposed by the same interface", "h", 12),
          at("VFG-M056", "interface 'i' exposes function 'g' more than once", "i", 23)}},
        {"a free function exposed by an interface",
         owners({decl("function", 10, R"({"id": "f"})"), rel(20, "contains", "m", "f"), rel(21, "exposes", "i", "f")}),
         {at("VFG-M024", "free function 'f' owned by a system or module shall not be exposed by an interface", "f",
             10)}},
        {"parameters of neither form: later problems are still reported",
         owners({decl("function", 10, R"({"id": "f", "parameters": 5, "return_type": "u8", "returns": "u8",
                                          "errors": 7, "invocation": "Sync", "receiver": "owned"})"),
                 rel(20, "contains", "m", "f")}),
         {at("VFG-M019", "type-bearing property 'f.parameters' has an invalid shape", "f", 10),
          Expected{"VFG-M024", "function parameters shall be a mapping or sequence", "f", {{10, 10}}},
          at("VFG-M026", "function 'f' shall declare either 'return_type' or 'returns', not both", "f", 10),
          at("VFG-M029", "function 'f' errors shall be a string or sequence of strings", "f", 10),
          at("VFG-M027", "function 'f' uses invalid invocation mode 'Sync'", "f", 10),
          at("VFG-M028", "function 'f' uses invalid receiver mode 'owned'", "f", 10)}},
        {"sequence items: not a mapping, no name, blank name, repeated names; a leading blank makes another name",
         owners({decl("function", 10, R"({"id": "f", "parameters": [
                     5, {"type": "u8"}, {"name": "  ", "type": "u8"}, {"name": 3, "type": "u8"},
                     {"name": "a", "type": "u8"}, {"name": "b", "type": "u8"}, {"name": "a", "type": "u16"},
                     {"name": " a", "type": "u8"}, {"name": "c", "type": "Nope"}, {"name": "c", "type": "u8"}]})"),
                 rel(20, "contains", "m", "f")}),
         {at("VFG-M019", "type-bearing property 'f.parameters[0]' has an invalid shape", "f", 10),
          at("VFG-M020", "type reference 'f.parameters[8].type' does not resolve: 'Nope'", "f", 10),
          at("VFG-M024", "function parameter at index 0 shall be a mapping", "f", 10),
          at("VFG-M024", "function parameter at index 1 shall define a non-empty name", "f", 10),
          at("VFG-M024", "function parameter at index 2 shall define a non-empty name", "f", 10),
          at("VFG-M024", "function parameter at index 3 shall define a non-empty name", "f", 10),
          at("VFG-M025", "function 'f' declares duplicate parameter name 'a'", "f", 10),
          at("VFG-M025", "function 'f' declares duplicate parameter name 'c'", "f", 10)}},
        {"returns as a sequence: more than one value is reported here, any sequence by the type step",
         owners({decl("function", 10, R"({"id": "f", "returns": ["u8", "u16", "u32"]})"),
                 decl("function", 11, R"({"id": "g", "returns": ["u8"]})"),
                 decl("function", 12, R"({"id": "h", "returns": []})"), rel(20, "contains", "m", "f"),
                 rel(21, "contains", "m", "g"), rel(22, "contains", "m", "h")}),
         {at("VFG-M019", "type-bearing property 'f.returns' has an invalid shape", "f", 10),
          at("VFG-M019", "type-bearing property 'g.returns' has an invalid shape", "g", 11),
          at("VFG-M019", "type-bearing property 'h.returns' has an invalid shape", "h", 12),
          at("VFG-M026", "function 'f' shall declare zero or one return value, found 3", "f", 10)}},
        {"invocation and receiver: not strings, wrong case, leading blank",
         owners({decl("function", 10, R"({"id": "f", "invocation": true, "receiver": false})"),
                 decl("function", 11, R"({"id": "g", "invocation": " async", "receiver": "Mutable"})"),
                 rel(20, "contains", "m", "f"), rel(21, "contains", "m", "g")}),
         {at("VFG-M027", "function 'f' invocation shall be a string", "f", 10),
          at("VFG-M028", "function 'f' receiver shall be a string", "f", 10),
          at("VFG-M027", "function 'g' uses invalid invocation mode ' async'", "g", 11),
          at("VFG-M028", "function 'g' uses invalid receiver mode 'Mutable'", "g", 11)}},
        {"error references: not strings, blank, unknown, empty, of another kind",
         owners({decl("function", 10, R"({"id": "f", "errors": ["E", 3, "", "  ", null, "Missing", "m", "E"]})"),
                 decl("function", 11, R"({"id": "g", "errors": ""})"),
                 decl("function", 12, R"({"id": "h", "errors": "i"})"), rel(20, "contains", "m", "f"),
                 rel(21, "contains", "m", "g"), rel(22, "contains", "m", "h")}),
         {at("VFG-M029", "function 'f' error references shall be non-empty strings", "f", 10),
          at("VFG-M029", "function 'f' error references shall be non-empty strings", "f", 10),
          at("VFG-M029", "function 'f' error references shall be non-empty strings", "f", 10),
          at("VFG-M029", "function 'f' error references shall be non-empty strings", "f", 10),
          at("VFG-M029", "function 'f' error type does not resolve: 'Missing'", "f", 10),
          at("VFG-M030", "function 'f' error reference 'm' targets kind 'module', not a type", "f", 10),
          at("VFG-M029", "function 'g' error type does not resolve: ''", "g", 11),
          at("VFG-M030", "function 'h' error reference 'i' targets kind 'interface', not a type", "h", 12)}},
    });
}

// The contract of `id` on one line, or "none".
std::string contract_of(const CanonicalSystemModel& model, const std::string& id) {
    // Serializes the first contract whose function_id matches. "none" means the function got no
    // contract record.
    for (const auto& contract : model.function_contracts) {
        if (contract.function_id == id) return one_line(contract);
    }
    return "none";
}

// Parameters in mapping form accept a bare type name, unlike configuration properties. "optional"
// counts only when it is true, so "yes" gives false without a diagnostic. "gone": 5 is reported
// and dropped without a type reference, so count, hint, flag and return_type take references 0 to
// 3. The step accepts "sync" and "async", which InvocationMode::parse rejects below. A missing
// receiver becomes none.
TEST(FunctionContracts, Records) {
    // The functions map, seq, bare, one and bad become elements 3 to 7, after m, i and E.
    const Steps steps(owners({
        // Mapping form: a bare type name, a mapping with optional and a written null default.
        decl("function", 10, R"({"id": "map", "parameters": {"count": "u32",
             "hint": {"type": "E", "optional": true, "default": null}, "flag": {"type": "bool", "optional": "yes"},
             "gone": 5}, "return_type": {"type": "u8"}, "invocation": "sync"})"),
        // Sequence form; returns as a type name; errors repeated; async and immutable.
        decl("function", 11, R"({"id": "seq", "parameters": [{"name": "b", "type": "u8", "default": {"z": 1, "a": 2}},
             {"name": "a", "type": "E", "optional": false}], "returns": "E", "errors": ["E", "E"],
             "invocation": "async", "receiver": "immutable"})"),
        decl("function", 12, R"({"id": "bare", "invocation": "asynchronous", "receiver": "mutable"})"),
        decl("function", 13, R"({"id": "one", "invocation": "oneway", "receiver": "none", "returns": {"type": "E"}})"),
        decl("function", 14, R"({"id": "bad", "receiver": "Mutable"})"),
        rel(20, "contains", "m", "map"),
        rel(21, "contains", "i", "seq"),
        rel(22, "exposes", "i", "seq"),
        rel(23, "contains", "m", "bare"),
        rel(24, "contains", "m", "one"),
        rel(25, "contains", "m", "bad"),
    }));
    const auto& model = steps.model();
    // Only the bad parameter and the bad receiver are reported. Every other value in these
    // functions is accepted.
    EXPECT_EQ(describe_all(steps.state.diagnostics),
              describe_all(std::vector<Expected>{
                  at("VFG-M019", "type-bearing property 'map.parameters.gone' has an invalid shape", "map", 10),
                  at("VFG-M028", "function 'bad' uses invalid receiver mode 'Mutable'", "bad", 14)}));
    EXPECT_EQ(contract_of(model, "map"), R"({"function": 3,"function_id": "map","owner": 0,"parameters": [)"
                                         R"({"name": "count","type_reference": 0,"optional": false},)"
                                         R"({"name": "hint","type_reference": 1,"optional": true,"default": null},)"
                                         R"({"name": "flag","type_reference": 2,"optional": false}],)"
                                         R"("return_type": 3,"invocation": "synchronous","receiver": "none"})");
    // seq is owned and exposed by i, so both owner and owner_interface are 1. Its mapping default
    // keeps the written key order z, a. Both repeated "E" errors are kept and resolve to element
    // 2.
    EXPECT_EQ(contract_of(model, "seq"),
              R"({"function": 4,"function_id": "seq","owner": 1,"owner_interface": 1,"parameters": [)"
              R"({"name": "b","type_reference": 4,"optional": false,"default": {"z": 1,"a": 2}},)"
              R"({"name": "a","type_reference": 5,"optional": false}],"return_type": 6,)"
              R"("errors": [{"textual": "E","element": 2},{"textual": "E","element": 2}],)"
              R"("invocation": "asynchronous","receiver": "immutable"})");
    // With no parameters, return value or errors, only the parameters list and the two modes are
    // written.
    EXPECT_EQ(contract_of(model, "bare"), R"({"function": 5,"function_id": "bare","owner": 0,"parameters": [],)"
                                          R"("invocation": "asynchronous","receiver": "mutable"})");
    EXPECT_EQ(contract_of(model, "one"),
              R"({"function": 6,"function_id": "one","owner": 0,"parameters": [],"return_type": 7,)"
              R"("invocation": "oneway","receiver": "none"})");
    // An invalid receiver leaves the function without a contract, not with a default receiver.
    EXPECT_EQ(contract_of(model, "bad"), "none");
    // The path of a return type reference records which key held it: return_type in map, returns
    // in one.
    EXPECT_EQ(model.type_references[3].path, "return_type.type");
    EXPECT_EQ(model.type_references[7].path, "returns.type");
}

// ---------------------------------------------------------------------------
// Interfaces

TEST(Interfaces, Diagnostics) {
    expect_step_diagnostics({
        {"repeated providers, implementations and exposed functions, each with the repeating span",
         {decl("module", 1, R"({"id": "m"})"), decl("interface", 2, R"({"id": "I"})"),
          decl("implementation", 3, R"({"id": "impl"})"), decl("function", 4, R"({"id": "f"})"),
          rel(5, "contains", "I", "f"), rel(10, "provides", "m", "I"), rel(11, "provides", "m", "I"),
          rel(12, "realizes", "impl", "I"), rel(13, "exposes", "I", "f"), rel(14, "realizes", "impl", "I"),
          rel(15, "exposes", "I", "f"), rel(16, "exposes", "I", "f")},
         {at("VFG-M024", "interface-owned function 'f' shall be exposed by the same interface", "f", 4),
          at("VFG-M057", "interface 'I' declares provider 'm' more than once", "I", 11),
          at("VFG-M058", "interface 'I' is realized by implementation 'impl' more than once", "I", 14),
          at("VFG-M056", "interface 'I' exposes function 'f' more than once", "I", 15),
          at("VFG-M056", "interface 'I' exposes function 'f' more than once", "I", 16)}},
    });
}

TEST(Interfaces, RecordsListRelatedElementsInRelationshipOrder) {
    const Steps steps({
        decl("module", 1, R"({"id": "m1"})"),
        decl("module", 2, R"({"id": "m2"})"),
        decl("interface", 3, R"({"id": "I"})"),
        decl("interface", 4, R"({"id": "J"})"),
        decl("interface", 5, R"({"id": "K"})"),
        decl("function", 6, R"({"id": "f"})"),
        decl("function", 7, R"({"id": "g"})"),
        decl("implementation", 8, R"({"id": "x"})"),
        rel(10, "provides", "m2", "I"),
        rel(11, "provides", "m1", "I"),
        rel(12, "exposes", "I", "g"),
        rel(13, "exposes", "J", "f"),
        rel(14, "provides", "m2", "I"),
        rel(15, "realizes", "x", "J"),
    });
    const auto& interfaces = steps.model().interfaces;
    ASSERT_EQ(interfaces.size(), 3u);
    EXPECT_EQ(one_line(interfaces[0]),
              R"({"element": 2,"interface_id": "I","providers": [1,0],"exposed_functions": [6]})");
    EXPECT_EQ(one_line(interfaces[1]),
              R"({"element": 3,"interface_id": "J","exposed_functions": [5],"implementations": [7]})");
    EXPECT_EQ(one_line(interfaces[2]), R"({"element": 4,"interface_id": "K"})");
    ASSERT_EQ(steps.state.diagnostics.size(), 3u);
    EXPECT_EQ(testing::describe(steps.state.diagnostics[2]),
              "VFG-M057 \"interface 'I' declares provider 'm2' more than once\" element='I' lines=14-14");
}

// ---------------------------------------------------------------------------
// JSON

TEST(ContractJson, OptionalMembersAreLeftOut) {
    // Fields follow the JSON order: function, function_id, owner, owner_interface, parameters,
    // return_type, errors, invocation, receiver. owner_interface and return_type are left out when
    // nullopt, and errors when empty, but parameters is written even when empty.
    CanonicalFunctionContract contract{ElementRef{3}, "ping", ElementRef{1},          std::nullopt,         {},
                                       std::nullopt,  {},     InvocationMode::Oneway, ReceiverMode::Mutable};
    EXPECT_EQ(one_line(contract), R"({"function": 3,"function_id": "ping","owner": 1,"parameters": [],)"
                                  R"("invocation": "oneway","receiver": "mutable"})");
    contract.owner_interface = ElementRef{1};
    contract.return_type = 0;
    contract.errors.push_back({"Oops", ElementRef{9}});
    EXPECT_EQ(one_line(contract),
              R"({"function": 3,"function_id": "ping","owner": 1,"owner_interface": 1,"parameters": [],)"
              R"("return_type": 0,"errors": [{"textual": "Oops","element": 9}],)"
              R"("invocation": "oneway","receiver": "mutable"})");

    // All three related-element lists are empty here, so none of them is written.
    EXPECT_EQ(one_line(CanonicalInterface{ElementRef{2}, "Api", {}, {}, {}}),
              R"({"element": 2,"interface_id": "Api"})");

    // A configuration always writes both property lists, even when empty. Only base is left out,
    // when nullopt.
    CanonicalConfiguration configuration{ElementRef{5}, "cfg", std::nullopt, {}, {}};
    EXPECT_EQ(one_line(configuration),
              R"({"element": 5,"configuration_id": "cfg","properties": [],"effective_properties": []})");
    configuration.base = ElementRef{4};
    // A property with no default writes no default member.
    configuration.properties.push_back({"port", 2, std::nullopt});
    // A CanonicalValue default writes as an object with a kind, {"kind": "null"}. A parameter's
    // JSON default writes a bare null instead, as PrettyLayout shows.
    configuration.effective_properties.push_back({"port", 2, CanonicalValue{CanonicalValue::Null{}}});
    EXPECT_EQ(
        one_line(configuration),
        R"({"element": 5,"configuration_id": "cfg","base": 4,"properties": [{"name": "port","type_reference": 2}],)"
        R"("effective_properties": [{"name": "port","type_reference": 2,"default": {"kind": "null"}}]})");
}

// The JsonWriter layout uses two-space indents and one member per line, and ends after the closing
// brace with no newline.
TEST(ContractJson, PrettyLayout) {
    CanonicalFunctionContract contract{
        ElementRef{3},     "ping", ElementRef{1}, std::nullopt, {}, std::nullopt, {}, InvocationMode::Synchronous,
        ReceiverMode::None};
    // An explicit JSON null default is written as "default": null, not left out as a missing
    // default would be.
    contract.parameters.push_back(CanonicalParameter{"n", 0, true, Json(nullptr)});
    std::string out;
    JsonWriter w(out);
    write_json(w, contract);
    EXPECT_EQ(out, R"({
  "function": 3,
  "function_id": "ping",
  "owner": 1,
  "parameters": [
    {
      "name": "n",
      "type_reference": 0,
      "optional": true,
      "default": null
    }
  ],
  "invocation": "synchronous",
  "receiver": "none"
})");
}

// all() gives the modes in a fixed order with their written spellings. parse takes only those
// exact spellings: the "async" the contract step accepts, and "Mutable" in any other case, both
// give nullopt.
TEST(ContractVocabularies, SpellingsInOrder) {
    std::vector<std::string> invocations;
    for (const auto mode : InvocationMode::all()) invocations.emplace_back(mode.as_str());
    EXPECT_EQ(invocations, (std::vector<std::string>{"synchronous", "asynchronous", "oneway"}));
    std::vector<std::string> receivers;
    for (const auto mode : ReceiverMode::all()) receivers.emplace_back(mode.as_str());
    EXPECT_EQ(receivers, (std::vector<std::string>{"none", "immutable", "mutable"}));
    EXPECT_EQ(InvocationMode::parse("oneway"), InvocationMode::Oneway);
    EXPECT_EQ(InvocationMode::parse("async"), std::nullopt);
    EXPECT_EQ(ReceiverMode::parse("Mutable"), std::nullopt);
}

}  // namespace
}  // namespace vf::model
