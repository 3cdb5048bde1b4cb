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
        out += " trait=" + item.impl_trait.value_or("-");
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
};

INSTANTIATE_TEST_SUITE_P(RustSource, ParseItems, ::testing::ValuesIn(kCases), vf::testing::CaseName{});

TEST(RustSource, SyntaxErrorIsReportedWithItsPlace) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"struct A;\nfn f( {}\n", "syntax error at line 2"},
        {"struct A\n", "syntax error at line"},
        {"fn f() { let x = ; }\n", "syntax error at line 1"},
        {"unsafe extern \"C\" { safe }\n", "syntax error at line 1"},
        // Delimiters inside a macro's tokens must still balance.
        {"m! { ( }\nstruct A;\n", "syntax error at line"},
        {"macro_rules! m { () => { ( } }\n", "syntax error at line"},
    };
    for (const auto& c : cases) {
        auto file = parse_rust_source(c.source);
        ASSERT_FALSE(file.ok()) << c.source;
        EXPECT_EQ(file.error().message().rfind(c.message, 0), 0u) << file.error().message();
    }
}

TEST(RustSource, BlankingKeepsPositionsAndLeavesLiteralsAlone) {
    EXPECT_EQ(blank_unsafe_extern_blocks("unsafe extern \"C\" { safe fn f(); }"),
              "       extern \"C\" {      fn f(); }");
    // Words in comments, strings and raw strings, and plain extern blocks stay.
    const std::string untouched =
        "// unsafe extern \"C\" {\nconst S: &str = r#\"unsafe extern {\"#;\nextern \"C\" { safe fn f(); }\n"
        "unsafe extern \"C\" fn g() {}\nconst C: char = '\"'; unsafe impl Send for X {}\n";
    EXPECT_EQ(blank_unsafe_extern_blocks(untouched), untouched);
}

}  // namespace
}  // namespace vf::recovery
