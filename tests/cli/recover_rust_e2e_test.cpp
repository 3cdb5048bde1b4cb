// End-to-end tests of `recover rust` through the real program: a package and a
// workspace compared with their golden model, report and summary, the ways of
// naming the project, links below `src`, the command's errors, and a real
// crate from the Debian registry shown by `project graph` with source links.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/golden.hpp"
#include "run_binary.hpp"

namespace vf::cli {
namespace {

namespace fs = std::filesystem;
using vf::testing::expect_golden;
using vf::testing::files_in;
using vf::testing::read_file;
using vf::testing::run_vellumforge;
using vf::testing::TempDir;
using vf::testing::write_file;

// Default names of the two outputs; without -o or --recovery-json they are written beside the
// manifest.
const fs::path kFixtures = fs::path(VF_FIXTURES_DIR) / "cli" / "recover_rust";
constexpr const char* kModel = "recovered.canonical_system_model.json";
constexpr const char* kReport = "rust.recovery.json";

// Builds the success summary; the labels are padded to ten characters so every value starts in
// column 11, e.g. summary("p", 2, 4, 0, "m", "r") gives "Sources:  2" and "Facts:    4".
std::string summary(const std::string& project, std::size_t sources, std::size_t facts, std::size_t notices,
                    const std::string& model, const std::string& report) {
    return "Rust architecture recovery successful\nProject:  " + project + "\nSources:  " + std::to_string(sources) +
           "\nFacts:    " + std::to_string(facts) + "\nNotices:  " + std::to_string(notices) + "\nModel:    " + model +
           "\nRecovery: " + report + "\n";
}

// Runs `recover rust` in `cwd` and expects success with the summary golden.
void expect_recovery(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& summary_golden) {
    // The command words come first, then the caller's arguments.
    std::vector<std::string> all{"recover", "rust"};
    all.insert(all.end(), args.begin(), args.end());
    const auto run = run_vellumforge(all, cwd);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // stdout is compared against a golden file; stderr must be empty.
    expect_golden(summary_golden, run.out);
}

// The Rust paths of a report's facts, one a line, in report order.
std::string fact_paths(const std::string& report) {
    // A text scan, not a JSON parse: it finds the key as written with one space after the colon,
    // and the value ends at the next double quote.
    constexpr std::string_view kKey = "\"rust_path\": \"";
    std::string paths;
    // The next search starts inside the value just read, after the key.
    for (auto at = report.find(kKey); at != std::string::npos; at = report.find(kKey, at)) {
        at += kKey.size();
        // Without a closing quote `end` is npos, and substr then takes the rest of the report.
        const auto end = report.find('"', at);
        paths += report.substr(at, end - at) + "\n";
    }
    return paths;
}

// `count` functions named `prefix` and a number, each of `body`.
std::string functions(const std::string& prefix, std::size_t count, const std::string& body) {
    std::string text;
    // functions("f", 2, " x ") gives "pub fn f0() { x }\npub fn f1() { x }\n".
    for (std::size_t i = 0; i < count; ++i) text += "pub fn " + prefix + std::to_string(i) + "() {" + body + "}\n";
    return text;
}

// The report's paths of `functions(prefix, count, …)`.
std::string function_paths(const std::string& prefix, std::size_t count) {
    std::string paths;
    // The matching report paths under package p: function_paths("f", 2) gives "p::f0\np::f1\n".
    for (std::size_t i = 0; i < count; ++i) paths += "p::" + prefix + std::to_string(i) + "\n";
    return paths;
}

// A function of `lets` statements `let vN: Vec::<u8> = Vec::new();`.
std::string lets_with_turbofish(std::size_t lets) {
    std::string text = "pub fn f() {\n";
    // Each statement declares a distinct name: lets_with_turbofish(2) declares v0 and v1 inside a
    // single function f.
    for (std::size_t i = 0; i < lets; ++i) text += "    let v" + std::to_string(i) + ": Vec::<u8> = Vec::new();\n";
    return text + "}\n";
}

// Valid Rust that the reading before the parser once got wrong, through the
// real program: each file is the only source of a package, and the report
// lists exactly what the file declares.
TEST(RecoverRustPackage, ValidRustDeclaresWhatItSays) {
    // The function body the generated cases share, a let whose type holds a turbofish.
    const std::string let_body = " let v: Vec::<u8> = Vec::new(); ";
    // Each case names itself for the trace, gives the whole lib.rs and lists the expected fact
    // paths in report order: the crate p first, then items as p::name, with implementations
    // written as p__Type followed by "implements" and the trait.
    const struct {
        std::string name;
        std::string lib_rs;
        std::string paths;
    } cases[] = {
        {"a shebang line holding a quote",
         "#!/usr/bin/env run-script \"\npub fn a() -> &'static str { \"x\" }\npub struct Hidden;\n"
         "pub fn b() -> &'static str { \"y\" }\n",
         "p\np::a\np::Hidden\np::b\n"},
        {"an inner attribute after #! and a line break", "#!\n[allow(dead_code)]\npub struct S;\n", "p\np::S\n"},
        {"a negative impl records no implementation",
         "pub trait Au {}\npub struct S;\npub struct T;\nimpl !Au for S {}\nimpl Au for T {}\n",
         "p\np::Au\np::S\np::T\np__T implements Au\n"},
        {"a turbofish in an array length inside a type",
         "pub fn f() -> [u8; core::mem::size_of::<*const u8>()] { [0; 8] }\n"
         "pub type T = [u8; core::mem::size_of::<*const u8>()];\npub struct After;\n",
         "p\np::f\np::After\n"},
        {"a turbofish after an unspaced comparison and in a closure body",
         "pub struct S<T> { pub a: T }\npub fn g(a: u8, b: u8) -> bool { let c = a<b && S::<u8>{a:1}.a == 1; c }\n"
         "pub fn h() -> u8 { let k = |g: fn() -> u8| S::<u8> { a: g() }; k(|| 1).a }\n",
         "p\np::S\np::g\np::h\n"},
        {"turbofish in parameter, field and impl header types",
         "pub trait Tr { fn m(&self, x: Vec::<u8>); }\npub struct S<T> { pub a: Vec::<T> }\n"
         "impl Tr for S::<u8> { fn m(&self, _x: Vec::<u8>) {} }\n"
         "pub fn f<T>(_x: &dyn Fn(Vec::<u8>), _t: T) where T: Into::<u8> {}\n",
         "p\np::Tr\np::Tr::m\np::S\np::f\np__S implements Tr\n"},
        {"a qualified path with a turbofish after a match arm and a braced const argument",
         "pub struct Foo<const N: usize>;\npub fn g(x: u8) -> usize { match x { _ => <Vec::<u8>>::new().len() } }\n"
         "pub fn h() -> Foo<{ 1 }> { Foo }\npub struct After;\n",
         "p\np::Foo\np::g\np::h\np::After\n"},
        {"an inner attribute split by a comment after a comment",
         "// SPDX-License-Identifier: MIT\n#! // lints\n[allow(dead_code)]\npub struct S;\n", "p\np::S\n"},
        {"white space beyond ASCII between tokens", "pub\u200Efn\u2028f() {}\npub struct\u0085S;\n", "p\np::f\np::S\n"},
        {"turbofish in tuple, enum and array types, a cast and a foreign impl header",
         "pub struct T(pub Vec::<u8>);\npub enum E { A(Vec::<u8>), B { b: Vec::<u8> } }\n"
         "pub fn a<const N: usize>(_x: [Vec::<u8>; N], v: &Vec<u8>) -> *const Vec<u8> { v as *const Vec::<u8> }\n"
         "impl From::<u8> for T { fn from(_: u8) -> Self { T(Vec::new()) } }\n",
         "p\np::T\np::E\np::a\np__T\n"},
        {"a qualified path with a turbofish after return, a closure, +, ! and &",
         "pub fn r() -> usize { return <Vec::<u8>>::new().len(); }\n"
         "pub fn c() -> usize { let g = |_x: u8| <Vec::<u8>>::new().len(); g(1) }\n"
         "pub fn p() -> usize { 1 + <Vec::<u8>>::new().len() }\n"
         "pub fn n() -> bool { !<Vec::<u8>>::new().is_empty() }\n"
         "pub fn m() -> usize { (&<Vec::<u8>>::new()).len() }\n",
         "p\np::r\np::c\np::p\np::n\np::m\n"},
        {"turbofish after a braced const argument and a two-parameter closure",
         "pub struct Bar<const N: usize, T>(T);\npub type A = Bar<{ 1 }, Vec::<u8>>;\n"
         "pub struct S<T> { a: T }\npub static F: fn(u8, u8) -> bool = |a, b| a<b && S::<u8>{a:1}.a == 1;\n"
         "pub struct Last;\n",
         "p\np::Bar\np::S\np::Last\n"},
        {"inner attributes split by line breaks after a blank line, docs and each other",
         "\n//! docs\n#!\n[allow(dead_code)]\n#!\n[allow(unused)]\n#!\u200E[cfg_attr(test,\nallow(dead_code))]\n"
         "pub struct S;\n",
         "p\np::S\n"},
        // Turbofish in types, many of them: each repair round blanks all
        // that the errors lead to, and each parse has the whole budget.
        {"a hundred lets with a turbofish in their types in one function", lets_with_turbofish(100), "p\np::f\n"},
        {"65 functions with a turbofish in a let type", functions("f", 65, let_body), "p\n" + function_paths("f", 65)},
        {"a thousand functions and two hundred with a turbofish in a let type",
         functions("g", 1000, " let c = 1u32.wrapping_add(2); let d = c.rotate_left(3) ^ 7; d.wrapping_mul(7); ") +
             functions("f", 200, let_body),
         "p\n" + function_paths("g", 1000) + function_paths("f", 200)},
        // A turbofish inside another's generic arguments is in a type; the
        // outer one, the grammar reads as written.
        {"turbofish two levels inside a call's or a path's turbofish",
         "use std::any::Any;\npub fn c(v: &[Vec<Vec<u8>>]) -> Vec<Vec<Vec<u8>>> {\n"
         "    vec![v.iter().cloned().collect::<Vec::<Vec::<u8>>>()]\n}\n"
         "pub fn d(a: &dyn Any) -> bool { a.downcast_ref::<Vec::<Box::<dyn Any + Send>>>().is_some() }\n"
         "pub unsafe fn t(r: Result<u8, ()>) -> Result<u8, ()> {\n"
         "    std::mem::transmute_copy::<Result::<u8, ()>, Result::<u8, ()>>(&r)\n}\n"
         "pub struct B<X, Y>(X, Y);\nimpl<X, Y: Default> B<X, Y> { pub fn new(x: X) -> Self { B(x, Y::default()) } }\n"
         "pub fn n(x: u8) -> B<u8, Option<Vec<u8>>> { B::<_, Option::<Vec::<u8>>>::new(x) }\n",
         "p\np::c\np::d\np::t\np::B\np::n\n"},
        {"a turbofish in an impl Fn argument and nested in a let type",
         "use std::collections::BTreeMap;\npub fn f<T>() -> impl Fn(&Option::<T>) -> bool { |o| o.is_some() }\n"
         "pub fn g() -> usize { let m: BTreeMap::<Vec::<u8>, usize> = BTreeMap::new(); m.len() }\n",
         "p\np::f\np::g\n"},
        {"a turbofish in Fn bounds and fn pointer types",
         "pub fn f<F: Fn(Vec::<u8>) -> Vec::<u8>>(g: F) -> Vec<u8> { g(Vec::new()) }\n"
         "pub fn h(g: fn(Vec::<u8>) -> u8) -> u8 { g(Vec::new()) }\npub struct S { pub f: fn(Vec::<u8>) }\n",
         "p\np::f\np::h\np::S\n"},
        {"struct patterns with a turbofish in let, match and if let",
         "pub struct S<T> { pub a: T }\npub fn l(s: S<u8>) -> u8 { let S::<u8> { a } = s; a }\n"
         "pub fn m(s: S<u8>) -> u8 { match s { S::<u8> { a } => a } }\n"
         "pub fn i(s: S<u8>) -> u8 { if let S::<u8> { a } = s { a } else { 0 } }\n",
         "p\np::S\np::l\np::m\np::i\n"},
        {"struct patterns with a turbofish binding a field in match arms",
         "pub struct S<T> { pub a: T }\npub fn m(x: S<u8>) -> u8 { match x { S::<u8> { a: b } => b } }\n"
         "pub fn n(x: S<u8>) -> u8 { match x { S::<u8> { a: _ } => 0 } }\n"
         "pub fn o(x: S<u8>) -> u8 { match x { S::<u8> { a: b } => b, _ => 0 } }\n",
         "p\np::S\np::m\np::n\np::o\n"},
        {"struct patterns with a turbofish after a statement holding two-level nested turbofish",
         "use std::collections::BTreeMap;\npub struct S<T> { pub a: T }\n"
         "pub fn l() { let _d: BTreeMap::<Vec::<u8>, Option::<Vec::<u8>>> = BTreeMap::new(); "
         "let S::<u8> { a: _c } = S { a: 1 }; }\n"
         "pub fn c(w: Vec<Vec<u8>>, v: Vec<S<u8>>) { let _e = w.into_iter().collect::<Vec::<Vec::<u8>>>(); "
         "for S::<u8> { a: _c } in v {} }\n"
         "pub fn m(x: S<u8>) -> u8 { let _d: BTreeMap::<Vec::<u8>, Option::<Vec::<u8>>> = BTreeMap::new(); "
         "match x { S::<u8> { a: b } => b } }\n",
         "p\np::S\np::l\np::c\np::m\n"},
        // A turbofish in a type that the grammar reads as a pattern inside
        // other patterns, or as the start of a longer path, or that earlier
        // errors of the first reading hide.
        {"turbofish in types read as patterns in Fn and fn pointer parameters",
         "pub fn f(_c: impl FnMut(&[Vec::<u8>])) {}\npub fn g() -> Option::<fn(&[Vec::<u8>], &mut [u8])> { None }\n"
         "pub fn h<F>(_f: F) where F: Fn(&(Option::<u8>, u8)) -> Option::<u8> {}\n"
         "use std::io;\npub fn i(_b: &[io::IoSlice::<'_>]) -> io::Result<usize> { Ok(0) }\n",
         "p\np::f\np::g\np::h\np::i\n"},
        {"a turbofish in a qualified path's trait and in a where bound's type",
         "pub fn q() -> u8 { <u8 as core::ops::Shl::<u32>>::shl(u8::default(), 1) }\n"
         "pub fn v() -> Vec<u8> { <Vec::<u8> as From::<Vec<u8>>>::from(Vec::from([1])) }\n"
         "pub fn w<T>() where std::collections::HashMap::<T, Option::<T>>: core::fmt::Debug, {}\n",
         "p\np::q\np::v\np::w\n"},
        {"a turbofish nested in a let type among other errors of the first reading",
         R"rs(mod tests {
    fn test_decode_array() {
        let v: Vec::<Vec::<usize>> = super::decode("[[3], [1, 2]]").unwrap();
    }
    #[derive(RustcDecodable)]
    struct FloatStruct {
    }
    fn test_decode_map() {
        let s = "{\"a\": \"Dog\", \"b\": {\"variant\":\"Frog\",\
                  \"fields\":[\"Henry\", 349]}}";
        let mut map: BTreeMap::<string::String, Animal> = super::decode(s).unwrap();
        assert_eq!(map.remove(&"a".to_string()), Some(Dog));
        assert_eq!(map.remove(&"b".to_string()), Some(Frog("Henry".to_string(), 349)));
    }
    struct DecodeStruct {
    }
    enum DecodeEnum {
        A(f64),
    }
    fn check_err<T: Decodable>(to_parse: &'static str, expected: DecoderError) {
        let res: DecodeResult::<T> = match Json::from_str(to_parse) {
            Err(e) => Err(ParseError(e)),
            Ok(json) => Decodable::decode(&mut Decoder::new(json))
        };
        match res {
            Ok(_) => panic!("`{:?}` parsed & decoded ok, expecting error `{:?}`",
                              to_parse, expected),
            Err(ParseError(e)) => panic!("`{}` is not valid json: {:?}",
                                           to_parse, e),
            Err(e) => {
            }
        }
    }
}
)rs",
         "p\np::tests\np::tests::test_decode_array\np::tests::FloatStruct\np::tests::test_decode_map\n"
         "p::tests::DecodeStruct\np::tests::DecodeEnum\np::tests::check_err\n"},
        // `#!` then white space before `[` starts an inner attribute, never a
        // shebang, whatever follows on its line.
        {"an inner attribute after #! and a space, an item on its line", "#! [allow(dead_code)] pub struct S;\n",
         "p\np::S\n"},
        {"an inner attribute after #! and a tab, items after it",
         "#!\t[allow(dead_code)] pub struct S;\npub struct T;\n", "p\np::S\np::T\n"},
        {"an inner attribute after #! and a space, a block comment opened on its line",
         "#! [allow(dead_code)] /* a\n*/ pub struct S;\n", "p\np::S\n"},
        {"an inner attribute after #! and a space, a module opened on its line",
         "#! [allow(dead_code)] pub mod a {\npub struct S;\n}\n", "p\np::a\np::a::S\n"},
        {"white space beyond ASCII right after a number literal",
         "pub fn f() -> u8 { let x = 1\u2028; let y = 2\u0085; let z = 3\u200E; x + y + z\u200F}\n"
         "pub fn g(t: (u8, u8)) -> u8 { t.0\u2029+ t.1 }\n",
         "p\np::f\np::g\n"},
    };
    // Each case gets a fresh directory holding a package p whose only source is src/lib.rs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directories(dir / "p" / "src");
        // A minimal manifest; the package name p becomes the first segment of every expected path.
        write_file(dir / "p" / "Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n");
        write_file(dir / "p" / "src" / "lib.rs", c.lib_rs);
        // No output flags, so the report is written beside the manifest as p/rust.recovery.json.
        const auto run = run_vellumforge({"recover", "rust", "p"}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // Only the fact paths are compared, not the rest of the report.
        EXPECT_EQ(fact_paths(read_file(dir / "p" / kReport)), c.paths);
    }
}

