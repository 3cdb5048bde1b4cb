// The texts of the projection and implementation crates: package names, the
// two Cargo.toml templates, the implementation's main.rs, the dependency path,
// and the check of names read back from projection.json.

#include "rust_projection/crate_templates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vf::rust {
namespace {

using S = RustType::Scalar;

TEST(CargoPackageName, MapsEveryCharacterAndPrefixesWhatCargoRefuses) {
    // Each case checks three things: the mapping, that mapping the result again changes nothing,
    // and that the result passes is_cargo_package_name. Letters are lowercased, space and '.'
    // become '-', and digits, '_' and '-' stay. Each non-ASCII character becomes one '-' whatever
    // its UTF-8 length, so Ünïcode gives -n-code, which then takes vf- because of its leading '-'.
    // Keywords are checked after lowercasing, so Self becomes vf-self.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"My Project.v2", "my-project-v2"},
        {"hello_world-2", "hello_world-2"},
        {"", "vellumforge"},
        {"_private", "_private"},
        // Cargo wants a letter or '_' first, and no keyword as crate name.
        {"Ünïcode", "vf--n-code"},
        {"2024-plan", "vf-2024-plan"},
        {"-x", "vf--x"},
        {"type", "vf-type"},
        {"Self", "vf-self"},
        {"_", "vf-_"},
    };
    for (const auto& [name, want] : cases) {
        const std::string got = cargo_package_name(name);
        EXPECT_EQ(got, want) << name;
        // Idempotence needs every prefixed result to be valid already, so a second pass never
        // stacks another vf-.
        EXPECT_EQ(cargo_package_name(got), got) << "not idempotent for " << name;
        EXPECT_TRUE(is_cargo_package_name(got)) << got;
    }
}

TEST(CargoPackageName, RecognisesWhatMayBeWritten) {
    for (const char* good : {"hello", "hello-system", "a_b-9", "_x"}) EXPECT_TRUE(is_cargo_package_name(good)) << good;
    // Rejected: a digit or '-' first, spaces, quotes, control characters, '.', non-ASCII, keywords
    // such as fn, and a lone '_', while _x is accepted.
    for (const char* bad : {"", "9a", "-a", "a b", "a\"b", "a\n", "fn", "a.b", "é", "_"}) {
        EXPECT_FALSE(is_cargo_package_name(bad)) << bad;
    }
    // crate_identifier maps '-' to '_', the form in which Rust code names the crate, as in use
    // hello_system::*.
    EXPECT_EQ(crate_identifier("hello-system"), "hello_system");
}

TEST(CargoTemplates, ProjectionAndImplementationManifests) {
    // Both manifests end with an empty [workspace] table, which makes each crate its own workspace
    // root instead of joining an enclosing one.
    EXPECT_EQ(projection_crate_cargo_toml("my-project"),
              "[package]\nname = \"my-project\"\nversion = \"0.1.0\"\nedition = \"2024\"\npublish = false\n\n"
              "[lib]\npath = \"src/lib.rs\"\n\n[workspace]\n");
    // The dependency key is the projection's package name, and its path is given relative, exactly
    // as passed.
    EXPECT_EQ(implementation_cargo_toml("demo-implementation", "hello-system", "../../projected/rust"),
              "[package]\nname = \"demo-implementation\"\nversion = \"0.1.0\"\nedition = \"2024\"\npublish = false\n\n"
              "[dependencies]\nhello-system = { path = \"../../projected/rust\" }\n\n[workspace]\n");
    // A path is a TOML string: quotes and backslashes are escaped.
    EXPECT_NE(implementation_cargo_toml("a", "b", "x\"y").find("path = \"x\\\"y\""), std::string::npos);
}

RustFunction method(std::string name, RustReceiver receiver, std::vector<RustParameter> parameters,
                    RustFunctionReturn returns, RustInvocation invocation = RustInvocation::Synchronous) {
    // source_id is copied from name before name is moved into f.name; in the other order source_id
    // would get a moved-from string.
    RustFunction f;
    f.source_id = name;
    f.name = std::move(name);
    f.receiver = receiver;
    f.invocation = invocation;
    f.parameters = std::move(parameters);
    f.returns = std::move(returns);
    return f;
}

