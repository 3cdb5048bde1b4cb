/*
 * Tests how items are recovered from Rust source text: each case parses a string with
 * parse_rust_source, runs recover_items or recover_items_workspace into a RecoveryCollections, and
 * compares the resulting declarations, facts and notices. The helpers flatten each collection into
 * text lines, so one EXPECT_EQ checks a whole output, including its order. Trait implementations
 * are only queued in pending_impls during recovery. resolve_pending_impls must run afterwards to
 * turn them into relationships, facts or notices. When several sources are recovered into one
 * shared collection, a later trait replaces an earlier one of the same name in trait_map.
 */
#include "recovery/item_recovery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vf::recovery {
namespace {

// Declarations as "kind {json body}", facts as "kind id rust_path source span
// [subject] [object]": whole outputs compare as lists of lines.
std::vector<std::string> declarations(const RecoveryCollections& c) {
    std::vector<std::string> out;
    for (const auto& d : c.declarations) {
        EXPECT_EQ(d.source.start_line, 1u);
        EXPECT_EQ(d.source.end_line, 1u);
        // The body is the compact JSON text of the value, so the key order in the expected strings
        // must match the order dump produces.
        out.push_back(d.kind + " " + d.value.dump());
    }
    return out;
}

std::vector<std::string> facts(const RecoveryCollections& c) {
    std::vector<std::string> out;
    for (const auto& f : c.facts) {
        // The span is appended only when present, and subject and object only when set; trait
        // methods carry a subject, and resolved implementations carry both.
        std::string line = std::string(fact_kind_name(f.kind)) + " " + f.id + " " + f.rust_path + " " + f.source;
        if (f.source_span) {
            const auto& s = *f.source_span;
            // Renders as start_line:start_column-end_line:end_column with an exclusive end column:
            // `pub struct Config;` has 18 characters and renders as 1:1-1:19.
            line += " " + std::to_string(s.start_line) + ":" + std::to_string(s.start_column) + "-" +
                    std::to_string(s.end_line) + ":" + std::to_string(s.end_column);
        }
        if (f.subject) line += " subject=" + *f.subject;
        if (f.object) line += " object=" + *f.object;
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> notices(const RecoveryCollections& c) {
    std::vector<std::string> out;
    // A notice without a rust path renders with empty brackets, so a missing path and an empty one
    // look the same.
    for (const auto& n : c.notices) out.push_back(n.code + " " + n.message + " [" + n.rust_path.value_or("") + "]");
    return out;
}

// ASSERT in a void helper returns only from the helper, so a failed parse or recovery leaves the
// caller's test running against whatever c holds.
void recover(RecoveryCollections& c, const std::string& source, const ItemContext& context) {
    auto file = parse_rust_source(source);
    ASSERT_TRUE(file.ok()) << file.error().message();
    ASSERT_TRUE(recover_items(*file, file->top_level, context, c).ok());
}

TEST(Identifier, MapsEveryOtherCharacterToOneUnderscore) {
    // Each character outside ASCII letters, digits and underscore becomes one underscore, whatever
    // its byte length: the two 2-byte letters in "Größe" give two underscores and a single
    // four-byte character gives one. A leading digit gets an underscore prefix, an empty name
    // becomes "recovered", and "r#" is not stripped.
    const std::pair<const char*, const char*> cases[] = {
        {"my-crate", "my_crate"},
        {"9lives", "_9lives"},
        {"r#type", "r_type"},
        {"Größe", "Gr__e"},
        {"", "recovered"},
        {"a b.c:d", "a_b_c_d"},
        {"_x_", "_x_"},
        {"\xF0\x9F\x98\x80", "_"},
        {"0", "_0"},
        {"a9", "a9"},
        {"demo::net", "demo__net"},
    };
    // Streaming `in` prints the failing input beside the mismatch.
    for (const auto& [in, out] : cases) EXPECT_EQ(identifier(in), out) << in;
}

TEST(Naming, ModuleAndItemIdsAndRustPaths) {
    // The crate id, each module segment and the item name are joined with "__", and the item name
    // goes through identifier, so "r#type" becomes "r_type".
    EXPECT_EQ(item_id("demo", {"net", "proto"}, "Config"), "demo__net__proto__Config");
    EXPECT_EQ(item_id("demo", {}, "Config"), "demo__Config");
    EXPECT_EQ(item_id("demo", {}, "r#type"), "demo__r_type");
    EXPECT_EQ(module_id("demo", {"net", "proto"}), "demo__net__proto");
    // Rust module paths join with "::" and keep the crate name exactly as given, with no segments
    // leaving just the crate.
    EXPECT_EQ(rust_module_path("demo", {}), "demo");
    EXPECT_EQ(rust_module_path("demo", {"net", "proto"}), "demo::net::proto");
}

TEST(RecoverItems, CrateRootStructAndFunction) {
    RecoveryCollections c;
    // The context fields, as these outputs show, are: the crate name used in rust paths (keeps its
    // hyphen), the root id used in ids, the module segments and the source path recorded in facts.
    recover(c, "pub struct Config;\nfn start() {}\n", {"demo-app", "demo_app", {}, "src/lib.rs"});
    // Each item yields its declaration followed by a contains relationship from the module id,
    // here the root id, with id subject__contains__object.
    EXPECT_EQ(
        declarations(c),
        (std::vector<std::string>{
            R"(type {"id":"demo_app__Config","name":"Config","kind":"opaque","rust_kind":"struct","rust_path":"demo-app::Config"})",
            R"(relationship {"id":"demo_app__contains__demo_app__Config","subject":"demo_app","predicate":"contains","object":"demo_app__Config"})",
            R"(function {"id":"demo_app__start","name":"start","receiver":"none","invocation":"sync","rust_path":"demo-app::start"})",
            R"(relationship {"id":"demo_app__contains__demo_app__start","subject":"demo_app","predicate":"contains","object":"demo_app__start"})",
        }));
    EXPECT_EQ(facts(c),
              (std::vector<std::string>{"struct demo_app__Config demo-app::Config src/lib.rs 1:1-1:19",
                                        "free_function demo_app__start demo-app::start src/lib.rs 2:1-2:14"}));
    // type_ids records the struct's id.
    EXPECT_TRUE(c.type_ids.contains("demo_app__Config"));
}

TEST(RecoverItems, EnumsAsyncFunctionsAndSkippedKinds) {
    RecoveryCollections c;
    recover(
        c,
        "/// Doc.\nenum Mode { A }\nasync fn fetch() {}\nfn decl();\nmod util;\nconst C: u8 = 0;\nstatic S: u8 = 0;\n"
        "type T = u8;\nunion U { a: u8 }\nuse std::fmt;\nm!();\nimpl Mode { fn new() -> Self { Mode::A } }\n",
        {"demo", "demo", {"net"}, "src/net.rs"});
    EXPECT_EQ(
        declarations(c),
        (std::vector<std::string>{
            R"(type {"id":"demo__net__Mode","name":"Mode","kind":"opaque","rust_kind":"enum","rust_path":"demo::net::Mode"})",
            R"(relationship {"id":"demo__net__contains__demo__net__Mode","subject":"demo__net","predicate":"contains","object":"demo__net__Mode"})",
            R"(function {"id":"demo__net__fetch","name":"fetch","receiver":"none","invocation":"async","rust_path":"demo::net::fetch"})",
            R"(relationship {"id":"demo__net__contains__demo__net__fetch","subject":"demo__net","predicate":"contains","object":"demo__net__fetch"})",
        }));
    EXPECT_EQ(facts(c),
              (std::vector<std::string>{"enum demo__net__Mode demo::net::Mode src/net.rs 1:1-2:16",
                                        "free_function demo__net__fetch demo::net::fetch src/net.rs 3:1-3:20"}));
    // An inherent `impl Mode` queues nothing; only trait implementations are queued.
    EXPECT_TRUE(c.pending_impls.empty());
}

TEST(RecoverItems, NestedAndRepeatedInlineModules) {
    RecoveryCollections c;
    recover(c,
            "mod inner { mod deeper { struct X; } }\n#[cfg(unix)] mod os { struct A; }\n"
            "#[cfg(windows)] mod os { struct B; }\n",
            {"demo", "demo", {}, "src/lib.rs"});
    // Modules are contained by the crate root, even `deeper` inside `inner`, while each type is
    // contained by its innermost module.
    EXPECT_EQ(
        declarations(c),
        (std::vector<std::string>{
            R"(module {"id":"demo__inner","name":"inner","rust_path":"demo::inner"})",
            R"(relationship {"id":"demo__contains__demo__inner","subject":"demo","predicate":"contains","object":"demo__inner"})",
            R"(module {"id":"demo__inner__deeper","name":"deeper","rust_path":"demo::inner::deeper"})",
            R"(relationship {"id":"demo__contains__demo__inner__deeper","subject":"demo","predicate":"contains","object":"demo__inner__deeper"})",
            R"(type {"id":"demo__inner__deeper__X","name":"X","kind":"opaque","rust_kind":"struct","rust_path":"demo::inner::deeper::X"})",
            R"(relationship {"id":"demo__inner__deeper__contains__demo__inner__deeper__X","subject":"demo__inner__deeper","predicate":"contains","object":"demo__inner__deeper__X"})",
            R"(module {"id":"demo__os","name":"os","rust_path":"demo::os"})",
            R"(relationship {"id":"demo__contains__demo__os","subject":"demo","predicate":"contains","object":"demo__os"})",
            R"(type {"id":"demo__os__A","name":"A","kind":"opaque","rust_kind":"struct","rust_path":"demo::os::A"})",
            R"(relationship {"id":"demo__os__contains__demo__os__A","subject":"demo__os","predicate":"contains","object":"demo__os__A"})",
            R"(type {"id":"demo__os__B","name":"B","kind":"opaque","rust_kind":"struct","rust_path":"demo::os::B"})",
            R"(relationship {"id":"demo__os__contains__demo__os__B","subject":"demo__os","predicate":"contains","object":"demo__os__B"})",
        }));
    // Module spans cover the braces: the 38-character first line spans 1:1-1:39, and `deeper`
    // starts at column 13.
    EXPECT_EQ(facts(c), (std::vector<std::string>{
                            "module demo__inner demo::inner src/lib.rs 1:1-1:39",
                            "module demo__inner__deeper demo::inner::deeper src/lib.rs 1:13-1:37",
                            "struct demo__inner__deeper__X demo::inner::deeper::X src/lib.rs 1:26-1:35",
                            "module demo__os demo::os src/lib.rs 2:1-2:34",
                            "struct demo__os__A demo::os::A src/lib.rs 2:23-2:32",
                            "struct demo__os__B demo::os::B src/lib.rs 3:26-3:35",
                        }));
}

// Inline modules may nest 256 levels deep; one more fails the file, naming
// the module too deep and its line, whichever sibling branch holds it.
TEST(RecoverItems, InlineModuleDepthIsBounded) {
    const auto nested = [](std::size_t depth, const std::string& innermost) {
        std::string text = "mod shallow { fn f() {} }\n";
        for (std::size_t i = 0; i < depth; ++i) text += "mod m" + std::to_string(i) + " {\n";
        text += innermost;
        for (std::size_t i = 0; i < depth; ++i) text += "}\n";
        return text;
    };
    const ItemContext context{"deep", "deep", {}, "src/lib.rs"};
    {
        RecoveryCollections c;
        auto file = parse_rust_source(nested(256, "struct S;\n"));
        ASSERT_TRUE(file.ok());
        // Modules m0 through m255 make exactly 256 levels, which is still accepted.
        ASSERT_TRUE(recover_items(*file, file->top_level, context, c).ok());
        std::string id = "deep";
        // Rebuilds the expected id deep__m0__…__m255__S to show the struct at full depth is
        // recovered with every segment.
        for (int i = 0; i < 256; ++i) id += "__m" + std::to_string(i);
        EXPECT_EQ(c.facts.back().id, id + "__S");
    }
    // The second variant puts an external `mod too_deep;` first; it does not count as inline, so
    // the error names the inline one on the next line.
    for (const char* innermost : {"mod too_deep { }\n", "mod too_deep;\nmod too_deep { struct S; }\n"}) {
        RecoveryCollections c;
        auto file = parse_rust_source(nested(256, innermost));
        ASSERT_TRUE(file.ok());
        const auto status = recover_items(*file, file->top_level, context, c);
        ASSERT_FALSE(status.ok());
        const std::string line = std::string(innermost).starts_with("mod too_deep;") ? "259" : "258";
        EXPECT_EQ(status.error().message(),
                  "inline module 'too_deep' at line " + line + " is nested deeper than 256 levels");
    }
}

TEST(RecoverItems, DuplicateItemsKeepDeclarationsAndFactsButOneRelationship) {
    RecoveryCollections c;
    // Two cfg variants of one raw-named struct test that duplicates are kept rather than merged.
    recover(c, "#[cfg(a)] struct r#type;\n#[cfg(b)] struct r#type;\n", {"demo", "demo", {}, "src/lib.rs"});
    auto d = declarations(c);
    // Three declarations: the type, one contains relationship, then the type again; the second
    // relationship is not repeated.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(
        d[0],
        R"(type {"id":"demo__r_type","name":"r#type","kind":"opaque","rust_kind":"struct","rust_path":"demo::r#type"})");
    EXPECT_EQ(d[2], d[0]);
    // Both items still get a fact.
    EXPECT_EQ(c.facts.size(), 2u);
}

TEST(RecoverItems, WorkspaceVariantShortensRustPaths) {
    RecoveryCollections c;
    auto file =
        parse_rust_source("struct Conn;\nmod inner { fn f() {} }\ntrait T { fn m(&self); }\nimpl T for Conn {}\n");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(
        recover_items_workspace(*file, file->top_level, {"client", "ws", {"member", "net"}, "member/src/net.rs"}, 1, c)
            .ok());
    // The `impl T for Conn` line yields no fact; it is only queued.
    EXPECT_EQ(facts(c), (std::vector<std::string>{
                            "struct ws__member__net__Conn client::net::Conn member/src/net.rs 1:1-1:13",
                            "module ws__member__net__inner client::net::inner member/src/net.rs 2:1-2:24",
                            "free_function ws__member__net__inner__f client::net::inner::f member/src/net.rs 2:13-2:22",
                            "trait ws__member__net__T client::net::T member/src/net.rs 3:1-3:25",
                            "trait_function ws__member__net__T__m client::net::T::m member/src/net.rs 3:11-3:23 "
                            "subject=ws__member__net__T",
                        }));
    // declarations[0] and [1] are Conn's type and its contains relationship from the file's
    // module; [2] and [3] are the inline module and its relationship.
    EXPECT_EQ(c.declarations[1].value["subject"], "ws__member__net");
    // An inline module of a workspace member is still contained by the root.
    EXPECT_EQ(c.declarations[3].value["subject"], "ws");
    // The queued implementation's target id is built from the file's module segments.
    ASSERT_EQ(c.pending_impls.size(), 1u);
    EXPECT_EQ(c.pending_impls[0].type_id, "ws__member__net__Conn");
}

TEST(RecoverTrait, MethodsReceiversAndInvocations) {
    RecoveryCollections c;
    recover(c,
            "pub trait Shape {\n    fn area(&self) -> f64;\n    fn scale(&mut self, k: f64);\n    fn unit() -> Self;\n"
            "    async fn load(self);\n    const SIDES: u32;\n    type Unit;\n}\n",
            {"demo", "demo", {"shapes"}, "src/shapes.rs"});
    // Receivers map &self to immutable, &mut self to mutable and no self to none. By-value self
    // maps to immutable like &self, and `async` sets invocation to async. Each method adds three
    // declarations: function, contains and exposes.
    EXPECT_EQ(
        declarations(c),
        (std::vector<std::string>{
            R"(interface {"id":"demo__shapes__Shape","name":"Shape","rust_path":"demo::shapes::Shape"})",
            R"(relationship {"id":"demo__shapes__contains__demo__shapes__Shape","subject":"demo__shapes","predicate":"contains","object":"demo__shapes__Shape"})",
            R"(function {"id":"demo__shapes__Shape__area","name":"area","receiver":"immutable","invocation":"sync","rust_path":"demo::shapes::Shape::area"})",
            R"(relationship {"id":"demo__shapes__Shape__contains__demo__shapes__Shape__area","subject":"demo__shapes__Shape","predicate":"contains","object":"demo__shapes__Shape__area"})",
            R"(relationship {"id":"demo__shapes__Shape__exposes__demo__shapes__Shape__area","subject":"demo__shapes__Shape","predicate":"exposes","object":"demo__shapes__Shape__area"})",
            R"(function {"id":"demo__shapes__Shape__scale","name":"scale","receiver":"mutable","invocation":"sync","rust_path":"demo::shapes::Shape::scale"})",
            R"(relationship {"id":"demo__shapes__Shape__contains__demo__shapes__Shape__scale","subject":"demo__shapes__Shape","predicate":"contains","object":"demo__shapes__Shape__scale"})",
            R"(relationship {"id":"demo__shapes__Shape__exposes__demo__shapes__Shape__scale","subject":"demo__shapes__Shape","predicate":"exposes","object":"demo__shapes__Shape__scale"})",
            R"(function {"id":"demo__shapes__Shape__unit","name":"unit","receiver":"none","invocation":"sync","rust_path":"demo::shapes::Shape::unit"})",
            R"(relationship {"id":"demo__shapes__Shape__contains__demo__shapes__Shape__unit","subject":"demo__shapes__Shape","predicate":"contains","object":"demo__shapes__Shape__unit"})",
            R"(relationship {"id":"demo__shapes__Shape__exposes__demo__shapes__Shape__unit","subject":"demo__shapes__Shape","predicate":"exposes","object":"demo__shapes__Shape__unit"})",
            R"(function {"id":"demo__shapes__Shape__load","name":"load","receiver":"immutable","invocation":"async","rust_path":"demo::shapes::Shape::load"})",
            R"(relationship {"id":"demo__shapes__Shape__contains__demo__shapes__Shape__load","subject":"demo__shapes__Shape","predicate":"contains","object":"demo__shapes__Shape__load"})",
            R"(relationship {"id":"demo__shapes__Shape__exposes__demo__shapes__Shape__load","subject":"demo__shapes__Shape","predicate":"exposes","object":"demo__shapes__Shape__load"})",
        }));
    // Method spans start at column 5 after the indentation: `fn area(&self) -> f64;` is 22
    // characters, so it ends at 2:27. The trait's closing brace at 8:1 ends it at 8:2.
    EXPECT_EQ(facts(c),
              (std::vector<std::string>{
                  "trait demo__shapes__Shape demo::shapes::Shape src/shapes.rs 1:1-8:2",
                  "trait_function demo__shapes__Shape__area demo::shapes::Shape::area src/shapes.rs 2:5-2:27 "
                  "subject=demo__shapes__Shape",
                  "trait_function demo__shapes__Shape__scale demo::shapes::Shape::scale src/shapes.rs 3:5-3:33 "
                  "subject=demo__shapes__Shape",
                  "trait_function demo__shapes__Shape__unit demo::shapes::Shape::unit src/shapes.rs 4:5-4:23 "
                  "subject=demo__shapes__Shape",
                  "trait_function demo__shapes__Shape__load demo::shapes::Shape::load src/shapes.rs 5:5-5:25 "
                  "subject=demo__shapes__Shape",
              }));
    // trait_map is keyed by the bare trait name, not the path.
    EXPECT_EQ(c.trait_map.at("Shape"), "demo__shapes__Shape");
}

TEST(RecoverTrait, RootTraitWithoutMethods) {
    RecoveryCollections c;
    // A trait with no methods gives just its interface and contains relationship; `trait Marker
    // {}` is 15 characters, hence 1:16.
    recover(c, "trait Marker {}\n", {"demo", "demo", {}, "src/lib.rs"});
    EXPECT_EQ(
        declarations(c),
        (std::vector<std::string>{
            R"(interface {"id":"demo__Marker","name":"Marker","rust_path":"demo::Marker"})",
            R"(relationship {"id":"demo__contains__demo__Marker","subject":"demo","predicate":"contains","object":"demo__Marker"})",
        }));
    EXPECT_EQ(facts(c), (std::vector<std::string>{"trait demo__Marker demo::Marker src/lib.rs 1:1-1:16"}));
}

TEST(ResolvePendingImpls, RelationshipsFactsAndNotices) {
    RecoveryCollections c;
    // Two traits named Shape: the one recovered last wins.
    recover(c, "trait Shape {}\n", {"demo", "demo", {"old"}, "src/old.rs"});
    recover(c,
            "trait Shape {}\nstruct Circle;\nstruct Config;\nimpl Shape for Circle {}\n#[cfg(x)]\nimpl Shape for "
            "Circle {}\n"
            "impl Display for Config {}\nimpl Tr for Other {}\nimpl Shape for &Circle {}\nimpl<T> Shape for (T, T) {}\n"
            "impl Circle { fn new() -> Self { Circle } }\n",
            {"demo", "demo", {}, "src/lib.rs"});
    // Four queued: the two impls of Shape for Circle, Display for Config and Tr for Other. The
    // reference, tuple and inherent impls are not queued.
    ASSERT_EQ(c.pending_impls.size(), 4u);
    resolve_pending_impls(c);
    const std::string implements =
        R"(relationship {"id":"demo__Circle__implements__demo__Shape","subject":"demo__Circle","predicate":"implements","object":"demo__Shape"})";
    auto d = declarations(c);
    // Two impls of the same pair produce a single implements relationship, appended last.
    EXPECT_EQ(std::count(d.begin(), d.end(), implements), 1);
    EXPECT_EQ(d.back(), implements);
    auto f = facts(c);
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[f.size() - 2],
              "trait_implementation demo__Circle__implements__demo__Shape demo__Circle implements Shape src/lib.rs "
              "4:1-4:25 subject=demo__Circle object=demo__Shape");
    EXPECT_EQ(f[f.size() - 1],
              "trait_implementation demo__Circle__implements__demo__Shape demo__Circle implements Shape src/lib.rs "
              "5:1-6:25 subject=demo__Circle object=demo__Shape");
    // Display has no recovered trait, so R001 is raised and carries the target's id as its path.
    // Other is an undeclared target and gets R003 only, with no trait notice as well.
    EXPECT_EQ(notices(c),
              (std::vector<std::string>{
                  "RUST-R001 trait implementation references trait 'Display' not resolved within recovered sources "
                  "[demo__Config]",
                  "RUST-R003 trait implementation target 'demo__Other' was not declared in recovered source "
                  "[demo__Other]",
              }));
}

// `impl !Au for S` says that S does not implement Au: no pending
// implementation, so no relationship, fact or notice, while the positive impl
// beside it resolves.
TEST(ResolvePendingImpls, NegativeImplRecordsNoImplementation) {
    RecoveryCollections c;
    recover(c,
            "pub auto trait Au {}\npub struct S;\npub struct R;\nimpl !Au for S {}\nimpl<K> !Au for S<K> {}\n"
            "impl Au for R {}\n",
            {"demo", "demo", {}, "src/lib.rs"});
    // Both negative impls, generic or not, are left out of the queue; only `impl Au for R` is
    // queued.
    ASSERT_EQ(c.pending_impls.size(), 1u);
    resolve_pending_impls(c);
    EXPECT_EQ(facts(c), (std::vector<std::string>{
                            "trait demo__Au demo::Au src/lib.rs 1:1-1:21",
                            "struct demo__S demo::S src/lib.rs 2:1-2:14",
                            "struct demo__R demo::R src/lib.rs 3:1-3:14",
                            "trait_implementation demo__R__implements__demo__Au demo__R implements Au src/lib.rs "
                            "6:1-6:17 subject=demo__R object=demo__Au",
                        }));
    // The auto trait itself is recovered as an ordinary trait fact.
    EXPECT_TRUE(c.notices.empty());
}

TEST(ResolvePendingImpls, TargetCheckedBeforeTrait) {
    RecoveryCollections c;
    // Both trait and target are unknown; the notice built from the geo context names only the
    // target.
    recover(c, "impl Unknown for Missing {}\n", {"demo", "demo", {"geo"}, "src/geo.rs"});
    resolve_pending_impls(c);
    EXPECT_EQ(notices(c), (std::vector<std::string>{"RUST-R003 trait implementation target 'demo__geo__Missing' was "
                                                    "not declared in recovered source [demo__geo__Missing]"}));
}

}  // namespace
}  // namespace vf::recovery
