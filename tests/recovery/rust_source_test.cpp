#include "recovery/rust_source.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/case_name.hpp"

namespace vf::recovery {
namespace {

// One item as the tests describe it: "kind name span" plus the fn and impl
// details, so a whole file reads as one comparable list.
std::string describe(const RustSourceFile& file, std::size_t index, int depth) {
    const RustItem& item = file.items[index];
    static const char* const kinds[] = {"struct", "enum", "fn", "impl", "mod", "trait", "other"};
    std::string out(static_cast<std::size_t>(depth) * 2, ' ');
    out += kinds[static_cast<int>(item.kind)];
    if (!item.name.empty()) out += " " + item.name;
    if (item.is_async) out += " async";
    if (item.receiver == RustReceiver::Immutable) out += " self";
    if (item.receiver == RustReceiver::Mutable) out += " mut-self";
    if (item.has_body) out += " body";
    if (item.kind == RustItemKind::Impl) {
        out += std::string(" trait=") + (item.impl_negative ? "!" : "") + item.impl_trait.value_or("-");
        out += " type=" + item.impl_self_type.value_or("-");
    }
    const RustSourceSpan& s = item.span;
    out += " " + std::to_string(s.start_line) + ":" + std::to_string(s.start_column) + "-" +
           std::to_string(s.end_line) + ":" + std::to_string(s.end_column);
    return out;
}

std::vector<std::string> describe_all(const RustSourceFile& file) {
    std::vector<std::string> out;
    // Explicit stack, source order, children indented.
    std::vector<std::pair<std::size_t, int>> stack;
    for (auto it = file.top_level.rbegin(); it != file.top_level.rend(); ++it) stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        auto [index, depth] = stack.back();
        stack.pop_back();
        out.push_back(describe(file, index, depth));
        const auto& children = file.items[index].children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    return out;
}

struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> items;
};

// A shebang line holding one quote, then two strings whose text between them
// (an item) would pair up as one literal if that quote opened a string: read
// that way, `[1,…,63,` and the text between the strings would make a table of
// 64 literals, and the table would be blanked with the item in it.
std::string shebang_with_a_quote() {
    std::string numbers;
    for (int i = 1; i < 64; ++i) numbers += std::to_string(i) + ",";
    return "#!/usr/bin/env run-script \"\npub static A: &str = \"[" + numbers +
           "\";\npub struct Hidden;\npub static B: &str = \"]\";\n";
}

class ParseItems : public ::testing::TestWithParam<Case> {};

TEST_P(ParseItems, GivesItemsInSourceOrder) {
    const Case& c = GetParam();
    auto file = parse_rust_source(c.source);
    ASSERT_TRUE(file.ok()) << file.error().message();
    EXPECT_EQ(describe_all(*file), c.items);
}

const Case kCases[] = {
    {"plain_items", "struct A;\nenum E { X }\nfn f() {}\n", {"struct A 1:1-1:10", "enum E 2:1-2:13", "fn f 3:1-3:10"}},
    {"attributes_and_doc_comments_above",
     "/// Doc.\n#[derive(Debug)]\npub struct A;\n\n/** block doc */\nfn f() {}\n#[doc = \"x\"]\nenum E {}\n",
     {"struct A 1:1-3:14", "fn f 5:1-6:10", "enum E 7:1-8:10"}},
    {"plain_comments_are_not_part_of_the_item",
     "// plain\nstruct A;\n/* block */\nstruct B;\n//// four slashes\nstruct C;\n/// doc\n// plain\nstruct D;\n",
     {"struct A 2:1-2:10", "struct B 4:1-4:10", "struct C 6:1-6:10", "struct D 7:1-9:10"}},
    {"inner_attributes_and_docs_belong_to_the_module",
     "//! Module doc.\n#![allow(dead_code)]\nstruct A;\n",
     {"struct A 3:1-3:10"}},
    {"multibyte_characters_count_as_one_column",
     "const É: &str = \"ü\"; struct Größe;\n",
     {"other É 1:1-1:21", "struct Größe 1:22-1:35"}},
    {"byte_order_mark", "\xEF\xBB\xBFstruct A;\n", {"struct A 1:1-1:10"}},
    {"shebang", "#!/usr/bin/env run-cargo-script\nstruct A;\n", {"struct A 2:1-2:10"}},
    {"shebang_holding_a_quote",
     shebang_with_a_quote(),
     {"other A 2:1-2:206", "struct Hidden 3:1-3:19", "other B 4:1-4:26"}},
    // `#!` opens an inner attribute when `[` is the next token after white
    // space and comments, and a shebang when a doc comment comes first.
    {"inner_attribute_after_a_line_break", "#!\n[allow(dead_code)]\nstruct A;\n", {"struct A 3:1-3:10"}},
    {"inner_attribute_after_comments", "#! // \"\r\n/* \" */ [allow(dead_code)] struct A;\r\n", {"struct A 2:28-2:37"}},
    {"shebang_before_a_doc_comment", "#!/// \"\nstruct A;\n", {"struct A 2:1-2:10"}},
    {"crlf_line_ends",
     "#[derive(Debug)]\r\nstruct A {\r\n    x: u8,\r\n}\r\nfn f() {}\r\n",
     {"struct A 1:1-4:2", "fn f 5:1-5:10"}},
    {"raw_identifier", "struct r#type;\nfn r#match() {}\n", {"struct r#type 1:1-1:15", "fn r#match 2:1-2:16"}},
    {"async_fn",
     "pub async fn fetch() {}\nasync unsafe fn g() {}\nconst fn h() {}\n",
     {"fn fetch async 1:1-1:24", "fn g async 2:1-2:23", "fn h 3:1-3:16"}},
    {"module_level_fn_without_body_is_not_a_fn", "fn f();\n", {"other f 1:1-1:8"}},
    {"modules",
     "mod util;\nmod inner {\n    /// Doc.\n    mod deeper { struct X; }\n    fn g() {}\n}\n",
     {"mod util 1:1-1:10", "mod inner body 2:1-6:2", "  mod deeper body 3:5-4:29", "    struct X 4:18-4:27",
      "  fn g 5:5-5:14"}},
    {"trait_items",
     "pub trait Shape {\n    fn area(&self) -> f64;\n    fn scale(&mut self, k: f64);\n    fn unit() -> Self;\n"
     "    async fn load(self);\n    const SIDES: u32;\n    type Unit;\n    /// Doc.\n    fn d(&'a mut self) {}\n"
     "    fn e(mut self: Box<Self>);\n    fn f(self: &mut Self);\n    fn g(self: Box<Self>);\n    m!();\n}\n",
     {"trait Shape 1:1-14:2", "  fn area self 2:5-2:27", "  fn scale mut-self 3:5-3:33", "  fn unit 4:5-4:23",
      "  fn load async self 5:5-5:25", "  other SIDES 6:5-6:22", "  other Unit 7:5-7:15", "  fn d mut-self 8:5-9:26",
      "  fn e mut-self 10:5-10:31", "  fn f self 11:5-11:27", "  fn g self 12:5-12:27", "  other 13:5-13:9"}},
    {"impls",
     "impl Shape for Circle {}\nimpl fmt::Display for geo::Circle {}\nimpl From<u8> for Circle<f64> {}\n"
     "impl<T> Shape for Vec<T> {}\nimpl Shape for &Circle {}\nimpl<T> Shape for (T, T) {}\nimpl Circle {}\n"
     "impl Tr for u8 {}\nimpl Tr for [u8; 2] {}\nimpl Tr for dyn Fn() {}\nimpl Tr for fn() {}\n"
     "impl Tr for ! {}\nimpl<T> Tr for <T as Iterator>::Item {}\n",
     {"impl trait=Shape type=Circle 1:1-1:25", "impl trait=Display type=Circle 2:1-2:37",
      "impl trait=From type=Circle 3:1-3:33", "impl trait=Shape type=Vec 4:1-4:28", "impl trait=Shape type=- 5:1-5:26",
      "impl trait=Shape type=- 6:1-6:28", "impl trait=- type=Circle 7:1-7:15", "impl trait=Tr type=u8 8:1-8:18",
      "impl trait=Tr type=- 9:1-9:23", "impl trait=Tr type=- 10:1-10:24", "impl trait=Tr type=- 11:1-11:20",
      "impl trait=Tr type=- 12:1-12:17", "impl trait=Tr type=Item 13:1-13:40"}},
    {"unsafe_extern_block_and_safe_items",
     "unsafe extern \"C\" {\n    pub safe fn abs(x: i32) -> i32;\n    safe static X: u8;\n    unsafe fn g();\n}\n"
     "unsafe\nextern {\n}\nfn safe() {}\n",
     {"other 1:1-5:2", "other 6:1-8:2", "fn safe 9:1-9:13"}},
    {"other_items",
     "use std::fmt;\nstatic S: u8 = 0;\ntype T = u8;\nunion U { a: u8 }\nmacro_rules! m { () => {} }\nm!();\n"
     "extern crate core;\nextern \"C\" { fn f(); }\n",
     {"other 1:1-1:14", "other S 2:1-2:18", "other T 3:1-3:13", "other U 4:1-4:18", "other m 5:1-5:28", "other 6:1-6:6",
      "other core 7:1-7:19", "other 8:1-8:23"}},
    {"empty_file", "", {}},
    {"any_token_inside_macro_token_trees",
     "macro_rules! m {\n    ($a:ident, ~) => { 1 };\n    [$] => {};\n}\nfn f() { if input.peek(Token![~]) {} }\n",
     {"other m 1:1-4:2", "fn f 5:1-5:39"}},
    {"try_macro_of_the_2015_edition", "fn f() -> R { let v = try!(g()); Ok(v) }\n", {"fn f 1:1-1:41"}},
    // Forms of stable Rust that the grammar alone does not read.
    {"raw_as_a_name_after_ampersand",
     "fn f() { x.field(\"raw\", &raw); g(&raw[..], &raw.0, &raw::Idx(1)); }\nfn g() { let p = &raw const x; }\n",
     {"fn f 1:1-1:68", "fn g 2:1-2:33"}},
    {"try_as_a_name",
     "fn try() {}\nfn f() { try::replacement(); try(&mut x); }\n",
     {"fn try 1:1-1:12", "fn f 2:1-2:44"}},
    {"attribute_on_a_struct_pattern_field",
     "fn f() { match x { S { #[cfg(a)] a, #[cfg(b)] ref mut b, c: _ } => {} } }\nstruct X { #[cfg(a)] a: u8 }\n"
     "mod m { #[cfg(a)] struct A; }\n",
     {"fn f 1:1-1:74", "struct X 2:1-2:29", "mod m body 3:1-3:30", "  struct A 3:9-3:28"}},
    {"closure_returning_a_range_to_an_inclusive_end",
     "fn f() { g(|end| ..=end); match x { 1 | ..=5 => {} } }\n",
     {"fn f 1:1-1:55"}},
    {"unit_struct_with_a_where_clause",
     "struct _Test where Error: Send + Sync;\nstruct S<T: Fn() -> u8> where T: X<(u8,)>;\n",
     {"struct _Test 1:1-1:39", "struct S 2:1-2:43"}},
    {"auto_trait",
     "pub auto trait NotKeyRef {}\n/// Doc.\nunsafe auto trait Send {}\nauto trait A { fn f(&self); }\n",
     {"trait NotKeyRef 1:1-1:28", "trait Send 2:1-3:26", "trait A 4:1-4:30", "  fn f self 4:16-4:28"}},
    {"foreign_type_in_an_extern_block",
     "extern \"C\" {\n    pub type Instant;\n    #[wasm_bindgen]\n    type T;\n}\nstruct A;\n",
     {"other 1:1-5:2", "struct A 6:1-6:10"}},
    {"struct_named_like_a_primitive_type",
     "static H: [u128; 2] = [u128 { hi: 0, lo: 0 }; 2];\nimpl Tr for u128 {}\nimpl u8 {}\nfn f() -> u8 { 0 }\n",
     {"other H 1:1-1:50", "impl trait=Tr type=u128 2:1-2:20", "impl trait=- type=u8 3:1-3:11", "fn f 4:1-4:19"}},
    {"unit_type_in_a_where_clause",
     "impl<T> X for T where (): PrivateDiv<T>, T: Y {}\nfn f((): ()) where (): Z {}\n",
     {"impl trait=X type=T 1:1-1:49", "fn f 2:1-2:28"}},
    {"underscore_in_a_unicode_escape",
     "const C: char = '\\u{2_FFFF}'; const S: &str = \"\\u{1_F600} \\\\u{_}\"; struct Ä;\n",
     {"other C 1:1-1:30", "other S 1:31-1:67", "struct Ä 1:68-1:77"}},
    {"turbofish_in_an_array_length_or_after_a_comparison_stays",
     "pub fn f() -> [u8; core::mem::size_of::<*const u8>()] { [0; 8] }\n"
     "type A = [u8; core::mem::size_of::<*const u8>()];\n"
     "fn g() { let x: [u8; size_of::<*const u8>()] = [0; 8]; }\n"
     "fn h() { let k = |g: fn() -> u8| S::<u8> { a: g() }; }\n"
     "fn i() { let c = a<b && S::<u8>{a:1}.a == 1; }\n"
     "const C: bool = A<B && S::<u8>{a:1}.a == 1;\n",
     {"fn f 1:1-1:65", "other A 2:1-2:50", "fn g 3:1-3:57", "fn h 4:1-4:55", "fn i 5:1-5:47", "other C 6:1-6:44"}},
    {"turbofish_in_types_inside_expressions",
     "fn f() {\n    let w = <Vec::<u8>>::new();\n    let p = v as *const Vec<Vec::<u8>>;\n"
     "    let h = |x: Vec<Vec::<u8>>| x.len();\n    fn inner(_a: Vec<Vec::<u8>>) {}\n"
     "    const X: Vec::<u8> = Vec::new();\n    static Y: Option<Vec::<u8>> = None;\n}\n"
     "struct F { a: [u8; size_of::<u8>()], b: Vec<Vec::<u8>> }\n",
     {"fn f 1:1-8:2", "struct F 9:1-9:57"}},
    {"negative_impl",
     "auto trait Au {}\nimpl !Au for S {}\nimpl<K> !Au for KeyRef<K> {}\nimpl Tr for ! {}\n",
     {"trait Au 1:1-1:17", "impl trait=!Au type=S 2:1-2:18", "impl trait=!Au type=KeyRef 3:1-3:29",
      "impl trait=Tr type=- 4:1-4:17"}},
    {"turbofish_in_a_type",
     "type T = Vec::<u8>;\nfn f() -> Vec::<u8> { let v: Vec::<u8> = a::<b::<c>>(); v }\n"
     "fn g() { let b = M::<[M::<W>; 4]>::u(); S { a: Vec::<u8>::new() }; }\n",
     {"other T 1:1-1:20", "fn f 2:1-2:60", "fn g 3:1-3:69"}},
    // Turbofish written in types, which the grammar reads only in expression
    // paths: the tree's errors lead to them.
    {"turbofish_in_parameter_types",
     "pub fn f(x: Vec::<u8>) {}\npub fn g(x: &Vec::<u8>, y: [Vec::<u8>; 2]) {}\n"
     "pub fn h(x: &dyn Fn(Vec::<u8>)) {}\ntrait T { fn m(&self, x: Vec::<u8>); }\n",
     {"fn f 1:1-1:26", "fn g 2:1-2:46", "fn h 3:1-3:35", "trait T 4:1-4:39", "  fn m self 4:11-4:37"}},
    {"turbofish_in_field_types",
     "pub struct S { a: Vec::<u8>, b: Vec::<u16> }\npub struct U(Vec::<u8>, u8);\n"
     "pub enum E { A(Vec::<u8>), B { x: Vec::<u8> } }\n",
     {"struct S 1:1-1:45", "struct U 2:1-2:29", "enum E 3:1-3:48"}},
    {"turbofish_in_impl_headers_where_clauses_and_casts",
     "impl From::<u8> for S<u8> {}\nimpl S::<u8> {}\nimpl<T> Tr for T where T: Into::<u8> {}\n"
     "pub fn g<T>(_t: T) where T: Into::<u8> {}\nfn c(v: &Vec<u8>) -> *const Vec<u8> { v as *const Vec::<u8> }\n",
     {"impl trait=From type=S 1:1-1:29", "impl trait=- type=S 2:1-2:16", "impl trait=Tr type=T 3:1-3:40",
      "fn g 4:1-4:42", "fn c 5:1-5:62"}},
    {"qualified_path_with_a_turbofish_starting_an_expression",
     "fn f(x: u8, v: bool) -> usize {\n    let a = match x { _ => <Vec::<u8>>::new().len() };\n"
     "    let c = |_x: u8| <Vec::<u8>>::new().len();\n    let d = 1 + <Vec::<u8>>::new().len();\n"
     "    let e = !<Vec::<u8>>::new().is_empty();\n    let r = &<Vec::<u8>>::new();\n"
     "    if v { return <Vec::<u8>>::new().len() }\n    a + c(1) + d + e as usize + r.len()\n}\nstruct After;\n",
     {"fn f 1:1-9:2", "struct After 10:1-10:14"}},
    {"turbofish_after_braced_const_arguments_and_closure_commas",
     "pub fn f(x: u8, y: u8) -> Foo<{ 1 }> { g(x<y, S::<u8>{a:1}); Foo }\n"
     "pub type A = Bar<{ 1 }, Vec::<u8>>;\n"
     "pub static F: fn(u8, u8) -> bool = |a, b| a<b && S::<u8>{a:1}.a == 1;\nstruct After;\n",
     {"fn f 1:1-1:67", "other A 2:1-2:36", "other F 3:1-3:70", "struct After 4:1-4:14"}},
    // `#!` then a line break or a comment before `[`: the grammar takes the
    // line for a shebang until the file's first token.
    {"inner_attribute_split_after_a_blank_line", "\n#!\n[allow(dead_code)]\npub struct S;\n", {"struct S 4:1-4:14"}},
    {"inner_attribute_split_after_comments",
     "// SPDX-License-Identifier: MIT\n#! // lints\n[allow(dead_code)]\n//! docs\n#!\n[allow(unused)]\n"
     "pub struct S;\n",
     {"struct S 7:1-7:14"}},
    {"inner_attribute_after_a_left_to_right_mark_continued_on_the_next_line",
     "// c\n#!\u200E[cfg_attr(\n    all(), allow(dead_code))]\npub struct S;\n",
     {"struct S 4:1-4:14"}},
    {"inner_attribute_after_a_space_with_items_on_its_line",
     "#! [allow(dead_code)] pub struct S; mod m {\n}\n",
     {"struct S 1:23-1:36", "mod m body 1:37-2:2"}},
    {"white_space_beyond_ascii_after_a_number_literal",
     "fn f() { let x = 1\u2028; t.0\u2029+ 2\u0085; }\nstruct A;\n",
     {"fn f 1:1-1:33", "struct A 2:1-2:10"}},
    {"white_space_beyond_ascii_between_tokens",
     "pub struct\u0085A;\npub\u200Efn\u200Ff()\u2028{}\npub\u2029struct B;\n",
     {"struct A 1:1-1:14", "fn f 2:1-2:14", "struct B 3:1-3:14"}},
};

INSTANTIATE_TEST_SUITE_P(RustSource, ParseItems, ::testing::ValuesIn(kCases), vf::testing::CaseName{});

// `text`, `times` times over.
std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

TEST(RustSource, SyntaxErrorIsReportedWithItsPlace) {
    const struct {
        std::string source;
        const char* message;
    } cases[] = {
        {"struct A;\nfn f( {}\n", "syntax error at line 2"},
        {"struct A\n", "syntax error at line"},
        {"fn f() { let x = ; }\n", "syntax error at line 1"},
        {"unsafe extern \"C\" { safe }\n", "syntax error at line 1"},
        // Delimiters inside a macro's tokens must still balance.
        {"m! { ( }\nstruct A;\n", "syntax error at line"},
        {"macro_rules! m { () => { ( } }\n", "syntax error at line"},
        // Invalid text that keeps the turbofish repair going, round after
        // round: refused with the first error of the first reading.
        {repeated("f Vec::< let v: Vec::<Vec::<u8>> V::new(); Vec::<u8>| =\n", 360),
         "syntax error at line 1, column 1"},
        {") " + repeated("a::<b> ", 2000), "syntax error at line 1, column 1"},
    };
    for (const auto& c : cases) {
        auto file = parse_rust_source(c.source);
        ASSERT_FALSE(file.ok()) << c.source;
        EXPECT_EQ(file.error().message().rfind(c.message, 0), 0u) << file.error().message();
    }
}

// An unterminated literal or block comment is refused where it opens, before
// the grammar reads anything (its error recovery over the rest of the text
// would take long); columns count characters.
TEST(RustSource, UnterminatedLiteralOrCommentIsRefusedWhereItOpens) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"struct A;\nconst B: &[u8] = br#\"\nx\"\nx\"\n",
         "syntax error at line 2, column 18: unterminated raw byte string"},
        {"const \xC3\x89: &str = \"abc\\\"\n", "syntax error at line 1, column 17: unterminated string"},
        {"const B: &[u8] = b\"ab\n", "syntax error at line 1, column 18: unterminated byte string"},
        {"const R: &str = r##\"a\"#\n", "syntax error at line 1, column 17: unterminated raw string"},
        {"/// \"doc\nconst C: &CStr = c\"x;\n", "syntax error at line 2, column 18: unterminated C string"},
        {"/* a /* b */\nstruct A;\n", "syntax error at line 1, column 1: unterminated block comment"},
        {"const C: char = '\\", "syntax error at line 1, column 17: unterminated character literal"},
        {"m! { \" }\n", "syntax error at line 1, column 6: unterminated string"},
    };
    for (const auto& c : cases) {
        auto file = parse_rust_source(c.source);
        ASSERT_FALSE(file.ok()) << c.source;
        EXPECT_EQ(file.error().message(), c.message);
    }
}