RustProjectionModel model_with(std::vector<RustTrait> traits) {
    // Struct T shows in no expected template, so only trait items produce impl code; it sits first
    // to show that other items are passed over.
    RustProjectionModel model;
    model.items.emplace_back(RustStruct{"T", "T", RustVisibility::Public, {}});
    for (auto& trait : traits) model.items.emplace_back(std::move(trait));
    return model;
}

TEST(ImplementationTemplate, OneTraitWithOneMethod) {
    const auto model = model_with({RustTrait{
        "Greeting",
        "Greeting",
        RustVisibility::Public,
        {method("hello", RustReceiver::Shared, {}, RustFunctionReturn{RustFunctionReturn::Value{S::String}})}}});
    EXPECT_EQ(render_rust_dependency_implementation_template(model, "hello"),
              "use hello::*;\n"
              "\n"
              "struct GreetingImpl;\n"
              "\n"
              "impl Greeting for GreetingImpl {\n"
              "    fn hello(&self) -> String {\n"
              "        todo!(\"implement Greeting::hello\")\n"
              "    }\n"
              "}\n"
              "\n"
              "fn main() {\n"
              "    let _greeting = GreetingImpl;\n"
              "    println!(\"VellumForge Rust implementation template is ready.\");\n"
              "}\n");
}

TEST(ImplementationTemplate, WithoutTraits) {
    // With no traits only the use line and main's message remain, with no struct and no binding.
    EXPECT_EQ(render_rust_dependency_implementation_template(model_with({}), "x"),
              "use x::*;\n\nfn main() {\n    println!(\"VellumForge Rust implementation template is ready.\");\n}\n");
}

TEST(ImplementationTemplate, SignatureForms) {
    RustFunctionReturn::Result fault;
    // g has two errors yet renders as Result<(), Fault>: the first error names the Err type, and a
    // Result with no ok gives ().
    fault.errors = {{"Fault", "Fault"}, {"Other", "Other"}};
    RustFunctionReturn::Result value_or_fault;
    value_or_fault.ok = RustType::named("Order");
    value_or_fault.errors = {{"Fault", "Fault"}};
    const auto model = model_with({RustTrait{
        "Api",
        "Api",
        RustVisibility::Public,
        {
            method("f", RustReceiver::Mutable, {{"a", S::U8, false}, {"b", S::String, false}},
                   RustFunctionReturn{RustFunctionReturn::Unit{}}),
            method("g", RustReceiver::None, {{"limit", RustType::option(S::U32), true}}, RustFunctionReturn{fault}),
            method("h", RustReceiver::Shared, {}, RustFunctionReturn{value_or_fault}, RustInvocation::Asynchronous),
            method("k", RustReceiver::None, {}, RustFunctionReturn{RustFunctionReturn::Value{RustType::vec(S::U8)}},
                   RustInvocation::Oneway),
        }}});
    EXPECT_EQ(render_rust_dependency_implementation_template(model, "api"),
              "use api::*;\n\nstruct ApiImpl;\n\nimpl Api for ApiImpl {\n"
              "    fn f(&mut self, a: u8, b: String) {\n"
              "        let _ = &a;\n"
              "        let _ = &b;\n"
              "        todo!(\"implement Api::f\")\n"
              "    }\n"
              "    fn g(limit: Option<u32>) -> Result<(), Fault> {\n"
              "        let _ = &limit;\n"
              "        todo!(\"implement Api::g\")\n"
              "    }\n"
              "    async fn h(&self) -> Result<Order, Fault> {\n"
              "        todo!(\"implement Api::h\")\n"
              "    }\n"
              "    fn k() -> Vec<u8> {\n"
              "        todo!(\"implement Api::k\")\n"
              "    }\n"
              "}\n\n"
              "fn main() {\n    let _api = ApiImpl;\n"
              "    println!(\"VellumForge Rust implementation template is ready.\");\n}\n");
}

