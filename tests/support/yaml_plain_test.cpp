/*
 * Checks the line-by-line plain reader, read_plain, against the full reader, read, by running both
 * into a TraceBuilder and comparing the traces line for line. Each accepted text must give the
 * same nodes, tags, marks and places as the full reading. A second table lists texts that
 * read_plain must refuse by returning false, whether the full reader accepts or rejects them. A
 * last case shows that breadth and depth alone also make it refuse. full_trace turns a full-reader
 * failure into a line starting with "error: ", so a text the full reader rejects fails the
 * comparison instead of stopping the run.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/yaml.hpp"
#include "yaml_trace.hpp"

namespace vf::yaml {
namespace {

// Returns the full reader's trace, or "error: " plus its message when read fails. No TraceBuilder
// line starts with "error", so the two outcomes can never be mistaken for each other.
std::string full_trace(const std::string& text) {
    TraceBuilder builder;
    const auto status = read(text, builder);
    return status ? builder.trace : "error: " + status.error().message();
}

// Texts in the plain block form: the line scanner takes them and delivers
// exactly the nodes (values, places and marks) of libyaml's reading.
const char* const kPlainTexts[] = {
    "relationship:\n  predicate: contains\n  subject: root\n  object: sub0",
    "vfg:\n  language: vfg\n  version: 1\n  root: root",
    "type:\n  id: Rec0\n  kind: record\n  fields:\n    - name: count\n      type: u32\n    - name: label\n"
    "      type: string\n      optional: true",
    "system:\n  a: 1\n  b: -5\n  c: 0x1F\n  d: 0o17\n  e: 1.5e3\n  f: .5\n  g: -.inf\n  h: .nan\n  i: true\n"
    "  j: False\n  k: NULL\n  l: yes\n  m: 18446744073709551616\n  n: +12\n  o: 1_000\n  p: -0\n  q: 0.",
    "module:\n  description: Shall answer (within 10 ms), or fail; a/b = c! it's \"fine\" [x] {y} & * | > % @ `~\\",
    "module:\n  tags:\n    - alpha\n    - 2\n    - true",
    "module:\n  rows:\n    - cells:\n        - a\n        - b\n    - cells:\n        - c\n  after: x",
    "module:\n  items:\n    - key:\n        deep: 1\n      other: 2\n    - plain",
    "system:\n  id: s\nmodule:\n  id: m",
    "vfg: x",
    "system:\n  id: s\n\n  name: n\n",
    "system:\n     id: s\n     more:\n         x: 1\n     back: 2",
    "system:\n  return_type: a-b\n  x-y: _z\n  _k: v  w",
    "system:\n  - a\n  - b",
    "system:\n  nested:\n    a: 1\n  again:\n    a: 2",
    // Comment lines at any indentation, and comments after a key or value.
    "system:\n  # note\n  id: s\n# at the margin\n      # deeper\n  name: n",
    "system:\n  # before the block\n  list:\n  # between\n    - a\n    # among items\n    - b",
    "system: # the body follows\n  id: s # the id\n  n: 12   # spaces first\n  list:  # after spaces\n    - a # item",
    "system:\n  items:\n    - key: v # in an item mapping\n      other: w\n# last line",
    "system:\n  a: x\n#\n#\t\ttabs and 'quotes' \"here\" \\ and : colons # again",
    "system:\n  a: 1 \n  b: two words   \n  c: x #",
    // Quoted scalars without escapes read as strings, whatever their text.
    "system: 'quoted'",
    "system: \"quoted\"",
    "system:\n  a: 'true'\n  b: \"12\"\n  c: ''\n  d: \"\"\n  e: '~'\n  f: \"null\"",
    "system:\n  a: ' padded  '\n  b: \"it's: # not a comment\"\n  c: 'say \"hi\" - [x] {y}'\n  d: \"a\ttab\"",
    "system:\n  list:\n    - 'one'\n    - \"two\" # note\n    - 'three'   \n  k: 'v'  # note",
    // Non-ASCII characters in values and comments.
    "system:\n  a: caf\xc3\xa9\n  b: '\xe2\x86\x92 next'\n  c: \"\xf0\x9f\x99\x82\" # \xc3\xa0 la\n  # \xe4\xb8\xad\n  "
    "d: x\xc2\xa0y",
};

TEST(YamlPlainReading, PlainTextsReadLikeTheFullReader) {
    // Each C string is copied once into a std::string, so both readers see the same text.
    // ASSERT_TRUE leaves the whole test at the first refused text, so the trace comparison never
    // runs on a builder that read_plain gave up on partway.
    for (const std::string text : kPlainTexts) {
        TraceBuilder builder;
        ASSERT_TRUE(read_plain(text, builder)) << text;
        EXPECT_EQ(builder.trace, full_trace(text)) << text;
    }
}

// Everything else is declined, whether libyaml reads it or reports it.
const char* const kOtherTexts[] = {
    "",
    "\nsystem: x",
    "  system: x",
    "# note\nsystem: x",
    "system: x# note",
    "system: 'a' x",
    "system: 'a'# note",
    "system: 'it''s'",
    "system: 'open",
    "system: \"a\\tb\"",
    "system: \"a\\\"b\"",
    "system:\n  a: 'multi\n    line'",
    "system:\n  a: \"multi\n    line\"",
    "system:\n  a:  'b'",
    "system:\n  - 'a': 1",
    "system:\n  'a': 1",
    "system:\n  a: x\t# note",
    "system:\n  a: x\n  # note\x01",
    "system:\n  a: x\n  # note\r",
    "system:\n  a: 'x\x7f'",
    "system:\n  a: x\xc2\x85y",
    "system:\n  a: 'x\xe2\x80\xa8y'",
    "system:\n  a: x # \xe2\x80\xa9",
    "system:\n  a: x\xef\xbb\xbfy",
    "system:\n  a: x\xc3",
    "system:\n  a: '\xed\xa0\x80'",
    "system:\n  a: x\xef\xbf\xbe",
    "system:\n  a: # note\n",
    "system: [a]",
    "system: {a: 1}",
    "system: !t x",
    "system: &a x",
    "system:\n  a: &x 1\n  b: *x",
    "system:",
    "system:\n  a:\n  b: 1",
    "system:\n  a: 1\n  a: 2",
    "system:\n  list:\n  - a",
    "system:\n  a: multi\n    line",
    "system:\n\ta: 1",
    "system:\n  a: b:c",
    "system:\n  a: http://x",
    "system:\n  a: -",
    "system:\n  a: - b",
    "- a",
    "system: |\n  text",
    "system: >\n  text",
    "true: x",
    "system:\n  null: 1",
    "system:\n  1: a",
    "? a\n: b",
    "---\nsystem: x",
    "system: x\n...",
    "%YAML 1.2\n---\nsystem: x",
    "system:\n  a: 1\n   b: 2",
    "system:\n  a: 1\n b: 2",
    "system:\n  a:  b",
    "system :x",
    "system:\r\n  a: 1",
    "system:\n  -  a",
    "system:\n  - - a",
    "system:\n   \n  a: 1",
    "system:\n  a: x\x01y",
};

// Only the refusal is checked here. What the full reader makes of these texts, a value or an
// error, is not compared.
TEST(YamlPlainReading, OtherTextsAreLeftToTheFullReader) {
    for (const std::string text : kOtherTexts) {
        TraceBuilder builder;
        EXPECT_FALSE(read_plain(text, builder)) << text;
    }
}

// Both texts are valid YAML, yet read_plain is expected to refuse them. wide puts 40 keys under
// system. deep indents each k two spaces further than the last, from 2 up to 160 spaces, and puts
// leaf at 162 spaces, one level under the 80th k.
TEST(YamlPlainReading, LargeMappingsAndDeepNestingAreLeftToTheFullReader) {
    std::string wide = "system:\n";
    for (int i = 0; i < 40; ++i) wide += "  k" + std::to_string(i) + ": v\n";
    std::string deep = "system:\n";
    for (int i = 1; i <= 80; ++i) deep += std::string(2 * static_cast<std::size_t>(i), ' ') + "k:\n";
    deep += std::string(162, ' ') + "leaf: 1";
    for (const std::string& text : {wide, deep}) {
        TraceBuilder builder;
        EXPECT_FALSE(read_plain(text, builder));
        // rfind with start position 0 can only match at the very beginning, so npos here means the
        // full trace does not start with "error", which means the full read succeeded.
        EXPECT_EQ(full_trace(text).rfind("error", 0), std::string::npos);  // libyaml reads them
    }
}

}  // namespace
}  // namespace vf::yaml