// Text whose every line the parser must recover from: refused within a
// budget of parser work that grows with the text's size.
TEST(RustSource, TextPastTheParserBudgetIsRefused) {
    std::string text = "pub const C: &str = \n";
    for (int i = 0; i < 20000; ++i) text += "\"x\"x\n";
    auto file = parse_rust_source(text + ";\n");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().message().rfind("too complex to parse within its budget (", 0), 0u)
        << file.error().message();
}

TEST(RustSource, PreReadingRewritesInPlaceAndLeavesLiteralsAlone) {
    const struct {
        const char* source;
        const char* read;
    } cases[] = {
        {"unsafe extern \"C\" { safe fn f(); }", "       extern \"C\" {      fn f(); }"},
        {"try!(x); try::f(); try(y); fn try() {}", "tr_!(x); tr_::f(); tr_(y); fn try() {}"},
        {"&raw; &raw[..]; &raw const x; &raw mut y;", "&ra_; &ra_[..]; &raw const x; &raw mut y;"},
        {"S { #[cfg(a)] a, #[x] #[y] b: _ }", "S {           a,           b: _ }"},
        {"|e| ..=e; a..=b", "|e|  ..e; a..=b"},
        {"struct S where T: X;", "struct S           ;"},
        {"pub auto trait A {}", "pub      trait A {}"},
        {"extern { type T; }", "extern { use  T; }"},
        {"[u128 { hi: 0 }; 2]", "[u12_ { hi: 0 }; 2]"},
        {"where (): X, (): Y {", "where u8: X, u8: Y {"},
        {"'\\u{2_FFFF}' \"\\u{1_F600}\"", "'\\u{20FFFF}' \"\\u{10F600}\""},
        {"fn f() { a::<b::<c>>(); } type T = Vec::<u8>;", "fn f() { a::<b  <c>>(); } type T = Vec  <u8>;"},
        {"type T = [A::<u8>; f::<u8>()];", "type T = [A  <u8>; f::<u8>()];"},
        {"fn f() { |g: fn() -> A::<u8>| S::<u8> {}; }", "fn f() { |g: fn() -> A  <u8>| S::<u8> {}; }"},
        {"#!/bin/run \"\r\nfn f() {}", "            \r\nfn f() {}"},
        {"#!/// \"\n[a]", "       \n[a]"},
        {"#!\n[allow(x)] /* \" */\nfn f() {}", "  \n           /* \" */\nfn f() {}"},
        {"// c\n#! // l\n[a]\n#!\n[b]\nfn f() {}", "// c\n       \n   \n  \n   \nfn f() {}"},
        {"//! d\n#!\u200E[a(\n)]\n", "//! d\n        \n  \n"},
        {"pub\u200Efn\u2028f\u0085() {}", "pub   fn   f  () {}"},
        // Turbofish in types: the grammar's errors lead to them, also where
        // it reads `Vec::<u8>` as the start of a longer path.
        {"fn f(x: Vec::<u8>) {}", "fn f(x: Vec  <u8>) {}"},
        {"impl From::<u8> for S::<u8> {}", "impl From  <u8> for S  <u8> {}"},
        {"const X: Vec::<u8> = Vec::new();", "const X: Vec  <u8> = Vec::new();"},
        {"pub type A = Bar<{ 1 }, Vec::<u8>>;", "pub type A = Bar<{ 1 }, Vec  <u8>>;"},
        // One round blanks every turbofish its errors lead to, also those
        // before errors that none leads to.
        {"fn f() {\n let a: Vec::<u8> = V::new();\n let b: Vec::<u8> = V::new();\n}",
         "fn f() {\n let a: Vec  <u8> = V::new();\n let b: Vec  <u8> = V::new();\n}"},
        // Inside a turbofish's generic arguments, a type: the outer one stays
        // where the grammar reads it, and is blanked where it is in a type.
        {"fn f() { a.downcast_ref::<Vec::<Box::<dyn Any>>>(); }",
         "fn f() { a.downcast_ref::<Vec  <Box  <dyn Any>>>(); }"},
        {"fn f() { B::<_, Option::<Vec::<u8>>>::new(x); }", "fn f() { B::<_, Option  <Vec  <u8>>>::new(x); }"},
        {"fn f() { let m: M::<Vec::<u8>, u8> = M::new(); }", "fn f() { let m: M  <Vec  <u8>, u8> = M::new(); }"},
        {"fn f<T>() -> impl Fn(&Option::<T>) -> bool { g }", "fn f<T>() -> impl Fn(&Option  <T>) -> bool { g }"},
        // A struct pattern reads no generic arguments: they go whole.
        {"fn f() { let S::<u8> { a } = s; if let S::<u8> { a } = s {} match s { S::<u8> { a } => {} } }",
         "fn f() { let S       { a } = s; if let S       { a } = s {} match s { S       { a } => {} } }"},
        // A struct pattern that an earlier error's reach holds waits for it.
        {"fn f() { let w = v.c::<Vec::<Vec::<u8>>>(); if let S::<u8> { a } = s {} }",
         "fn f() { let w = v.c::<Vec  <Vec  <u8>>>(); if let S       { a } = s {} }"},
        // A match arm's struct pattern that binds a field, which the grammar
        // reads as far as the path; and struct patterns after a statement
        // whose nested turbofish share one error with them in the first
        // reading.
        {"fn f() { match x { S::<u8> { a: b } => b } }", "fn f() { match x { S       { a: b } => b } }"},
        {"fn f() { match x { S::<u8> { a: _ } => 0, _ => 1 } }",
         "fn f() { match x { S       { a: _ } => 0, _ => 1 } }"},
        {"fn f() { let d: M::<Vec::<u8>, Option::<Vec::<u8>>> = M::new(); let S::<u8> { a: _c } = s; }",
         "fn f() { let d: M  <Vec  <u8>, Option  <Vec  <u8>>> = M::new(); let S       { a: _c } = s; }"},
        {"fn f() { let d: M::<Vec::<u8>, Option::<Vec::<u8>>> = M::new(); match x { S::<u8> { a: b } => b } }",
         "fn f() { let d: M  <Vec  <u8>, Option  <Vec  <u8>>> = M::new(); match x { S       { a: b } => b } }"},
        {"fn f() { let w = v.c::<Vec::<Vec::<u8>>>(); for S::<u8> { a: _c } in v {} }",
         "fn f() { let w = v.c::<Vec  <Vec  <u8>>>(); for S       { a: _c } in v {} }"},
        {"fn f() { let w = v.c::<Vec::<Vec::<u8>>>(); let S::<u8> { a: _c } = s; }",
         "fn f() { let w = v.c::<Vec  <Vec  <u8>>>(); let S       { a: _c } = s; }"},
        // `#!`, white space, then `[`: an inner attribute, which the grammar
        // would take for a shebang with the rest of its line.
        {"#! [allow(x)] struct S;", "              struct S;"},
        {"#!\t[allow(x)] /* a\n*/ struct S;", "              /* a\n*/ struct S;"},
        // Rust's white space beyond ASCII ends a number literal.
        {"let x = 1\u2028; t.0\u2029+ t.1\u0085;", "let x = 1   ; t.0   + t.1  ;"},
    };
    for (const auto& c : cases) EXPECT_EQ(pre_read_rust_source(c.source), c.read) << c.source;
    // Words in comments, strings and raw strings, plain extern blocks and the
    // same forms where the grammar reads them stay.
    const std::string untouched =
        "// unsafe extern \"C\" {\nconst S: &str = r#\"unsafe extern {\"#;\nextern \"C\" { safe fn f(); }\n"
        "unsafe extern \"C\" fn g() {}\nconst C: char = '\"'; unsafe impl Send for X {}\n"
        "/* try!(x) &raw */ const R: &str = r\"\\u{1_0}\"; let x = a::<Vec<u8>>(); impl Tr for u8 {}\n"
        "struct S where T: X { a: u8 }\nstruct U<T>(T) where T: X;\nmod auto {}\n";
    EXPECT_EQ(pre_read_rust_source(untouched), untouched);
    // An inner attribute the grammar reads, one whose delimiters do not
    // balance (left for the grammar to refuse), turbofish in expressions and
    // in a path type, which the grammar reads, and one before an error that
    // is not theirs.
    for (const char* kept : {"#!\t[allow(x)]\n", "#!\n[allow(x]\n", "#![a(\n)]\n",
                             "pub fn f(x: u8, y: u8) -> Foo<{ 1 }> { g(x<y, S::<u8>{a:1}); Foo }\n",
                             "static F: fn(u8, u8) -> bool = |a, b| a<b && S::<u8>{a:1}.a == 1;\n",
                             "type T = A::B::<u8>::C;\nfn f() { x.y::<u8>(); <Vec<u8>>::new(); }\n",
                             // Blanking the turbofish does not move the error on.
                             "type T = A::B::<u8>::C;\nfn h( {}\n",
                             "fn f() -> [u8; size_of::<*const u8>()] { let c = a<b && S::<u8>{a:1}.a == 1; }"}) {
        EXPECT_EQ(pre_read_rust_source(kept), kept) << kept;
    }
}