// ---------------------------------------------------------------------------
// A package: nested modules in files and inline, `mod.rs` and non-`mod.rs`
// layouts, a trait implemented in two files, unresolved implementations.

TEST(RecoverRustPackage, DirectoryGivesGoldenModelReportAndSummary) {
    TempDir dir;
    // copy_in copies the fixture package into the temporary directory under its own name (its
    // return value, used below, is that copy's path).
    dir.copy_in(kFixtures / "my-tool");
    expect_recovery({"my-tool"}, dir.path(), kFixtures / "my-tool.summary.txt");
    expect_golden(kFixtures / "my-tool.model.json", read_file(dir / "my-tool" / kModel));
    expect_golden(kFixtures / "my-tool.recovery.json", read_file(dir / "my-tool" / kReport));
}

// The manifest itself, another file beside it and the directory recover the
// same package, each writing beside the manifest.
TEST(RecoverRustPackage, ManifestOrFileBesideItNameTheSamePackage) {
    // Four spellings of one package: the manifest, another file beside it, the directory with a
    // trailing slash, and a ./ prefix.
    for (const std::string project : {"my-tool/Cargo.toml", "my-tool/README.md", "my-tool/", "./my-tool"}) {
        SCOPED_TRACE(project);
        TempDir dir;
        dir.copy_in(kFixtures / "my-tool");
        const auto run = run_vellumforge({"recover", "rust", project}, dir.path());
        // ASSERT returns from the whole test, so one failing spelling skips the ones after it.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(dir / "my-tool" / kModel), read_file(kFixtures / "my-tool.model.json"));
        EXPECT_EQ(read_file(dir / "my-tool" / kReport), read_file(kFixtures / "my-tool.recovery.json"));
    }
}