TEST(ImplementationTemplate, NamesThatCannotBeWrittenAreFound) {
    // Each case is a one-trait model with one method, and the expected value is the first name
    // that cannot be written into Rust source, or nullopt when all can.
    auto trait_with = [](std::string trait, std::string method_name, std::vector<RustParameter> parameters,
                         RustFunctionReturn returns) {
        return model_with({RustTrait{
            trait,
            trait,
            RustVisibility::Public,
            {method(std::move(method_name), RustReceiver::Shared, std::move(parameters), std::move(returns))}}});
    };
    const RustFunctionReturn unit{RustFunctionReturn::Unit{}};
    RustFunctionReturn::Result bad_error;
    bad_error.errors = {{"E", "E}; fn x() {"}};
    // Names are checked wherever they occur: trait, method, parameter, a named type nested inside
    // Vec and Option (X<Y>), an empty named type, and an error; for the error pair the second
    // member is the one reported.
    const std::vector<std::pair<RustProjectionModel, std::optional<std::string>>> cases{
        {trait_with("Api", "f", {}, unit), std::nullopt},
        {trait_with("fn", "f", {}, unit), "fn"},
        {trait_with("Api", "f()", {}, unit), "f()"},
        {trait_with("Api", "f", {{"a b", S::U8, false}}, unit), "a b"},
        {trait_with("Api", "f", {{"a", RustType::vec(RustType::option(RustType::named("X<Y>"))), false}}, unit),
         "X<Y>"},
        {trait_with("Api", "f", {}, RustFunctionReturn{RustFunctionReturn::Value{RustType::named("")}}), ""},
        {trait_with("Api", "f", {}, RustFunctionReturn{bad_error}), "E}; fn x() {"},
    };
    for (const auto& [model, want] : cases) EXPECT_EQ(first_invalid_template_name(model), want);
}

TEST(ImplementationTemplate, NamesRepeatedInOneScopeAreFound) {
    const RustFunctionReturn unit{RustFunctionReturn::Unit{}};
    // A scope is the set of trait names in the model, the method names of one trait, or the
    // parameter names of one method.
    auto trait = [&](std::string name, std::vector<RustFunction> methods) {
        return RustTrait{name, name, RustVisibility::Public, std::move(methods)};
    };
    auto with_parameters = [&](std::string name, std::vector<RustParameter> parameters) {
        return method(std::move(name), RustReceiver::Shared, std::move(parameters), unit);
    };
    const RustParameter a{"a", S::U8, false};
    const RustParameter b{"b", S::U8, false};
    const std::vector<std::pair<RustProjectionModel, std::optional<std::string>>> cases{
        // The same name in different scopes is fine.
        {model_with({trait("Api", {with_parameters("f", {a, b}), with_parameters("g", {a})}),
                     trait("Store", {with_parameters("f", {a})})}),
         std::nullopt},
        {model_with({trait("Api", {}), trait("Api", {})}), "Api"},
        {model_with({trait("Api", {with_parameters("f", {}), with_parameters("f", {a})})}), "f"},
        {model_with({trait("Api", {with_parameters("f", {a, b, a})})}), "a"},
    };
    // The answer is the repeated name itself, such as a for the parameters a, b, a, or nullopt
    // when no scope repeats one.
    for (const auto& [model, want] : cases) EXPECT_EQ(first_repeated_template_name(model), want);
}

TEST(PathDiff, RelativePathsBetweenDirectories) {
    // The result leads from the first directory to the second. Equal directories give an empty
    // string, and a descendant gives a plain downward path. Relative inputs are read from one
    // base, so a/b to c climbs two levels.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"/p/implementation/rust", "/p/projected/rust", "../../projected/rust"},
        {"/work/shapes-implementation", "/work/shapes", "../shapes"},
        {"/a/b", "/a/b", ""},
        {"/a", "/a/b/c", "b/c"},
        {"a/b", "c", "../../c"},
    };
    for (const auto& [from, to, want] : cases) {
        auto got = pathdiff_for_include(from, to);
        ASSERT_TRUE(got.ok()) << from;
        EXPECT_EQ(*got, want) << from << " -> " << to;
    }
    // A byte that is not valid UTF-8 in the target path makes the result an error instead of a
    // path.
    auto invalid = pathdiff_for_include("/a/b", "/a/\xff");
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error().message(), "projected Rust path is not valid UTF-8");
}

}  // namespace
}  // namespace vf::rust