// One line of 80,000 items, half of them in an inline module, named with a
// two-byte letter: every span counts its columns in characters from the line
// start, whichever order the items are read in.
TEST(RustSource, ItemsOfOneLongLineGetTheirColumns) {
    constexpr std::size_t kItems = 80000;
    std::string line = "mod m { ";
    std::vector<std::string> expected{""};
    std::size_t column = 1 + 8;
    for (std::size_t i = 0; i < kItems; ++i) {
        const std::string item = "pub struct \xC3\x89" + std::to_string(i) + ";";
        const std::size_t chars = item.size() - 1;
        if (i == kItems / 2) {
            line += "} ";
            expected.front() = "mod m body 1:1-1:" + std::to_string(column + 1);
            column += 2;
        }
        expected.push_back(std::string(i < kItems / 2 ? "  " : "") + "struct \xC3\x89" + std::to_string(i) +
                           " 1:" + std::to_string(column) + "-1:" + std::to_string(column + chars));
        line += item;
        column += chars;
    }
    auto file = parse_rust_source(line + "\n");
    ASSERT_TRUE(file.ok()) << file.error().message();
    EXPECT_EQ(describe_all(*file), expected);
}

TEST(RustSource, LargeLiteralTablesAreBlankedWhole) {
    // Arrays of at least 64 literals (nested arrays and tuples of literals
    // count) lose their contents, newlines kept; anything else inside keeps
    // the table as written.
    auto table = [](std::size_t n, const std::string& entry) {
        std::string out = "static T: [X; N] = [\n";
        for (std::size_t i = 0; i < n; ++i) out += entry + ",\n";
        return out + "];\nstruct A;\n";
    };
    auto blanked = [](const std::string& source) {
        std::string out = source;
        std::size_t open = out.find("= [") + 3;
        std::size_t close = out.rfind(']');
        for (std::size_t i = open; i < close; ++i) {
            if (out[i] != '\n') out[i] = ' ';
        }
        return out;
    };
    for (const std::string& big :
         {table(64, "0x0410"), table(32, "[0xA4, -1]"), table(32, "('\\u{41}', b'a')"), table(64, "\"s\" /* c */")}) {
        EXPECT_EQ(pre_read_rust_source(big), blanked(big)) << big;
        auto file = parse_rust_source(big);
        ASSERT_TRUE(file.ok()) << file.error().message();
        EXPECT_EQ(describe_all(*file).back().rfind("struct A ", 0), 0u);
    }
    // Too few literals, or anything but literals, commas and minus signs
    // before literals: the table stays as written.
    std::string mixed = table(64, "1");
    mixed.replace(mixed.find("1,\n1,"), 1, "x");
    for (const std::string& kept :
         {table(63, "1"), table(40, "1 - 2"), table(64, "f(1)"), table(64, "[1; 2]"), table(64, "--1"), mixed}) {
        EXPECT_EQ(pre_read_rust_source(kept), kept) << kept;
    }
}

}  // namespace
}  // namespace vf::recovery