// A bare "Cargo.toml" writes into the working directory.
TEST(RecoverRustPackage, BareManifestNameWritesIntoTheWorkingDirectory) {
    TempDir dir;
    const fs::path package = dir.copy_in(kFixtures / "my-tool");
    // Run from inside the package, so the bare "Cargo.toml" resolves to its manifest.
    const auto run = run_vellumforge({"recover", "rust", "Cargo.toml"}, package);
    ASSERT_EQ(run.status, 0) << run.err;
    // The outputs are in the working directory, so the summary shows their bare names; my-tool
    // yields 8 sources, 27 facts and 2 notices.
    EXPECT_EQ(run.out, summary("my-tool", 8, 27, 2, kModel, kReport));
    EXPECT_EQ(read_file(package / kModel), read_file(kFixtures / "my-tool.model.json"));
}

TEST(RecoverRustPackage, ExplicitOutputPaths) {
    TempDir dir;
    dir.copy_in(kFixtures / "my-tool");
    // The out directory is made first; the "model directory missing" error case shows the command
    // does not create one.
    fs::create_directory(dir / "out");
    const auto run = run_vellumforge(
        {"recover", "rust", "my-tool", "-o", "out/m.json", "--recovery-json", "out/r.json"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, summary("my-tool", 8, 27, 2, "out/m.json", "out/r.json"));
    EXPECT_EQ(read_file(dir / "out" / "m.json"), read_file(kFixtures / "my-tool.model.json"));
    EXPECT_EQ(read_file(dir / "out" / "r.json"), read_file(kFixtures / "my-tool.recovery.json"));
    // Explicit paths replace the defaults: nothing is written beside the manifest.
    EXPECT_FALSE(fs::exists(dir / "my-tool" / kModel));
}

// A link cycle below `src` is walked once, and directory links that leave the
// package are not followed: the outputs are those of the package without the
// links.
TEST(RecoverRustPackage, LinkCyclesAndDirectoryLinksOutOfThePackageAddNothing) {
    TempDir dir;
    const fs::path package = dir.copy_in(kFixtures / "my-tool");
    fs::create_directories(dir / "elsewhere" / "more");
    write_file(dir / "elsewhere" / "outside.rs", "pub struct Outside;\n");
    write_file(dir / "elsewhere" / "more" / "deeper.rs", "pub struct Deeper;\n");
    // src/net/up points to "..", which is src itself, making a cycle.
    fs::create_directory_symlink("..", package / "src" / "net" / "up");
    // From src/a, "../../src" leads back to the package's src, a second cycle.
    fs::create_directory_symlink("../../src", package / "src" / "a" / "again");
    // An absolute link to a directory outside the package, whose two Rust files must not be
    // recovered.
    fs::create_directory_symlink(dir / "elsewhere", package / "src" / "outside");
    // The golden summary and outputs of the unlinked package are expected unchanged.
    expect_recovery({"my-tool"}, dir.path(), kFixtures / "my-tool.summary.txt");
    EXPECT_EQ(read_file(package / kModel), read_file(kFixtures / "my-tool.model.json"));
    EXPECT_EQ(read_file(package / kReport), read_file(kFixtures / "my-tool.recovery.json"));
}

// Every regular file and link below `root` by relative path: a file's bytes,
// "<link>" and its target for a link (never followed).
std::map<std::string, std::string> tree_of(const fs::path& root) {
    // A sorted map keyed by relative path, so two trees compare equal regardless of walk order.
    std::map<std::string, std::string> entries;
    // The iterator does not follow directory links by default, so linked directories are listed
    // but never entered.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // The link test comes first because is_regular_file follows links and would read a linked
        // file's target.
        if (entry.is_symlink()) {
            entries[name] = "<link>" + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            entries[name] = read_file(entry.path());
        }
    }
    return entries;
}

