/*
 * Checks that append_region_declarations_direct and append_region_declarations_from_tree produce
 * the same outcome on each text of a table. The table covers tags, anchors and aliases, bad and
 * duplicate keys, non-finite floats, parser errors and the plain block form. Each outcome is
 * flattened to one string holding the declarations, or the error and its causes, so the two
 * readings must agree on values, formatting and which error wins.
 */
#include "extraction/region_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vf::extraction {
namespace {

// The whole outcome of reading a region as one text.
std::string outcome(bool direct, const std::string& text) {
    std::vector<SemanticDeclaration> out;
    yaml::AliasBudget budget;
    const auto status = direct ? append_region_declarations_direct(text, 2, 9, out, budget)
                               : append_region_declarations_from_tree(text, 2, 9, out, budget);
    if (!status) {
        std::string error = "error: " + status.error().message();
        for (const auto& cause : status.error().causes()) error += " <- " + cause;
        return error;
    }
    std::string result;
    // Pretty JSON with a ";" after each declaration exposes differences in member order and value
    // types, not just in content.
    for (const auto& d : out) result += d.kind + "=" + to_pretty_json(d.value) + ";";
    return result;
}

// The direct reading must agree with the tree reading on every text, results
// and errors alike, including which of several problems is reported.
const char* const kTexts[] = {
    "system:\n  id: a\n  tags: [x, !t y, {k: !u [1]}]",
    "module:",
    "b: 1\na: 2",
    "{}",
    "[]",
    "text",
    "!t text",
    "",
    "!decl\nsystem:\n  id: s",
    "!!map\nsystem: x",
    "!k system: x",
    "!k [a]: x",
    "? [a]\n: x",
    "true: x",
    "null:",
    "12: x",
    ".nan: x",
    "system:\n  ~: x",
    "system:\n  !t k: x",
    "system:\n  ? [a]\n  : x",
    "system:\n  ? {.nan: a}\n  : x",
    "system:\n  .nan: x",
    "system:\n  -.inf: x",
    "system:\n  1: a\n  true: b\n  1.5: c\n  1e300: d\n  0x1F: e\n  -0: f",
    "system:\n  a: {~: 1}\nmodule:\n  b: [",
    "system:\n  a: {~: 1}\nmodule:\n  b: {.inf: 1}",
    "system:\n  a: {.inf: 1}\n  b: {~: 1}",
    "true:\n  a: {~: 1}",
    "system:\n  a: {~: 1}\ntrue:",
    "system:\n  a: 1\n  a: 2",
    "system:\n  a: {~: 1}\n  b: 1\n  b: 2",
    "system:\n  1: a\n  '1': b",
    "system:\n  a: &x {k: [1, 2]}\n  b: *x",
    "system:\n  a: &x !t {k: v}\n  b: *x\n  c: [*x, *x]",
    "system:\n  a: &x .nan\n  b: {*x : 1}",
    "system:\n  a: &x !t s\n  b: {*x : 1}",
    "system:\n  &k a: 1\n  b: *k",
    "system:\n  a: &s str\n  *s : 2",
    "&k system: 1\nmodule: *k",
    "&k !t system: 1\nmodule: *k",
    "system: &v !t value\n*v : 1",
    "system: &v value\n*v : 1",
    "system: &v [1]\n*v : 1",
    "&r\nsystem: 1",
    "&r !t\nsystem: 1",
    "system: &a 1\nmodule: &a 2\ntype: *a",
    "system: *nope",
    "system: &a [*a]",
    "system: !!int x",
    "system:\n  - a\n  - &q {x: 1}\n  - *q\n  - !t *q",
    "system:\n  n: .nan\n  i: -.inf\n  f: 0.1\n  big: 18446744073709551616",
    "system:\n  <<: {a: 1}",
    "system:\n  |\n  x",
    "a:\n  b:\n    c:\n      d: [[[[1]]]]",
    // The plain block form, which is read without libyaml.
    "type:\n  id: Rec0\n  kind: record\n  fields:\n    - name: count\n      type: u32\n      optional: true",
    "system:\n  id: s\n  version: 1\n  weight: -1.5e3\n  live: true\nmodule:\n  items:\n    - a\n    - 0x1F",
    "true:\n  a: 1",
    "vfg: text",
    "system:\n  id: s\n  id: t",
    // The same form with comments and quoted scalars.
    ("system: # note\n  # a comment\n  id: 's' # the id\n  name: \"Name: x\"\n  list:\n    - 'true'\n    - \"12\"\n"
     "  n: 12 # number"),
    "module:\n  id: ''\n  description: caf\xc3\xa9 \xe2\x86\x92",
    "system:\n  id: \"s\"\n  id: 's'",
};

TEST(RegionReader, DirectReadingAgreesWithTheTree) {
    for (const char* text : kTexts) {
        // The text is printed with any mismatch, so a failing row can be identified.
        EXPECT_EQ(outcome(true, text), outcome(false, text)) << "text:\n" << text;
    }
}

TEST(RegionReader, TagsAreRemovedOnlyAtTheTop) {
    // "!d" tags the top mapping and "!k" tags its key, and both are removed. "!v" and "!w", inside
    // the body, stay as one-member wrapper objects.
    EXPECT_EQ(outcome(true, "!d\n!k system: !v {a: !w 1}"),
              "system={\n  \"!v\": {\n    \"a\": {\n      \"!w\": 1\n    }\n  }\n};");
}

}  // namespace
}  // namespace vf::extraction
