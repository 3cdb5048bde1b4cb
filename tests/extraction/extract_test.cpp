/*
 * Tests how declarations are extracted from sources: YAML-to-JSON conversion, building one region
 * into declarations, extracting whole mixed or standalone sources, and writing the resulting
 * document as JSON. The table-driven suites flatten each outcome into one compact text. That text
 * is either a summary of the declarations or "error: " followed by the message and its causes, so
 * one string comparison checks values, order, spans and error wording together. Whole-document
 * tests compare against golden fixtures and check that streaming the JSON in pieces gives the same
 * text. One test also checks that extract_semantics equals scan_mixed_source followed by
 * build_region on each region.
 */
#include "extraction/extract.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/case_name.hpp"
#include "common/golden.hpp"
#include "extraction/scan.hpp"
#include "extraction/yaml_json.hpp"
#include "support/yaml.hpp"

namespace vf::extraction {
namespace {

// The name is relative to the extraction fixture directory, the same directory expect_golden uses.
std::string read_fixture(const std::string& name) {
    return vf::testing::read_file(vf::testing::fixture_path("extraction/" + name));
}

void expect_golden(const std::string& name, const std::string& actual) {
    vf::testing::expect_golden(vf::testing::fixture_path("extraction/" + name), actual);
}

// The whole error as one text: message, then " <- cause" for each cause.
std::string error_text(const Error& error) {
    std::string text = error.message();
    for (const auto& cause : error.causes()) text += " <- " + cause;
    return text;
}

// ---------------------------------------------------------------------------
// YAML to JSON conversion.

struct ConversionCase {
    const char* yaml;
    const char* json;  // compact JSON, or "error: <message>"
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

// Every row's YAML must parse, so "error:" rows test only failures of yaml_to_json, never parser
// failures.
TEST_P(Conversion, FollowsTheTable) {
    auto value = yaml::parse(GetParam().yaml);
    ASSERT_TRUE(value.ok()) << value.error().message();
    auto json = yaml_to_json(std::move(value).value());
    // dump() with no indent gives compact JSON with no spaces, which is the form the table is
    // written in.
    const std::string actual = json.ok() ? json->dump() : "error: " + json.error().message();
    EXPECT_EQ(actual, GetParam().json) << GetParam().yaml;
}

// Read from the rows: NaN and infinities become null as values, and mappings keep source order (z,
// a, m). Non-string scalar keys become their source text, except 0x10, which becomes "16", while
// 3.0 keeps "3.0". A tag wraps its value in a one-member object keyed by the tag, and a verbatim
// tag loses its angle brackets. Aliases are expanded into copies. Null, collection and tagged keys
// are errors, and so are non-finite float keys at any depth.
const ConversionCase kConversionCases[] = {
    {"~", "null"},
    {"true", "true"},
    {"18446744073709551615", "18446744073709551615"},
    {"-9223372036854775808", "-9223372036854775808"},
    {"2.5", "2.5"},
    {".nan", "null"},
    {"-.inf", "null"},
    {"text", "\"text\""},
    {"[1, [a, ~], {}]", "[1,[\"a\",null],{}]"},
    {"z: 1\na: 2\nm: 3", "{\"z\":1,\"a\":2,\"m\":3}"},
    {"1: a\n-2: b\ntrue: c\n1.5: d\n3.0: e\n1e20: f\n0x10: g",
     "{\"1\":\"a\",\"-2\":\"b\",\"true\":\"c\",\"1.5\":\"d\","
     "\"3.0\":\"e\",\"1e20\":\"f\",\"16\":\"g\"}"},
    {"!custom {a: 1}", "{\"!custom\":{\"a\":1}}"},
    {"k: !t v", "{\"k\":{\"!t\":\"v\"}}"},
    {"- !!set {a: }", "[{\"!!set\":{\"a\":null}}]"},
    {"- !<tag:example.com,2000:x> 1", "[{\"!tag:example.com,2000:x\":1}]"},
    {"a: &x [1, 2]\nb: *x", "{\"a\":[1,2],\"b\":[1,2]}"},
    {"~: a", "error: key must be a string"},
    {"? [1]\n: a", "error: key must be a string"},
    {"? {k: v}\n: a", "error: key must be a string"},
    {"!t k: a", "error: key must be a string"},
    {"outer:\n  .nan: a", "error: float key must be finite (got NaN or +/-inf)"},
    {".inf: a", "error: float key must be finite (got NaN or +/-inf)"},
    {"-.inf: a", "error: float key must be finite (got NaN or +/-inf)"},
};

INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::ValuesIn(kConversionCases),
                         vf::testing::CaseName<&ConversionCase::yaml>{});

// The compact dump of nested empty arrays is the same brackets as the input, e.g. depth 2 gives
// "[[]]" both ways, so equal sizes show that every level was converted at the deepest depth the
// parser accepts.
TEST(Conversion, DeepValuesConvertWithoutRecursion) {
    const std::string deep = std::string(yaml::kMaxDepth, '[') + std::string(yaml::kMaxDepth, ']');
    auto json = yaml_to_json(yaml::parse(deep).value());
    ASSERT_TRUE(json.ok());
    EXPECT_EQ(json->dump().size(), deep.size());
}

TEST(Conversion, LargeMappingsKeepOrder) {
    std::string text;
    // Keys run from k19999 down to k0, the reverse of sorted order, because "k0" sorts first.
    // Finding k19999 first and k0 last therefore proves insertion order is kept across 20000
    // members.
    for (int i = 0; i < 20000; ++i) text += "k" + std::to_string(19999 - i) + ": " + std::to_string(i) + "\n";
    auto json = yaml_to_json(yaml::parse(text).value());
    ASSERT_TRUE(json.ok());
    ASSERT_EQ(json->size(), 20000u);
    EXPECT_EQ(json->begin().key(), "k19999");
    // --end() steps back to the last member.
    EXPECT_EQ((--json->end()).key(), "k0");
}

// ---------------------------------------------------------------------------
// One region.

struct RegionCase {
    const char* name;
    std::string text;
    std::string expected;  // kinds and compact values "kind=value; ...", or "error: ..."
};

class Region : public ::testing::TestWithParam<RegionCase> {};

TEST_P(Region, BuildsDeclarations) {
    const RegionCase& c = GetParam();
    auto document = build_region(SemanticRegion{c.text, 3, 5});
    std::string actual;
    if (!document) {
        actual = "error: " + error_text(document.error());
    } else {
        for (const auto& d : document->declarations) {
            // A declaration carries the span of its whole region, not the line of its own key: in
            // "SeveralKeysInOrder" both b and a get 3-5.
            EXPECT_EQ(d.source, (SourceSpan{3, 5}));
            actual += (actual.empty() ? "" : "; ") + d.kind + "=" + d.value.dump();
        }
    }
    EXPECT_EQ(actual, c.expected);
}

const RegionCase kRegionCases[] = {
    {"Body", "system:\n  id: core\n  name: Core", "system={\"id\":\"core\",\"name\":\"Core\"}"},
    {"HeaderOnlyIsNull", "module:", "module=null"},
    {"SeveralKeysInOrder", "b: 1\na: 2", "b=1; a=2"},
    {"EmptyMapping", "{}", ""},
    {"TopTagRemoved", "!decl\nsystem:\n  id: s", "system={\"id\":\"s\"}"},
    {"CoreMapTagOnTop", "!!map\nsystem: x", "system=\"x\""},
    {"KeyTagRemoved", "!k system: x", "system=\"x\""},
    {"BodyTagKept", "system: !custom\n  id: s", "system={\"!custom\":{\"id\":\"s\"}}"},
    {"NotMapping", "- a", "error: VFG semantic region at lines 3-5 must be a mapping"},
    {"ScalarIsNotMapping", "text", "error: VFG semantic region at lines 3-5 must be a mapping"},
    {"TaggedScalarIsNotMapping", "!t text", "error: VFG semantic region at lines 3-5 must be a mapping"},
    {"BoolKey", "true:", "error: VFG declaration key must be a string"},
    {"NullKey", "null:\n  id: x", "error: VFG declaration key must be a string"},
    {"IntKey", "12: x", "error: VFG declaration key must be a string"},
    {"ValueConversion", "system:\n  ~: x", "error: key must be a string"},
    {"FloatKeyConversion", "system:\n  .nan: x", "error: float key must be finite (got NaN or +/-inf)"},
    {"YamlError", "system:\n  id: [a",
     "error: invalid VFG semantic YAML at lines 3-5 <- while parsing a flow sequence, did not find expected ',' or "
     "']' at line 3 column 1"},
    {"DuplicateKey", "system:\n  id: a\n  id: b",
     "error: invalid VFG semantic YAML at lines 3-5 <- duplicate mapping key 'id' (first at line 2) at line 3 column "
     "3"},
    {"MemberNameCollision", "system:\n  1: a\n  '1': b",
     "error: invalid VFG semantic YAML at lines 3-5 <- mapping key '1' becomes the same member name as key 1 (first at "
     "line 2) at line 3 column 3"},
    {"DeepFlowNesting", "system: " + std::string(100000, '['),
     "error: invalid VFG semantic YAML at lines 3-5 <- nesting depth exceeds the limit of 128 at line 1 column 136"},
    {"NulByte", std::string("system:\n  id: a\0b", 17),
     "error: invalid VFG semantic YAML at lines 3-5 <- control characters are not allowed at line 2 column 8"},
    {"InvalidUtf8", "system:\n  id: \xc0\xaf",
     "error: invalid VFG semantic YAML at lines 3-5 <- invalid length of a UTF-8 sequence at line 2 column 7"},
    {"LoneCarriageReturn", "system:\r  id: a", "system={\"id\":\"a\"}"},
};

INSTANTIATE_TEST_SUITE_P(Table, Region, ::testing::ValuesIn(kRegionCases), vf::testing::CaseName{});

// ---------------------------------------------------------------------------
// Whole sources.

struct SourceCase {
    const char* name;
    // Selects extract_standalone instead of extract_semantics for the source.
    bool standalone;
    std::string source;
    std::string expected;  // "kind@start-end; ..." or "error: ..."
};

class Source : public ::testing::TestWithParam<SourceCase> {};

std::string summarize(const Result<SemanticDocument>& document) {
    if (!document) return "error: " + error_text(document.error());
    std::string out;
    // Each declaration becomes "kind@start-end" from its source span; values are left out, since
    // the Region table already checks them.
    for (const auto& d : document->declarations) {
        out += (out.empty() ? "" : "; ") + d.kind + "@" + std::to_string(d.source.start_line) + "-" +
               std::to_string(d.source.end_line);
    }
    return out;
}

TEST_P(Source, Extracts) {
    const SourceCase& c = GetParam();
    const auto document = c.standalone ? extract_standalone(c.source) : extract_semantics(c.source);
    EXPECT_EQ(summarize(document), c.expected);
}

const std::string kHeading = "Title\n\n1 Scope\n";  // lines 1-3

const SourceCase kSourceCases[] = {
    // Mixed sources.
    {"MixedEmpty", false, "", ""},
    {"MixedBlankLines", false, "\n\n\n", ""},
    {"MixedNoRegions", false, kHeading + "\nText.\n", ""},
    {"MixedNoHeading", false, "Title\n  system:\n    id: a\n", ""},
    {"MixedTwoRegions", false, kHeading + "  system:\n    id: s\n\n  module:\n    id: m\n", "system@4-5; module@7-8"},
    {"MixedCrlf", false, "Title\r\n\r\n1 Scope\r\n  system:\r\n    id: s\r\n\r\n    name: S\r\n", "system@4-7"},
    {"MixedBom", false, "\xEF\xBB\xBFTitle\n\n1 Scope\n  system:\n    id: s\n", "system@4-5"},
    {"MixedDuplicateId", false, kHeading + "  system:\n    id: core\n  module:\n    id: core\n",
     "error: duplicate semantic id 'core': first declared as 'system' at lines 4-5, repeated as 'module' at lines 6-7"},
    {"MixedSchemaKindsSkipped", false,
     kHeading + "  optional:\n    id: x\n  optional:\n    id: x\n  nested:\n    id: 7\n",
     "optional@4-5; optional@6-7; nested@8-9"},
    {"MixedIdNotString", false, kHeading + "  system:\n    id: 7\n",
     "error: semantic 'system' declaration at lines 4-5 has a missing or empty id"},
    {"MixedIdBlank", false, kHeading + "  system:\n    id: '  '\n",
     "error: semantic 'system' declaration at lines 4-5 has a missing or empty id"},
    {"MixedIdNull", false, kHeading + "  system:\n    id:\n",
     "error: semantic 'system' declaration at lines 4-5 has a missing or empty id"},
    {"MixedIdAbsent", false, kHeading + "  system:\n    name: x\n  type:\n    name: x\n", "system@4-5; type@6-7"},
    {"MixedIdsUntrimmed", false, kHeading + "  system:\n    id: core\n  module:\n    id: ' core'\n",
     "system@4-5; module@6-7"},
    {"MixedBoolKind", false, kHeading + "  true:\n", "error: VFG declaration key must be a string"},
    {"MixedNullKind", false, kHeading + "  null:\n    id: a\n", "error: VFG declaration key must be a string"},
    {"MixedYamlErrorBeforeDuplicate", false,
     kHeading + "  system:\n    id: a\n  module:\n    id: [\n  type:\n    id: a\n",
     "error: invalid VFG semantic YAML at lines 6-7 <- while parsing a flow node, did not find expected node content "
     "at line 3 column 1"},
    {"MixedAliasBomb", false,
     kHeading +
         "  system:\n    a: &a [x, x, x, x, x, x, x, x, x, x]\n    b: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
         "    c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\n    d: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
         "    e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]\n    f: &f [*e, *e, *e, *e, *e, *e, *e, *e, *e, *e]\n",
     "error: invalid VFG semantic YAML at lines 4-10 <- alias expansion exceeds the limit of 1000000 nodes at line 7 "
     "column 38"},
    // Standalone sources.
    {"StandaloneEmpty", true, "", ""},
    {"StandaloneBlank", true, "\n  \n\t\n\n", ""},
    {"StandaloneTwo", true, "system:\n  id: s\n\nmodule:\n  id: m\n", "system@1-2; module@4-5"},
    {"StandaloneHeaderOnly", true, "vfg:\nsystem:\n  id: s", "vfg@1-1; system@2-3"},
    {"StandaloneEmptyLineInsideBody", true, "system:\n  id: s\n\n\n  name: S\nmodule:\n", "system@1-5; module@6-6"},
    {"StandaloneTrailingEmptyLines", true, "system:\n  id: s\n\n\n", "system@1-2"},
    {"StandaloneCrlf", true, "system:\r\n  id: s\r\n\r\n  name: S\r\n", "system@1-4"},
    {"StandaloneIndentedFirstLine", true, "\n  system:\n    id: s\n",
     "error: expected VFG declaration header at line 2"},
    {"StandaloneComment", true, "system:\n  id: s\n# note\nmodule:\n",
     "error: expected VFG declaration header at line 3"},
    {"StandaloneOneSpaceLineEndsRegion", true, "system:\n  id: s\n \nmodule:\n", "system@1-2; module@4-4"},
    {"StandaloneHeaderWithValue", true, "system: x\n", "error: expected VFG declaration header at line 1"},
    {"StandaloneBom", true, "\xEF\xBB\xBFsystem:\n  id: s\n", "error: expected VFG declaration header at line 1"},
    {"StandaloneYamlErrorBeforeHeaderError", true, "system:\n  id: [\nnot a header\n",
     "error: invalid VFG semantic YAML at lines 1-2 <- while parsing a flow node, did not find expected node content "
     "at line 3 column 1"},
    {"StandaloneDuplicate", true, "system:\n  id: a\ntype:\n  id: a\n",
     "error: duplicate semantic id 'a': first declared as 'system' at lines 1-2, repeated as 'type' at lines 3-4"},
    {"StandaloneNul", true, std::string("system:\n  id: \0\n", 15),
     "error: invalid VFG semantic YAML at lines 1-2 <- control characters are not allowed at line 2 column 7"},
};

INSTANTIATE_TEST_SUITE_P(Table, Source, ::testing::ValuesIn(kSourceCases), vf::testing::CaseName{});

TEST(Source, CrlfAndLfGiveTheSameDocument) {
    const std::string lf = read_fixture("mixed.vfg");
    std::string crlf;
    // Writes a '\r' before each '\n', turning every LF line end into CRLF while leaving the rest
    // of the text unchanged.
    for (const char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const auto a = extract_semantics(lf);
    const auto b = extract_semantics(crlf);
    ASSERT_TRUE(a.ok() && b.ok());
    // Equal JSON text means both line numbers and values are unaffected by the line-ending style.
    EXPECT_EQ(to_json_text(*a), to_json_text(*b));
}

TEST(Source, LongLines) {
    // The 10 MiB line is ten times the 1048576-byte line limit, which makes it long enough to trip
    // the limit if it were parsed.
    const std::string long_text(10 * 1024 * 1024, 'x');
    // A 10 MB narrative line is not read by the extraction.
    const auto narrative = extract_semantics(kHeading + long_text + "\n  system:\n    id: s\n");
    EXPECT_EQ(summarize(narrative), "system@5-6");
    const auto standalone = extract_standalone(long_text);
    // In a standalone source, the long line is rejected as a non-header before any length check
    // applies.
    EXPECT_EQ(summarize(standalone), "error: expected VFG declaration header at line 1");
    // A declaration line may hold 1 MiB without its two-space envelope, not one byte more.
    const std::string longest(yaml::kMaxLineBytes - std::string("  id: ").size(), 'x');
    const auto value = extract_semantics(kHeading + "  system:\n    id: " + longest + "\n");
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value->declarations[0].value["id"].get_ref<const std::string&>().size(), longest.size());
    EXPECT_EQ(summarize(extract_semantics(kHeading + "  system:\n    id: " + longest + "x\n")),
              "error: invalid VFG semantic YAML at lines 4-5 <- line is longer than the limit of 1048576 bytes at line "
              "2 column 1048577");
    EXPECT_EQ(summarize(extract_standalone("system:\n  id: " + long_text + "\n")),
              "error: invalid VFG semantic YAML at lines 1-2 <- line is longer than the limit of 1048576 bytes at line "
              "2 column 1048577");
}

// Nine regions, each within the alias limit on its own: together they copy
// more than a million nodes, which the regions of one source may not.
TEST(Source, AliasCopiesCountOverTheWholeSource) {
    const std::string standalone = read_fixture("alias_copies_over_regions.standalone.vfg");
    EXPECT_EQ(
        summarize(extract_standalone(standalone)),
        "error: invalid VFG semantic YAML at lines 49-54 <- alias expansion exceeds the limit of 1000000 nodes at "
        "line 6 column 39");
    // The same regions in a mixed source, below a heading.
    std::string mixed = kHeading;
    std::size_t start = 0;
    while (start < standalone.size()) {
        const std::size_t end = standalone.find('\n', start);
        mixed += "  " + standalone.substr(start, end - start + 1);
        start = end + 1;
    }
    EXPECT_EQ(
        summarize(extract_semantics(mixed)),
        "error: invalid VFG semantic YAML at lines 52-57 <- alias expansion exceeds the limit of 1000000 nodes at "
        "line 6 column 39");
    // One region alone is read.
    EXPECT_TRUE(extract_standalone(standalone.substr(0, standalone.find("k1:"))).ok());
}

TEST(Source, IdentifierCheckOnBuiltDocuments) {
    SemanticDocument document;
    // validate_unique_ids runs on hand-built declarations. The "type" value is an array with no
    // id, and "mandatory" repeats "a" without a clash.
    document.declarations.push_back({"system", {1, 2}, Json::parse(R"({"id": "a"})")});
    document.declarations.push_back({"type", {3, 4}, Json::parse(R"([1])")});
    document.declarations.push_back({"mandatory", {5, 6}, Json::parse(R"({"id": "a"})")});
    EXPECT_TRUE(validate_unique_ids(document).ok());
    // The module's "a" clashes with the system declaration, and the message names the first holder
    // and its span.
    document.declarations.push_back({"module", {7, 9}, Json::parse(R"({"id": "a"})")});
    const auto status = validate_unique_ids(document);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(),
              "duplicate semantic id 'a': first declared as 'system' at lines 1-2, repeated as 'module' at lines 7-9");
}

// ---------------------------------------------------------------------------
// Golden files for whole JSON outputs.

TEST(Golden, MixedSource) {
    const auto document = extract_semantics(read_fixture("mixed.vfg"));
    ASSERT_TRUE(document.ok()) << error_text(document.error());
    expect_golden("mixed.semantic_ast.json", to_json_text(*document));
}

TEST(Golden, StandaloneSource) {
    const auto document = extract_standalone(read_fixture("standalone.vfg"));
    ASSERT_TRUE(document.ok()) << error_text(document.error());
    expect_golden("standalone.semantic_ast.json", to_json_text(*document));
}

TEST(Golden, EmptyDocument) {
    const auto document = extract_semantics("no regions here\n");
    ASSERT_TRUE(document.ok());
    // An empty document still has its "type" member and an empty "declarations" array, printed
    // with two-space indentation and no final newline.
    EXPECT_EQ(to_json_text(*document), "{\n  \"type\": \"vfg_semantic_document\",\n  \"declarations\": []\n}");
}

TEST(Golden, PiecesMakeTheSameText) {
    const auto document = extract_semantics(read_fixture("mixed.vfg"));
    ASSERT_TRUE(document.ok());
    const std::string whole = to_json_text(*document);
    // The piece sizes are 1 byte, 100 bytes and 1 MiB, and each must rebuild the whole text
    // exactly.
    for (const std::size_t piece_size : {std::size_t{1}, std::size_t{100}, std::size_t{1} << 20}) {
        std::string joined;
        std::size_t pieces = 0;
        const auto status = write_json_pieces(
            *document,
            [&](std::string_view piece) {
                joined.append(piece);
                ++pieces;
                return Status{};
            },
            piece_size);
        EXPECT_TRUE(status.ok());
        EXPECT_EQ(joined, whole);
        // One piece per declaration at most, plus the closing piece.
        EXPECT_LE(pieces, document->declarations.size() + 1);
    }
    // The sink's first failure ends the writing.
    std::size_t calls = 0;
    // The sink fails on every call: after the first failure no more pieces are sent, and that
    // call's error comes back unchanged.
    const auto failed = write_json_pieces(
        *document,
        [&](std::string_view) {
            ++calls;
            return Status(Error("disk full"));
        },
        1);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "disk full");
    EXPECT_EQ(calls, 1u);
}

TEST(Golden, ParseOfMixedSourceMatchesScanAndRegions) {
    // extract_semantics is the scanner followed by build_region on each region.
    const std::string source = read_fixture("mixed.vfg");
    const auto whole = extract_semantics(source);
    ASSERT_TRUE(whole.ok());
    SemanticDocument pieces;
    // Regions come back in source order, and their declarations are appended in that order, so the
    // two texts can only match if extract_semantics keeps that order too.
    for (const auto& region : scan_mixed_source(source).regions) {
        auto part = build_region(region);
        ASSERT_TRUE(part.ok());
        for (auto& d : part->declarations) pieces.declarations.push_back(std::move(d));
    }
    EXPECT_EQ(to_json_text(*whole), to_json_text(pieces));
}

}  // namespace
}  // namespace vf::extraction