// Links to files are read wherever they lead, as the compiler reads them: a
// crate root linked to a file outside the package, and a module file linked
// the same way, are recovered under their place below `src`. The linked files
// are left as they are.
TEST(RecoverRustPackage, LinksToFilesOutsideThePackageAreRead) {
    TempDir dir;
    fs::create_directories(dir / "p" / "src");
    fs::create_directories(dir / "shared");
    // A manifest with only a name: no version is required.
    write_file(dir / "p" / "Cargo.toml", "[package]\nname = \"p\"\n");
    write_file(dir / "shared" / "lib.rs", "pub mod extra;\npub struct Root;\n");
    write_file(dir / "shared" / "extra.rs", "pub trait Extra {}\n");
    // A relative link: from p/src, "../../shared/lib.rs" reaches the shared lib.rs outside the
    // package.
    fs::create_symlink("../../shared/lib.rs", dir / "p" / "src" / "lib.rs");
    // An absolute link for the module file, so both kinds of link target are covered.
    fs::create_symlink(dir / "shared" / "extra.rs", dir / "p" / "src" / "extra.rs");
    // Snapshot of the whole tree, links and their targets included, before the run.
    auto before = tree_of(dir.path());

    const auto run = run_vellumforge({"recover", "rust", "p"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Two sources, the root and the extra module, give four facts; the outputs are under p/
    // because the project was named as p.
    EXPECT_EQ(run.out, summary("p", 2, 4, 0, "p/" + std::string(kModel), "p/" + std::string(kReport)));
    const std::string report = read_file(dir / "p" / kReport);
    // The crate root is recorded at its place below src, not at the link's target in shared.
    EXPECT_NE(report.find("\"src/lib.rs\""), std::string::npos) << report;
    // The module declared by the linked root resolves to the extra.rs beside the link, giving
    // p::extra::Extra.
    EXPECT_NE(report.find("\"p::extra::Extra\""), std::string::npos) << report;

    auto after = tree_of(dir.path());
    // Each erase returning 1 proves that output was written at exactly that path.
    EXPECT_EQ(after.erase("p/" + std::string(kModel)), 1u);
    EXPECT_EQ(after.erase("p/" + std::string(kReport)), 1u);
    // With the two outputs removed, the tree equals the snapshot, so no link or linked file was
    // changed.
    EXPECT_EQ(after, before);
}

// A link inside the package to a directory outside `src` is walked like a
// directory.
TEST(RecoverRustPackage, LinkToADirectoryInsideThePackageIsWalked) {
    TempDir dir;
    const fs::path package = dir.copy_in(kFixtures / "my-tool");
    fs::create_directories(package / "generated");
    write_file(package / "generated" / "codes.rs", "pub enum Code {\n    A,\n}\n");
    // From src, "../generated" reaches a directory inside the package but outside src.
    fs::create_directory_symlink("../generated", package / "src" / "gen");
    const auto run = run_vellumforge({"recover", "rust", "my-tool"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string report = read_file(package / kReport);
    // The file is recorded through the link's name, gen, below src.
    EXPECT_NE(report.find("\"src/gen/codes.rs\""), std::string::npos);
    // The module path follows the link too and keeps the package name as written, hyphen included.
    EXPECT_NE(report.find("\"my-tool::gen::codes::Code\""), std::string::npos);
}

// ---------------------------------------------------------------------------
// A workspace: patterns, literal members, duplicates, a directory without a
// manifest, a member without `src`, a trait implemented across members.

TEST(RecoverRustWorkspace, DirectoryGivesGoldenModelReportAndSummary) {
    TempDir dir;
    dir.copy_in(kFixtures / "shop");
    expect_recovery({"shop"}, dir.path(), kFixtures / "shop.summary.txt");
    expect_golden(kFixtures / "shop.model.json", read_file(dir / "shop" / kModel));
    expect_golden(kFixtures / "shop.recovery.json", read_file(dir / "shop" / kReport));
}

TEST(RecoverRustWorkspace, ManifestPathWritesBesideIt) {
    TempDir dir;
    dir.copy_in(kFixtures / "shop");
    const auto run = run_vellumforge({"recover", "rust", "shop/Cargo.toml"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir / "shop" / kReport), read_file(kFixtures / "shop.recovery.json"));
}

// ---------------------------------------------------------------------------
// Errors: each ends with status 1, prints nothing and writes nothing.

struct ErrorCase {
    std::string name;
    // Every parent directory of each path is created before the file is written.
    std::map<std::string, std::string> files;  // path below the temporary directory -> text
    std::vector<std::string> args;             // after "recover rust"
    std::string err;
    // Defaults to empty; each named FIFO is made after the files, and a path may stand where a
    // source or manifest is expected.
    std::vector<std::string> fifos = {};  // FIFOs made below the temporary directory
};

// A lib.rs of `depth` inline modules, each inside the one before, one per line.
std::string nested_modules(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "pub mod a {\n";
    text += "pub struct Deep;\n";
    for (std::size_t i = 0; i < depth; ++i) text += "}\n";
    return text;
}

// The smallest manifest the error cases share: a package named p and no version.
const std::string kPackage = "[package]\nname = \"p\"\n";

// A constant initialised by `lines` lines of a string literal and a name side
// by side, which the parser recovers from at every line.
std::string juxtaposed_literals(std::size_t lines) {
    // Each line "\"x\"x\n" is 5 bytes, so 20000 lines plus the 20-byte head and the 2-byte tail
    // make the 100022 bytes the budget error reports.
    std::string text = "pub const C: &str =\n";
    for (std::size_t i = 0; i < lines; ++i) text += "\"x\"x\n";
    return text + ";\n";
}

std::string repeated(const std::string& text, std::size_t times) {
    // repeated("::<", 2) gives "::<::<".
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

std::vector<ErrorCase> error_cases() {
    return {
        {"no manifest",
         {},
         {"nowhere"},
         "Error: Rust recovery expects a Cargo project containing Cargo.toml: nowhere\n"},
        {"source file path",
         {{"p/Cargo.toml", kPackage}, {"p/src/main.rs", "fn main() {}\n"}},
         {"p/src/main.rs"},
         "Error: Rust recovery expects a Cargo project containing Cargo.toml: p/src\n"},
        {"manifest not TOML",
         {{"p/Cargo.toml", "[package\n"}},
         {"p"},
         "Error: failed to parse p/Cargo.toml\n\nCaused by:\n    Error while parsing table header: expected ']', saw "
         "'\\n' at line 1 column 9\n"},
        {"key given twice",
         {{"p/Cargo.toml", "[package]\nname = \"a\"\nname = \"b\"\n"}},
         {"p"},
         "Error: failed to parse p/Cargo.toml\n\nCaused by:\n    Error while parsing key-value pair: cannot redefine "
         "existing string 'name' at line 3 column 8\n"},
        {"manifest not UTF-8",
         {{"p/Cargo.toml", "[package]\nname = \"\xff\"\n"}},
         {"p"},
         "Error: failed to read p/Cargo.toml\n\nCaused by:\n    stream did not contain valid UTF-8\n"},
        {"package without src",
         {{"p/Cargo.toml", kPackage}},
         {"p"},
         "Error: Rust recovery expects a src directory: p/src\n"},
        {"source not Rust",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", "pub struct Ok;\n"}, {"p/src/bad.rs", "fn broken( {\n"}},
         {"p"},
         "Error: failed to parse Rust source p/src/bad.rs\n\nCaused by:\n    syntax error at line 1, column 1\n"},
        {"unterminated raw byte string",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", "pub struct A;\npub const B: &[u8] = br#\"\nx\"\n"}},
         {"p"},
         "Error: failed to parse Rust source p/src/lib.rs\n\nCaused by:\n    syntax error at line 2, column 22: "
         "unterminated raw byte string\n"},
        {"unterminated block comment",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", "pub struct A;\n/* a /* b */\n"}},
         {"p"},
         "Error: failed to parse Rust source p/src/lib.rs\n\nCaused by:\n    syntax error at line 2, column 1: "
         "unterminated block comment\n"},
        {"past the parser's budget",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", juxtaposed_literals(20000)}},
         {"p"},
         "Error: failed to parse Rust source p/src/lib.rs\n\nCaused by:\n    too complex to parse within its budget "
         "(16598 parser steps and 116406 KiB of parser memory for 100022 bytes)\n"},
        // Invalid text of many `::<`: refused at once, in time linear in its
        // size.
        {"a bracket and 20,000 turbofish",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", "]" + repeated("::<", 20000)}},
         {"p"},
         "Error: failed to parse Rust source p/src/lib.rs\n\nCaused by:\n    syntax error at line 1, column 1\n"},
        {"20,000 spaced turbofish",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", repeated(":: < ", 20000)}},
         {"p"},
         "Error: failed to parse Rust source p/src/lib.rs\n\nCaused by:\n    syntax error at line 1, column 4\n"},
        {"a bracket and 60,000 turbofish",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", "]" + repeated("::<", 60000)}},
         {"p"},
         "Error: failed to parse Rust source p/src/lib.rs\n\nCaused by:\n    syntax error at line 1, column 1\n"},
        // Invalid text that keeps the repair of turbofish going, round after
        // round: refused with the first reading's error once the rounds have
        // done the work the repair may do.
        {"a line that keeps the turbofish repair going, to 100 KB",
         {{"p/Cargo.toml", kPackage},
          {"p/src/lib.rs", repeated("f Vec::< let v: Vec::<Vec::<u8>> V::new(); Vec::<u8>| =\n", 1785)}},
         {"p"},
         "Error: failed to parse Rust source p/src/lib.rs\n\nCaused by:\n    syntax error at line 1, column 1\n"},
        {"a parenthesis and 20,000 calls with a turbofish",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", ") " + repeated("a::<b> ", 20000)}},
         {"p"},
         "Error: failed to parse Rust source p/src/lib.rs\n\nCaused by:\n    syntax error at line 1, column 1\n"},
        // Where the repair of turbofish gives up, the error is where the
        // text stops being Rust, not the start of the item that holds it.
        {"a turbofish in a type read as a pattern, then a syntax error",
         {{"p/Cargo.toml", kPackage},
          {"p/src/lib.rs", "pub fn a() {}\npub fn g(b: &[io::I::<u8>]) -> io::R<u8> { let = ; }\n"}},
         {"p"},
         "Error: failed to parse Rust source p/src/lib.rs\n\nCaused by:\n    syntax error at line 2, column 44\n"},
        {"source not UTF-8",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", "// \xc3\x28\n"}},
         {"p"},
         "Error: failed to read p/src/lib.rs\n\nCaused by:\n    stream did not contain valid UTF-8\n"},
        {"source a FIFO",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", "pub mod x;\n"}},
         {"p"},
         "Error: failed to read p/src/x.rs\n\nCaused by:\n    not a regular file\n",
         {"p/src/x.rs"}},
        // Only a regular file is a manifest.
        {"manifest a FIFO",
         {{"p/src/lib.rs", "pub struct Ok;\n"}},
         {"p"},
         "Error: Rust recovery expects a Cargo project containing Cargo.toml: p\n",
         {"p/Cargo.toml"}},
        {"inline modules too deep",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", nested_modules(257)}},
         {"p"},
         "Error: failed to parse Rust source p/src/lib.rs\n\nCaused by:\n    inline module 'a' at line 257 is nested "
         "deeper than 256 levels\n"},
        {"inline modules too deep in a workspace member",
         {{"w/Cargo.toml", "[workspace]\nmembers = [\"a\"]\n"},
          {"w/a/Cargo.toml", kPackage},
          {"w/a/src/deep.rs", nested_modules(300)}},
         {"w"},
         "Error: failed to parse Rust source w/a/src/deep.rs\n\nCaused by:\n    inline module 'a' at line 257 is "
         "nested "
         "deeper than 256 levels\n"},
        {"duplicate id in a package",
         {{"p/Cargo.toml", kPackage},
          {"p/src/lib.rs", "#[cfg(unix)]\npub struct Handle;\n#[cfg(not(unix))]\npub struct Handle;\n"}},
         {"p"},
         "Error: recovered model is not canonical: Canonical System Model construction failed with 1 diagnostic(s)\n"},
        {"workspace without members",
         {{"w/Cargo.toml", "[workspace]\nresolver = \"2\"\n"}},
         {"w"},
         "Error: Cargo workspace has no workspace.members array\n"},
        {"workspace members not an array",
         {{"w/Cargo.toml", "[workspace]\nmembers = \"a\"\n"}},
         {"w"},
         "Error: Cargo workspace has no workspace.members array\n"},
        {"empty members",
         {{"w/Cargo.toml", "[workspace]\nmembers = []\n"}},
         {"w"},
         "Error: Rust recovery found no Cargo workspace members in w/Cargo.toml\n"},
        {"members naming nothing",
         {{"w/Cargo.toml", "[workspace]\nmembers = [\"gone\", \"docs\", \"crates/a*\", \"none/*\"]\n"},
          {"w/docs/README.md", "docs\n"}},
         {"w"},
         "Error: Rust recovery found no Cargo workspace members in w/Cargo.toml\n"},
        {"member not a string",
         {{"w/Cargo.toml", "[workspace]\nmembers = [\"a\", 1]\n"}, {"w/a/Cargo.toml", kPackage}},
         {"w"},
         "Error: Cargo workspace member is not a string\n"},
        {"member without a package name",
         {{"w/Cargo.toml", "[workspace]\nmembers = [\"a\"]\n"},
          {"w/a/Cargo.toml", "[package]\nname.workspace = true\n"}},
         {"w"},
         "Error: workspace member has no [package].name: w/a/Cargo.toml\n"},
        {"member manifest not TOML",
         {{"w/Cargo.toml", "[workspace]\nmembers = [\"a\"]\n"}, {"w/a/Cargo.toml", "name = \n"}},
         {"w"},
         "Error: failed to parse w/a/Cargo.toml\n\nCaused by:\n    Error while parsing key-value pair: expected value, "
         "saw '\\n' at line 1 column 8\n"},
        {"members with the same crate id",
         {{"w/Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\n"},
          {"w/crates/one/Cargo.toml", "[package]\nname = \"a-b\"\n"},
          {"w/crates/one/src/lib.rs", ""},
          {"w/crates/two/Cargo.toml", "[package]\nname = \"a_b\"\n"},
          {"w/crates/two/src/lib.rs", ""}},
         {"w"},
         "Error: recovered workspace model is not canonical: Canonical System Model construction failed with 1 "
         "diagnostic(s)\n"},
        {"model directory missing",
         {{"p/Cargo.toml", kPackage}, {"p/src/lib.rs", "pub fn f() {}\n"}},
         {"p", "-o", "missing/m.json", "--recovery-json", "missing/r.json"},
         "Error: failed to write recovered model: missing/m.json\n\nCaused by:\n    No such file or directory\n"},
    };
}

TEST(RecoverRustErrors, EachFailsWithItsMessageAndWritesNothing) {
    for (const ErrorCase& c : error_cases()) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh directory, so files from one case never reach the next.
        TempDir dir;
        // Full path strings of everything below the directory, FIFOs included.
        std::set<std::string> before;
        for (const auto& [path, text] : c.files) {
            fs::create_directories((dir / path).parent_path());
            write_file(dir / path, text);
        }
        for (const std::string& path : c.fifos) {
            fs::create_directories((dir / path).parent_path());
            // POSIX mkfifo with owner read and write; a failure stops the whole test, since a case
            // without its FIFO would not test what it says.
            ASSERT_EQ(::mkfifo((dir / path).c_str(), 0600), 0);
        }
        // The snapshot is taken once every input exists.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) before.insert(entry.path().string());
        std::vector<std::string> args{"recover", "rust"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = run_vellumforge(args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        std::set<std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) after.insert(entry.path().string());
        // Equal sets show no file was created or removed; contents are not compared.
        EXPECT_EQ(after, before);
    }
}

// The report cannot be written: the model stays, nothing is printed.
TEST(RecoverRustErrors, ReportWriteFailureKeepsTheModel) {
    TempDir dir;
    dir.copy_in(kFixtures / "my-tool");
    const auto run =
        run_vellumforge({"recover", "rust", "my-tool", "-o", "m.json", "--recovery-json", "no/r.json"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The failure is reported under the report's own path, and nothing goes to stdout.
    EXPECT_EQ(run.err,
              "Error: failed to write recovery report: no/r.json\n\nCaused by:\n    No such file or directory\n");
    // The model is written before the report, so it stays on disk, complete and equal to its
    // golden, after the report fails.
    EXPECT_EQ(read_file(dir / "m.json"), read_file(kFixtures / "my-tool.model.json"));
}

// ---------------------------------------------------------------------------
// A real crate from the Debian registry (installed by scripts/setup.sh),
// recovered and then shown by `project graph` with file links: every link
// points at an existing source file.

std::string percent_decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each '%' with at least two characters after it is read as two hex digits making one
        // byte: "a%20b" gives "a b".
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits just consumed.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(RecoverRustRegistry, RealCrateRecoversAndItsGraphLinksToItsSources) {
    // A fixed system path where packaged crates are installed.
    const fs::path registry = "/usr/share/cargo/registry";
    fs::path crate;
    if (fs::is_directory(registry)) {
        for (const auto& entry : fs::directory_iterator(registry)) {
            // The last directory name starting with "itertools-" wins, and the iteration order of
            // directory_iterator is unspecified.
            if (entry.path().filename().string().rfind("itertools-", 0) == 0) crate = entry.path();
        }
    }
    // A missing crate fails the test instead of skipping it, pointing at the setup script.
    ASSERT_FALSE(crate.empty()) << "no itertools crate under " << registry << "; run scripts/setup.sh";
    TempDir dir;
    // A recursive copy, so the recovery outputs go into the temporary directory and the installed
    // crate is left untouched.
    fs::copy(crate, dir / "itertools", fs::copy_options::recursive);
    const auto run = run_vellumforge({"recover", "rust", "itertools"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the start of the summary is checked, because the counts depend on the installed crate.
    EXPECT_EQ(run.out.rfind("Rust architecture recovery successful\nProject:  itertools\n", 0), 0u) << run.out;

    // File links make every evidence link an absolute file URL into the copied crate.
    const auto graph = run_vellumforge({"project", "graph", "itertools/recovered.canonical_system_model.json",
                                        "--format", "svg", "--source-links", "file", "--svg-output", "graph.svg"},
                                       dir.path());
    ASSERT_EQ(graph.status, 0) << graph.err;
    const std::string svg = read_file(dir / "graph.svg");
    const std::string open = "href=\"file://";
    std::size_t links = 0;
    // Each search resumes after the opening text, and the target runs to the next double quote.
    for (auto at = svg.find(open); at != std::string::npos; at = svg.find(open, at)) {
        at += open.size();
        // Links are percent-encoded, so each target is decoded before it is used as a path.
        const std::string target = percent_decoded(svg.substr(at, svg.find('"', at) - at));
        // Every link must name an existing regular file.
        EXPECT_TRUE(fs::is_regular_file(target)) << target;
        // Every target must lie below the canonical copy of the crate, checked as a prefix that
        // ends in a slash.
        EXPECT_EQ(target.rfind(fs::canonical(dir / "itertools").string() + "/", 0), 0u) << target;
        ++links;
    }
    // More than a hundred links must have been checked, so a graph with no links cannot pass the
    // loop unnoticed.
    EXPECT_GT(links, 100u);
}

}  // namespace
}  // namespace vf::cli
