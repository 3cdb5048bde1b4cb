/*
 * Checks that the model JSON readers accept the written form of every record, accept other
 * spellings such as positional arrays and single-key unit objects, and reject bad input with exact
 * messages. Table-driven cases go through shared helpers. json parses the text, jr::read_value
 * runs a reader chosen by template argument, and write or read_error turns the outcome into a
 * string. That string is compared with pretty() output or with an expected message. Golden
 * fixtures from golden_models are read whole and rewritten to the bytes given by expected_rewrite.
 * Reference tests read documents first and only then run check_references, since reading leaves
 * element and type indices unchecked.
 */
#include "model_json/model_json_read.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_goldens.hpp"
#include "model_json/model_json.hpp"
#include "model_json/reference_check.hpp"
#include "support/json_parse.hpp"

namespace vf::model {

using model_json::build_from_json;
using model_json::check_references;
using model_json::model_document_from_json;
using model_json::read_build;
using model_json::read_compilation_metadata;
using model_json::read_configuration;
using model_json::read_configuration_property;
using model_json::read_constant;
using model_json::read_constraint;
using model_json::read_dependency;
using model_json::read_dependency_graph;
using model_json::read_dependency_node;
using model_json::read_deployment;
using model_json::read_element;
using model_json::read_element_version;
using model_json::read_enum_variant;
using model_json::read_function_contract;
using model_json::read_function_error;
using model_json::read_interface;
using model_json::read_model_document;
using model_json::read_model_property;
using model_json::read_package;
using model_json::read_primitive_type;
using model_json::read_record_field;
using model_json::read_relationship;
using model_json::read_requirement;
using model_json::read_requirement_coverage;
using model_json::read_test;
using model_json::read_traceability;
using model_json::read_type_alternative;
using model_json::read_type_definition;
using model_json::read_type_definition_body;
using model_json::read_type_reference;
using model_json::read_type_target;
using model_json::read_typed_value;
using model_json::read_version;
using model_json::to_json_text;
using model_json::write_json;
namespace {

namespace jr = json_read;

// Parses test text that is meant to be valid. A parse failure is recorded as a non-fatal test
// failure showing the text, and a default-constructed Json is returned so that the reader under
// test still runs and reports its own error as well.
Json json(std::string_view text) {
    auto parsed = parse_json(text);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the enclosing function
    // and so can only be used in functions returning void, while this helper returns a Json.
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? std::move(parsed).value() : Json();
}

// Serialises any record that has a write_json overload into a fresh string through a JsonWriter
// writing into out. The read-back tests compare this output with pretty() of the expected text, so
// passing cases show the writer's layout matching to_pretty_json.
template <class T>
std::string write(const T& record) {
    std::string out;
    JsonWriter w(out);
    write_json(w, record);
    return out;
}

// Reads `text` with Read and writes the record again ("error: <message>" when reading fails).
template <auto Read>
std::string reread(std::string_view text) {
    // read_value takes the reader function as a non-type template argument, so each reread<read_x>
    // instantiation is a separate plain function whose address can be stored in a case table.
    auto record = jr::read_value<Read>(json(text));
    // The prefix keeps a failed read from matching any expected text, since pretty() output begins
    // with a brace or bracket. The reader's message then shows up in the EXPECT_EQ diff.
    if (!record.ok()) return "error: " + record.error().message();
    return write(*record);
}

// Reads `text` with Read and returns the error message ("" on success).
template <auto Read>
std::string read_error(std::string_view text) {
    // Success yields an empty string, so an error table expects a read to succeed by giving "" as
    // its message, as some DocumentErrors cases do.
    auto record = jr::read_value<Read>(json(text));
    return record.ok() ? std::string() : record.error().message();
}

// The text with its JSON layout normalised, for comparing records written compactly in a test.
std::string pretty(std::string_view text) { return to_pretty_json(json(text)); }

// --- Golden model documents read back and write again to the same bytes ---------

TEST(ModelJsonRead, GoldenModelsReadBackToTheSameBytes) {
    // golden_models walks VF_FIXTURES_DIR and returns the model documents and build envelopes
    // sorted by path. The lower bound keeps the test from passing vacuously when the fixture
    // directory is empty or the files lose their type tag.
    const auto goldens = testing::golden_models();
    ASSERT_GE(goldens.size(), 3u);
    for (const auto& golden : goldens) {
        // Adds the fixture path to every failure inside this iteration, so a byte mismatch names
        // its file.
        SCOPED_TRACE(golden.path.string());
        // golden_models keeps only files that parse to an object, so this parse is expected to
        // succeed.
        const Json tree = json(golden.text);
        std::string rewritten;
        // A bare document is read as a model. An envelope is read as a build, and its nested model
        // is the one whose references are checked.
        if (golden.bare) {
            auto model = model_document_from_json(tree);
            ASSERT_TRUE(model.ok()) << model.error().message();
            // Reading does not range-check element or type indices (see the reference tests
            // below), so the goldens are checked separately. An EXPECT here lets the rewrite
            // comparison still run when the check fails.
            EXPECT_TRUE(check_references(*model).ok());
            rewritten = to_json_text(*model);
        } else {
            auto build = build_from_json(tree);
            ASSERT_TRUE(build.ok()) << build.error().message();
            EXPECT_TRUE(check_references(build->model).ok());
            rewritten = to_json_text(*build);
        }
        // The comparison is byte for byte. Any change that to_json_text makes to member order,
        // spacing, escaping or number formatting fails here. The expected text is built by
        // expected_rewrite from the original text, its parsed tree and the bare flag.
        EXPECT_EQ(rewritten, testing::expected_rewrite(golden.text, tree, golden.bare));
    }
}

// --- Records read back as written --------------------------------------------------

TEST(ModelJsonRead, RecordsReadBackAsWritten) {
    // Each case holds the input and the reread instantiation for its record type. The function
    // pointer fits because every reread<Read> has the signature string(string_view).
    struct Case {
        std::string text;
        std::string (*reread)(std::string_view);
    };
    // Every input is already in written form: members in field order and absent optionals omitted.
    // The cases reach escapes and non-ASCII text in ids and property values, and property values
    // of any JSON kind including null. They also reach a patch of 18446744073709551615 (the
    // largest u64), prerelease and build parts, and an empty dependency graph written as {}.
    const Case cases[] = {
        {R"({"kind": "system", "id": "sys"})", reread<read_element>},
        {R"({"kind": "relationship", "id": "r\t\"1\"", "name": "", "properties": [{"name": "note", "value": null},
            {"name": "extra", "value": {"b": [1, 2.5], "a": "é/\u0001"}}],
            "traceability": {"source": {"start_line": 3, "end_line": 9}}})",
         reread<read_element>},
        {R"({"id": "x", "predicate": "depends-on", "subject_id": "a", "object_id": "b", "subject": 0, "object": 3})",
         reread<read_relationship>},
        {R"({"id": "x", "predicate": "communicates-with", "subject_id": "a", "object_id": "b", "subject": 0,
            "object": 3, "traceability": {"source": {"start_line": 1, "end_line": 2}}})",
         reread<read_relationship>},
        {R"({"major": 1, "minor": 2, "patch": 18446744073709551615, "original": "v1.2"})", reread<read_version>},
        {R"({"major": 1, "minor": 0, "patch": 0, "prerelease": "rc.1", "build": "b7", "original": "1.0.0-rc.1+b7"})",
         reread<read_version>},
        {R"({"element": 4, "element_id": "m", "version": {"major": 0, "minor": 1, "patch": 0, "original": "0.1"}})",
         reread<read_element_version>},
        {R"({"requirement": 1, "requirement_id": "r", "satisfied": true, "verified": false, "covered": false,
            "satisfiers": [2, 3], "relevant_verifying_tests": [4]})",
         reread<read_requirement_coverage>},
        {R"({"relationship_id": "d", "subject": 1, "subject_id": "a", "object": 2, "object_id": "b"})",
         reread<read_dependency>},
        {R"({"edges": [{"relationship_id": "d", "subject": 1, "subject_id": "a", "object": 2, "object_id": "b"}],
            "nodes": [{"element": 1, "element_id": "a", "outgoing": [2]},
                      {"element": 2, "element_id": "b", "incoming": [1]}],
            "unused_modules": [0]})",
         reread<read_dependency_graph>},
        {R"({})", reread<read_dependency_graph>},
        {R"({"language": "vfg", "version": "1", "namespace": null, "declared_root": "root"})",
         reread<read_compilation_metadata>},
    };
    // Expecting pretty(c.text) makes each input a fixed point: read and then written, it must come
    // back as itself after layout normalisation. Streaming c.text names the failing case.
    for (const auto& c : cases) EXPECT_EQ(c.reread(c.text), pretty(c.text)) << c.text;
}

// Other forms that read to the same record.
TEST(ModelJsonRead, EquivalentForms) {
    // Here the input is another spelling of the record, so each case also carries the form the
    // writer produces.
    struct Case {
        std::string text;
        std::string written;
        std::string (*reread)(std::string_view);
    };
    // Positional arrays list fields in declaration order. An element is [kind, id, name,
    // properties, traceability], a version is [major, minor, patch, prerelease, build, original],
    // and traceability is [[start_line, end_line]], so [[4, 5]] becomes a source span from 4 to 5.
    // Compilation metadata is written with all four members even when they are null. Empty lists
    // and absent optionals elsewhere are dropped, which is why [[], [], [3]] writes back as just
    // unused_modules.
    const Case cases[] = {
        // Member order is free; unknown members are skipped whatever their value.
        {R"({"id": "a", "extra": {"x": [1, null]}, "kind": "module"})", R"({"kind": "module", "id": "a"})",
         reread<read_element>},
        // Optional members may be null; an element kind may be a single-member object.
        {R"({"kind": {"system": null}, "id": "a", "name": null, "traceability": null})",
         R"({"kind": "system", "id": "a"})", reread<read_element>},
        // The array form, null standing for an absent optional value.
        {R"(["type", "t", "T", [["a", 1]], null])",
         R"({"kind": "type", "id": "t", "name": "T", "properties": [{"name": "a", "value": 1}]})",
         reread<read_element>},
        {R"(["r", "uses", "a", "b", 0, 1, null])",
         R"({"id": "r", "predicate": "uses", "subject_id": "a", "object_id": "b", "subject": 0, "object": 1})",
         reread<read_relationship>},
        {R"({"kind": "system", "id": "a", "traceability": [[4, 5]]})",
         R"({"kind": "system", "id": "a", "traceability": {"source": {"start_line": 4, "end_line": 5}}})",
         reread<read_element>},
        // A property whose value is null keeps it.
        {R"(["p", null])", R"({"name": "p", "value": null})", reread<read_model_property>},
        {R"([1, 2, 3, null, null, "1.2.3"])", R"({"major": 1, "minor": 2, "patch": 3, "original": "1.2.3"})",
         reread<read_version>},
        {R"([null, null, null, null])",
         R"({"language": null, "version": null, "namespace": null, "declared_root": null})",
         reread<read_compilation_metadata>},
        {R"({})", R"({"language": null, "version": null, "namespace": null, "declared_root": null})",
         reread<read_compilation_metadata>},
        {R"([0, "r", false, true, false])",
         R"({"requirement": 0, "requirement_id": "r", "satisfied": false, "verified": true, "covered": false})",
         reread<read_requirement_coverage>},
        {R"([1, "n"])", R"({"element": 1, "element_id": "n"})", reread<read_dependency_node>},
        {R"([])", R"({})", reread<read_dependency_graph>},
        {R"([[], [], [3]])", R"({"unused_modules": [3]})", reread<read_dependency_graph>},
    };
    // Compared with the normalised written form rather than with the input, since the two differ.
    for (const auto& c : cases) EXPECT_EQ(c.reread(c.text), pretty(c.written)) << c.text;
}

// --- Reading errors ------------------------------------------------------------------

TEST(ModelJsonRead, RecordErrors) {
    // An empty error string would expect the read to succeed.
    struct Case {
        std::string text;
        std::string error;
        std::string (*read_error)(std::string_view);
    };
    // For an array longer than its record, the message gives the actual length, e.g. 2 for [[1,
    // 2], 3] against the one-field Traceability. For an array that stops short, it gives the
    // length reached and the full field count: ["system", "a"] fails against five positions
    // because name, properties and traceability must still appear, even as null. An array may stop
    // early where the remaining fields default, as the five-entry coverage array in
    // EquivalentForms shows, but [0, "r", false, true] stops before covered. Element references
    // read as usize, so 3.0 is rejected as a float and -3 as out of range.
    const Case cases[] = {
        // Array one element too long.
        {R"([[1, 2], 3])", "invalid length 2, expected fewer elements in array", read_error<read_traceability>},
        {R"(["r", "uses", "a", "b", 0, 1, null, 7])", "invalid length 8, expected fewer elements in array",
         read_error<read_relationship>},
        {R"([1, 2, 3, null, null, "1.2.3", "x"])", "invalid length 7, expected fewer elements in array",
         read_error<read_version>},
        // Array stopping before an optional field.
        {R"(["system", "a"])", "invalid length 2, expected struct CanonicalElement with 5 elements",
         read_error<read_element>},
        {R"(["r", "uses", "a", "b", 0, 1])", "invalid length 6, expected struct CanonicalRelationship with 7 elements",
         read_error<read_relationship>},
        {R"([1, 2, 3, null])", "invalid length 4, expected struct CanonicalVersion with 6 elements",
         read_error<read_version>},
        {R"([null, null, null])", "invalid length 3, expected struct CompilationMetadata with 4 elements",
         read_error<read_compilation_metadata>},
        {R"([])", "invalid length 0, expected struct Traceability with 1 element", read_error<read_traceability>},
        {R"(["p"])", "invalid length 1, expected struct ModelProperty with 2 elements",
         read_error<read_model_property>},
        {R"([0, "r", false, true])", "invalid length 4, expected struct CanonicalRequirementCoverage with 8 elements",
         read_error<read_requirement_coverage>},
        {R"(["d", 1, "a", 2])", "invalid length 4, expected struct CanonicalDependency with 5 elements",
         read_error<read_dependency>},
        {R"([1])", "invalid length 1, expected struct CanonicalDependencyNode with 4 elements",
         read_error<read_dependency_node>},
        {R"([0, "m"])", "invalid length 2, expected struct CanonicalElementVersion with 3 elements",
         read_error<read_element_version>},
        // Element references: 3 reads, 3.0 and -3 do not.
        {R"(["r", "uses", "a", "b", 3.0, 1, null])", "invalid type: floating point `3.0`, expected usize",
         read_error<read_relationship>},
        {R"(["r", "uses", "a", "b", -3, 1, null])", "invalid value: integer `-3`, expected usize",
         read_error<read_relationship>},
        {R"({"element": "4", "element_id": "m", "version": [0, 1, 0, null, null, "0.1"]})",
         "invalid type: string \"4\", expected usize", read_error<read_element_version>},
        {R"({"edges": [], "nodes": [], "unused_modules": [0, 2.5]})",
         "invalid type: floating point `2.5`, expected usize", read_error<read_dependency_graph>},
        // Version numbers are u64.
        {R"([-1, 0, 0, null, null, "x"])", "invalid value: integer `-1`, expected u64", read_error<read_version>},
        {R"([1.5, 0, 0, null, null, "x"])", "invalid type: floating point `1.5`, expected u64",
         read_error<read_version>},
        // Missing members: the first required one in field order.
        {R"({})", "missing field `kind`", read_error<read_element>},
        {R"({"kind": "system"})", "missing field `id`", read_error<read_element>},
        {R"({"name": "p"})", "missing field `value`", read_error<read_model_property>},
        {R"({"id": "r", "predicate": "uses", "subject_id": "a", "object_id": "b", "object": 1})",
         "missing field `subject`", read_error<read_relationship>},
        {R"({"major": 1, "minor": 2, "patch": 3})", "missing field `original`", read_error<read_version>},
        {R"({"requirement": 0, "requirement_id": "r", "satisfied": false, "verified": true})",
         "missing field `covered`", read_error<read_requirement_coverage>},
        {R"({"traceability": {}})", "missing field `source`", read_error<read_traceability>},
        // Wrong JSON types.
        {R"("system")", "invalid type: string \"system\", expected struct CanonicalElement", read_error<read_element>},
        {R"(null)", "invalid type: null, expected struct CanonicalDependencyGraph", read_error<read_dependency_graph>},
        {R"({"kind": "system", "id": 7})", "invalid type: integer `7`, expected a string", read_error<read_element>},
        {R"({"kind": "system", "id": "a", "properties": {}})", "invalid type: map, expected a sequence",
         read_error<read_element>},
        {R"({"kind": "system", "id": "a", "properties": null})", "invalid type: null, expected a sequence",
         read_error<read_element>},
        {R"({"kind": "system", "id": "a", "traceability": {"source": "1-2"}})",
         "invalid type: string \"1-2\", expected struct SourceSpan", read_error<read_element>},
        {R"([0, "r", 1, true, false])", "invalid type: integer `1`, expected a boolean",
         read_error<read_requirement_coverage>},
        {R"([0, "r", "true", true, false])", "invalid type: string \"true\", expected a boolean",
         read_error<read_requirement_coverage>},
        {R"({"language": 1})", "invalid type: integer `1`, expected a string", read_error<read_compilation_metadata>},
        // Vocabularies.
        {R"({"kind": "System", "id": "a"})",
         "unknown variant `System`, expected one of `system`, `module`, `interface`, `function`, `type`, `constant`, "
         "`configuration`, `requirement`, `constraint`, `implementation`, `test`, `package`, `deployment`, "
         "`relationship`",
         read_error<read_element>},
        {R"({"kind": {"system": {}}, "id": "a"})", "invalid type: map, expected unit", read_error<read_element>},
        {R"({"kind": {}, "id": "a"})", "invalid value: map, expected map with a single key", read_error<read_element>},
        {R"({"kind": 3, "id": "a"})", "invalid type: integer `3`, expected string or map", read_error<read_element>},
        {R"(["r", "depends_on", "a", "b", 0, 1, null])",
         "unknown variant `depends_on`, expected one of `contains`, `uses`, `provides`, `hosts`, `implements`, "
         "`realizes`, `includes`, `deploys`, `verifies`, `satisfies`, `depends-on`, `communicates-with`, `exposes`, "
         "`binds`, `extends`, `specializes`, `references`, `configures`",
         read_error<read_relationship>},
    };
    // Each actual message must equal the expected one exactly, including its backticks, quotes and
    // vocabulary order.
    for (const auto& c : cases) EXPECT_EQ(c.read_error(c.text), c.error) << c.text;
}

// A primitive type read as its spelling (the vocabulary has no default value to read into).
Status read_primitive_spelling(jr::Reader& r, const Json& value, std::string& out) {
    // Bool is only a starting value. read_primitive_type overwrites it on success, and on failure
    // the status is returned before out is touched.
    PrimitiveType primitive = PrimitiveType::Bool;
    if (Status s = read_primitive_type(r, value, primitive); !s.ok()) return s;
    // Returns the canonical spelling, so every accepted form of u8 reads back as the same string.
    out = primitive.as_str();
    return {};
}

// Primitive types are a bare vocabulary rather than a record, so the adapter above turns them into
// strings that the shared helpers can compare.
TEST(ModelJsonRead, PrimitiveTypes) {
    // The bare name, a single-key object holding null and one holding an empty object are the
    // three accepted forms of a unit variant.
    for (const char* text : {R"("u8")", R"({"u8": null})", R"({"u8": {}})"}) {
        auto spelling = jr::read_value<read_primitive_spelling>(json(text));
        ASSERT_TRUE(spelling.ok()) << text;
        EXPECT_EQ(*spelling, "u8");
    }
    // The full vocabulary in the order the reader lists it in unknown-variant messages.
    const std::string all =
        "expected one of `bool`, `i8`, `i16`, `i32`, `i64`, `u8`, `u16`, `u32`, `u64`, `f32`, "
        "`f64`, `string`, `bytes`";
    // Matching is exact: letter case and surrounding spaces are not normalised.
    EXPECT_EQ(read_error<read_primitive_spelling>(R"("U8")"), "unknown variant `U8`, " + all);
    EXPECT_EQ(read_error<read_primitive_spelling>(R"("u8 ")"), "unknown variant `u8 `, " + all);
    // In the object form the content must be unit, i.e. null or {}. Any other value fails even
    // under a valid key.
    EXPECT_EQ(read_error<read_primitive_spelling>(R"({"bool": 1})"), "invalid type: integer `1`, expected unit");
    // Two keys are rejected even when both name valid variants, so the object form is never
    // ambiguous.
    EXPECT_EQ(read_error<read_primitive_spelling>(R"({"bool": null, "u8": null})"),
              "invalid value: map, expected map with a single key");
    // A sequence is neither of the accepted forms, even when it holds a valid name.
    EXPECT_EQ(read_error<read_primitive_spelling>(R"(["bool"])"), "invalid type: sequence, expected string or map");
}

// --- Type references, type definitions, typed values and constants ----------------------

TEST(ModelJsonRead, TypeRecordsReadBackAsWritten) {
    struct Case {
        std::string text;
        std::string (*reread)(std::string_view);
    };
    // The cases cover both type-reference targets, all eight body kinds, and a record field whose
    // default is raw JSON of any shape. They also cover an enum variant with a negative value and
    // an underlying type, and an array length of the largest u64. One constant's nested value
    // reaches every typed-value kind, including i64's minimum -9223372036854775808, a float of
    // 1e300, and bytes written as a list of numbers from 0 to 255.
    const Case cases[] = {
        {R"({"owner": 2, "owner_id": "o", "path": "fields[0].type", "textual": "u32",
            "target": {"kind": "primitive", "primitive": "u32"}})",
         reread<read_type_reference>},
        {R"({"owner": 2, "owner_id": "o", "path": "type", "textual": "Order", "target": {"kind": "named", "element": 7}})",
         reread<read_type_reference>},
        {R"({"element": 1, "type_id": "T", "body": {"kind": "record", "fields": []}})", reread<read_type_definition>},
        {R"({"element": 1, "type_id": "T", "body": {"kind": "record", "fields": [
            {"name": "a", "type_reference": 0, "optional": false},
            {"name": "b", "type_reference": 1, "optional": true, "default": {"z": [1, "x"], "a": false}}]}})",
         reread<read_type_definition>},
        {R"({"element": 1, "type_id": "E", "body": {"kind": "enum", "variants": [{"name": "a"}, {"name": "b", "value": -1}],
            "underlying": "i32"}})",
         reread<read_type_definition>},
        {R"({"element": 1, "type_id": "E", "body": {"kind": "enum", "variants": []}})", reread<read_type_definition>},
        {R"({"element": 1, "type_id": "S", "body": {"kind": "sequence", "element_type": 3}})",
         reread<read_type_definition>},
        {R"({"element": 1, "type_id": "A", "body": {"kind": "array", "element_type": 3, "length": 18446744073709551615}})",
         reread<read_type_definition>},
        {R"({"element": 1, "type_id": "O", "body": {"kind": "option", "element_type": 0}})",
         reread<read_type_definition>},
        {R"({"element": 1, "type_id": "V", "body": {"kind": "variant", "alternatives": [{"name": "x", "type_reference": 4}]}})",
         reread<read_type_definition>},
        {R"({"element": 1, "type_id": "L", "body": {"kind": "alias", "target": 2}})", reread<read_type_definition>},
        {R"({"element": 1, "type_id": "Q", "body": {"kind": "opaque"}})", reread<read_type_definition>},
        {R"({"element": 0, "constant_id": "c", "type_reference": 5, "value": {"kind": "variant", "value": {
            "alternative": "pair", "value": {"kind": "record", "value": {
              "a": {"kind": "bool", "value": true}, "b": {"kind": "unsigned", "value": 8},
              "c": {"kind": "sequence", "value": [{"kind": "null"}, {"kind": "float", "value": 1e300},
                {"kind": "bytes", "value": [0, 255]}, {"kind": "bytes", "value": []}, {"kind": "string", "value": "s"},
                {"kind": "enum_variant", "value": "Red"}, {"kind": "integer", "value": -9223372036854775808},
                {"kind": "record", "value": {}}]}}}}}})",
         reread<read_constant>},
    };
    // The same fixed-point check as for the plain records: written form in, identical written form
    // out.
    for (const auto& c : cases) EXPECT_EQ(c.reread(c.text), pretty(c.text)) << c.text;
}

TEST(ModelJsonRead, TypeRecordsEquivalentForms) {
    struct Case {
        std::string text;
        std::string written;
        std::string (*reread)(std::string_view);
    };
    // Typed values are adjacently tagged: kind and value may come in either member order or as
    // [kind, value], and a null drops its value when written. A float given as 2 is written as
    // 2.0, and record members come out in name order here (b then a becomes a then b). When the
    // value precedes its kind, nested typed values may use a numbered kind, which is the index
    // into the vocabulary listed in TypeRecordErrors. So [2, 7] is integer 7, because null, bool
    // and integer are 0, 1 and 2, and [10, ...] is variant, the eleventh kind.
    const Case cases[] = {
        // "kind" anywhere in the object; unknown members skipped.
        {R"({"primitive": "u8", "x": 1, "kind": "primitive"})", R"({"kind": "primitive", "primitive": "u8"})",
         reread<read_type_target>},
        {R"(["named", 4])", R"({"kind": "named", "element": 4})", reread<read_type_target>},
        {R"({"kind": "primitive", "primitive": {"bool": null}})", R"({"kind": "primitive", "primitive": "bool"})",
         reread<read_type_target>},
        {R"({"kind": "primitive", "primitive": {"bool": {}}})", R"({"kind": "primitive", "primitive": "bool"})",
         reread<read_type_target>},
        {R"({"fields": [], "kind": "opaque"})", R"({"kind": "opaque"})", reread<read_type_definition_body>},
        {R"(["opaque"])", R"({"kind": "opaque"})", reread<read_type_definition_body>},
        {R"(["array", 3, 2])", R"({"kind": "array", "element_type": 3, "length": 2})",
         reread<read_type_definition_body>},
        {R"(["enum", [["a", null]], null])", R"({"kind": "enum", "variants": [{"name": "a"}]})",
         reread<read_type_definition_body>},
        {R"({"kind": "enum", "variants": [], "underlying": null})", R"({"kind": "enum", "variants": []})",
         reread<read_type_definition_body>},
        // A null default reads as no default.
        {R"({"name": "a", "type_reference": 0, "optional": false, "default": null})",
         R"({"name": "a", "type_reference": 0, "optional": false})", reread<read_record_field>},
        {R"(["a", 0, true, 5])", R"({"name": "a", "type_reference": 0, "optional": true, "default": 5})",
         reread<read_record_field>},
        {R"({"name": "v", "value": null})", R"({"name": "v"})", reread<read_enum_variant>},
        // Typed values.
        {R"({"kind": "null", "value": null})", R"({"kind": "null"})", reread<read_typed_value>},
        {R"({"value": null, "kind": "null"})", R"({"kind": "null"})", reread<read_typed_value>},
        {R"(["null", null])", R"({"kind": "null"})", reread<read_typed_value>},
        {R"({"value": 5, "kind": "integer"})", R"({"kind": "integer", "value": 5})", reread<read_typed_value>},
        {R"(["integer", 5])", R"({"kind": "integer", "value": 5})", reread<read_typed_value>},
        {R"({"kind": "float", "value": 2})", R"({"kind": "float", "value": 2.0})", reread<read_typed_value>},
        {R"({"kind": "unsigned", "value": 18446744073709551615})",
         R"({"kind": "unsigned", "value": 18446744073709551615})", reread<read_typed_value>},
        {R"({"kind": {"bool": null}, "value": true, "other": 1})", R"({"kind": "bool", "value": true})",
         reread<read_typed_value>},
        {R"({"kind": "record", "value": {"b": {"kind": "bool", "value": true}, "a": ["unsigned", 1]}})",
         R"({"kind": "record", "value": {"a": {"kind": "unsigned", "value": 1}, "b": {"kind": "bool", "value": true}}})",
         reread<read_typed_value>},
        // Inside content read before its kind: numbered kinds and {"k": {}} tags.
        {R"({"value": [[2, 7]], "kind": "sequence"})",
         R"({"kind": "sequence", "value": [{"kind": "integer", "value": 7}]})", reread<read_typed_value>},
        {R"({"value": {"alternative": "x", "value": {"kind": {"bool": {}}, "value": false}}, "kind": "variant"})",
         R"({"kind": "variant", "value": {"alternative": "x", "value": {"kind": "bool", "value": false}}})",
         reread<read_typed_value>},
        {R"({"value": {"f": [10, {"value": [0, null], "alternative": "none"}]}, "kind": "record"})",
         R"({"kind": "record", "value": {"f": {"kind": "variant", "value": {"alternative": "none", "value": {"kind": "null"}}}}})",
         reread<read_typed_value>},
        {R"({"element": 0, "constant_id": "c", "type_reference": 1, "value": ["string", "s"], "note": 1})",
         R"({"element": 0, "constant_id": "c", "type_reference": 1, "value": {"kind": "string", "value": "s"}})",
         reread<read_constant>},
    };
    for (const auto& c : cases) EXPECT_EQ(c.reread(c.text), pretty(c.written)) << c.text;
}

TEST(ModelJsonRead, TypeRecordErrors) {
    struct Case {
        std::string text;
        std::string error;
        std::string (*read_error)(std::string_view);
    };
    // The eight body kinds, in the order the reader lists them.
    const std::string bodies =
        "expected one of `record`, `enum`, `sequence`, `array`, `option`, `variant`, `alias`, "
        "`opaque`";
    // The eleven value kinds. A kind's position in this list is the number accepted in the
    // numbered form, so valid indices run from 0 to 10.
    const std::string values =
        "expected one of `null`, `bool`, `integer`, `unsigned`, `float`, `string`, `bytes`, "
        "`sequence`, `record`, `enum_variant`, `variant`";
    // Unknown names give "expected `a` or `b`" for a two-name vocabulary and "expected one of" for
    // longer ones. A numbered kind is read only inside content that precedes its kind. With kind
    // first, [[2, 7]] fails because 2 is an integer where a variant identifier is expected; with
    // value first, index 11 fails against 0 <= i < 11. Length errors for struct-variant arrays
    // count the entries after the tag, so ["named", 4, 5] reports 2 and ["named"] reports 0. The
    // null kind rejects a non-null value such as 0. The i64 and u64 bounds are exact, so
    // 9223372036854775808 and -1 are both rejected.
    const Case cases[] = {
        // Unknown variants with two names and with more.
        {R"({"kind": "Named", "element": 1})", "unknown variant `Named`, expected `primitive` or `named`",
         read_error<read_type_target>},
        {R"({"kind": "union", "alternatives": []})", "unknown variant `union`, " + bodies,
         read_error<read_type_definition_body>},
        {R"({"kind": "decimal", "value": 1})", "unknown variant `decimal`, " + values, read_error<read_typed_value>},
        {R"({"value": 1, "kind": "decimal"})", "unknown variant `decimal`, " + values, read_error<read_typed_value>},
        {R"({"kind": "primitive", "primitive": "U8"})",
         "unknown variant `U8`, expected one of `bool`, `i8`, `i16`, `i32`, `i64`, `u8`, `u16`, `u32`, `u64`, `f32`, "
         "`f64`, `string`, `bytes`",
         read_error<read_type_target>},
        // Tagged unions.
        {R"({"element": 1})", "missing field `kind`", read_error<read_type_target>},
        {R"([])", "missing field `kind`", read_error<read_type_definition_body>},
        {R"({"kind": 1})", "invalid type: integer `1`, expected variant identifier", read_error<read_type_target>},
        {R"("u8")", "invalid type: string \"u8\", expected internally tagged enum ResolvedTypeTarget",
         read_error<read_type_target>},
        {R"(null)", "invalid type: null, expected internally tagged enum CanonicalTypeDefinitionBody",
         read_error<read_type_definition_body>},
        {R"({"kind": "primitive", "primitive": {"bool": 1}})", "invalid type: integer `1`, expected unit",
         read_error<read_type_target>},
        {R"({"kind": "named"})", "missing field `element`", read_error<read_type_target>},
        {R"({"kind": "named", "element": 3.0})", "invalid type: floating point `3.0`, expected usize",
         read_error<read_type_target>},
        {R"(["named"])", "invalid length 0, expected struct variant ResolvedTypeTarget::Named with 1 element",
         read_error<read_type_target>},
        {R"(["named", 4, 5])", "invalid length 2, expected 1 element in sequence", read_error<read_type_target>},
        {R"({"kind": "record"})", "missing field `fields`", read_error<read_type_definition_body>},
        {R"({"kind": "sequence"})", "missing field `element_type`", read_error<read_type_definition_body>},
        {R"(["array", 2])",
         "invalid length 1, expected struct variant CanonicalTypeDefinitionBody::Array with 2 elements",
         read_error<read_type_definition_body>},
        {R"(["enum", []])",
         "invalid length 1, expected struct variant CanonicalTypeDefinitionBody::Enum with 2 elements",
         read_error<read_type_definition_body>},
        {R"(["opaque", 1])", "invalid length 1, expected 0 elements in sequence",
         read_error<read_type_definition_body>},
        {R"({"kind": "alias", "target": -2})", "invalid value: integer `-2`, expected usize",
         read_error<read_type_definition_body>},
        // Records.
        {R"(["a", 0, false])", "invalid length 3, expected struct CanonicalRecordField with 4 elements",
         read_error<read_record_field>},
        {R"({"name": "a", "type_reference": 0})", "missing field `optional`", read_error<read_record_field>},
        {R"({"name": "v", "value": 18446744073709551615})",
         "invalid value: integer `18446744073709551615`, expected i64", read_error<read_enum_variant>},
        {R"({"name": "v", "value": 1.5})", "invalid type: floating point `1.5`, expected i64",
         read_error<read_enum_variant>},
        {R"(["x"])", "invalid length 1, expected struct CanonicalTypeAlternative with 2 elements",
         read_error<read_type_alternative>},
        {R"({"element": 1, "type_id": "T"})", "missing field `body`", read_error<read_type_definition>},
        {R"([1, "o", "p", "t"])", "invalid length 4, expected struct ResolvedTypeReference with 5 elements",
         read_error<read_type_reference>},
        {R"({"element": 1, "type_id": "T", "body": {"kind": "record", "fields": [{"name": 1}]}})",
         "invalid type: integer `1`, expected a string", read_error<read_type_definition>},
        {R"([0, "c", 1])", "invalid length 3, expected struct CanonicalConstant with 4 elements",
         read_error<read_constant>},
        {R"({"element": 0, "constant_id": "c", "type_reference": 1})", "missing field `value`",
         read_error<read_constant>},
        // Typed values.
        {R"({"kind": "null", "value": 0})", "invalid type: integer `0`, expected unit variant CanonicalValue::Null",
         read_error<read_typed_value>},
        {R"({"kind": "integer"})", "missing field `value`", read_error<read_typed_value>},
        {R"({"value": 5})", "missing field `kind`", read_error<read_typed_value>},
        {R"({"kind": "unsigned", "value": -1})", "invalid value: integer `-1`, expected u64",
         read_error<read_typed_value>},
        {R"({"kind": "integer", "value": 9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64", read_error<read_typed_value>},
        {R"({"kind": "integer", "value": 5.0})", "invalid type: floating point `5.0`, expected i64",
         read_error<read_typed_value>},
        {R"({"kind": "float", "value": null})", "invalid type: null, expected f64", read_error<read_typed_value>},
        {R"({"kind": "bool", "value": 1})", "invalid type: integer `1`, expected a boolean",
         read_error<read_typed_value>},
        {R"({"kind": "bytes", "value": [256]})", "invalid value: integer `256`, expected u8",
         read_error<read_typed_value>},
        {R"({"kind": "bytes", "value": "AAE="})", "invalid type: string \"AAE=\", expected a sequence",
         read_error<read_typed_value>},
        {R"({"kind": "sequence", "value": {}})", "invalid type: map, expected a sequence",
         read_error<read_typed_value>},
        {R"({"kind": "record", "value": []})", "invalid type: sequence, expected a map", read_error<read_typed_value>},
        {R"({"kind": "enum_variant", "value": 1})", "invalid type: integer `1`, expected a string",
         read_error<read_typed_value>},
        {R"({"kind": ["bool"], "value": true})", "invalid type: sequence, expected string or map",
         read_error<read_typed_value>},
        {R"({"kind": {"bool": {}}, "value": true})", "invalid type: map, expected unit", read_error<read_typed_value>},
        {R"(["null"])", "invalid length 1, expected adjacently tagged enum CanonicalValue",
         read_error<read_typed_value>},
        {R"(["integer", 5, 6])", "invalid length 3, expected fewer elements in array", read_error<read_typed_value>},
        {R"(5)", "invalid type: integer `5`, expected adjacently tagged enum CanonicalValue",
         read_error<read_typed_value>},
        {R"({"kind": "sequence", "value": [[2, 7]]})", "invalid type: integer `2`, expected variant identifier",
         read_error<read_typed_value>},
        {R"({"value": [[11, 7]], "kind": "sequence"})",
         "invalid value: integer `11`, expected variant index 0 <= i < 11", read_error<read_typed_value>},
        {R"({"value": [["integer", 7, 8]], "kind": "sequence"})", "invalid length 3, expected 2 elements in sequence",
         read_error<read_typed_value>},
        {R"({"kind": "variant", "value": ["alt", {"kind": "null"}]})",
         "invalid type: sequence, expected struct variant CanonicalValue::Variant", read_error<read_typed_value>},
        {R"({"kind": "variant", "value": {"value": {"kind": "null"}}})", "missing field `alternative`",
         read_error<read_typed_value>},
        {R"({"kind": "variant", "value": {"alternative": "a"}})", "missing field `value`",
         read_error<read_typed_value>},
        {R"({"kind": "variant", "value": {"alternative": "a", "value": {"kind": "integer", "value": "x"}}})",
         "invalid type: string \"x\", expected i64", read_error<read_typed_value>},
    };
    // An empty expected message never appears in this table, so every case here must fail.
    for (const auto& c : cases) EXPECT_EQ(c.read_error(c.text), c.error) << c.text;
}

TEST(ModelJsonRead, DeeplyNestedTypedValuesStopWithAnError) {
    // Deeper than any parsed text can be; built directly.
    Json value = Json::parse(R"({"kind": "null"})");
    // Each pass wraps the previous value as the sole entry of a sequence, so after 300 passes the
    // null kind sits 301 typed values deep. The reader must refuse that depth with an error, so
    // its limit lies below it.
    for (int i = 0; i < 300; ++i) {
        Json outer = Json::object();
        outer["kind"] = "sequence";
        outer["value"] = Json::array({std::move(value)});
        value = std::move(outer);
    }
    auto read = jr::read_value<read_typed_value>(value);
    ASSERT_FALSE(read.ok());
    // The exact message tells the depth guard apart from an ordinary type error in the nested
    // content.
    EXPECT_EQ(read.error().message(), "recursion limit exceeded");
}

// --- Contracts, interfaces, configurations, packages, deployments, requirements,
// --- constraints and tests -------------------------------------------------------------

TEST(ModelJsonRead, ContractAndAnalysisRecordsReadBackAsWritten) {
    struct Case {
        std::string text;
        std::string (*reread)(std::string_view);
    };
    // Optional members such as owner_interface, return_type, errors, base, version, environment
    // and level are omitted when absent, and so are empty member, verification and target lists.
    // Parameters, properties, effective_properties and packages are written even when empty.
    // Values come back as given: duplicate indices in satisfied_by and verifies stay, the spaces
    // around " prod " stay, and a parameter default keeps its raw JSON.
    const Case cases[] = {
        {R"({"function": 3, "function_id": "f", "owner": 1, "owner_interface": 1,
            "parameters": [{"name": "a", "type_reference": 0, "optional": true, "default": [1, {"b": null}]}],
            "return_type": 2, "errors": [{"textual": "Err", "element": 4}], "invocation": "oneway",
            "receiver": "mutable"})",
         reread<read_function_contract>},
        {R"({"function": 3, "function_id": "f", "owner": 1, "parameters": [], "invocation": "synchronous",
            "receiver": "none"})",
         reread<read_function_contract>},
        {R"({"element": 1, "interface_id": "i", "providers": [2], "exposed_functions": [3, 4], "implementations": [5]})",
         reread<read_interface>},
        {R"({"element": 1, "interface_id": "i"})", reread<read_interface>},
        {R"({"element": 6, "configuration_id": "c", "base": 5, "properties": [{"name": "p", "type_reference": 1,
            "default": {"kind": "unsigned", "value": 3}}], "effective_properties": [{"name": "q", "type_reference": 0},
            {"name": "p", "type_reference": 1, "default": {"kind": "unsigned", "value": 3}}]})",
         reread<read_configuration>},
        {R"({"element": 6, "configuration_id": "c", "properties": [], "effective_properties": []})",
         reread<read_configuration>},
        {R"({"element": 0, "package_id": "p", "version": {"major": 1, "minor": 2, "patch": 3, "original": "1.2.3"},
            "members": [1, 2]})",
         reread<read_package>},
        {R"({"element": 0, "package_id": "p"})", reread<read_package>},
        {R"({"element": 0, "deployment_id": "d", "environment": " prod ", "target": "eu", "packages": [1]})",
         reread<read_deployment>},
        {R"({"element": 0, "deployment_id": "d", "packages": []})", reread<read_deployment>},
        {R"({"element": 0, "requirement_id": "r", "statement": "s", "priority": "high", "category": "c",
            "rationale": "why", "verification": ["test", "review"], "satisfied_by": [1, 1], "verified_by": [2]})",
         reread<read_requirement>},
        {R"({"element": 0, "requirement_id": "r"})", reread<read_requirement>},
        {R"({"element": 0, "constraint_id": "c", "expression": "x < 3", "severity": "error", "targets": [1]})",
         reread<read_constraint>},
        {R"({"element": 0, "constraint_id": "c"})", reread<read_constraint>},
        {R"({"element": 0, "test_id": "t", "level": "system", "targets": [1], "verifies": [2, 2]})", reread<read_test>},
        {R"({"element": 0, "test_id": "t"})", reread<read_test>},
    };
    for (const auto& c : cases) EXPECT_EQ(c.reread(c.text), pretty(c.text)) << c.text;
}

TEST(ModelJsonRead, ContractAndAnalysisRecordsEquivalentForms) {
    struct Case {
        std::string text;
        std::string written;
        std::string (*reread)(std::string_view);
    };
    // The function contract array has nine positions: function, function_id, owner,
    // owner_interface, parameters, return_type, errors, invocation and receiver. A requirement
    // array may stop after its six leading positions because its three lists default, and an empty
    // verification list is dropped when written. A configuration property's default is a typed
    // value, so {"kind": "null"} is a real default and is kept. This differs from a record field,
    // where a JSON null default means none.
    const Case cases[] = {
        // A "returns" member is not a field; a missing error list is empty; a unit name may be an object.
        {R"({"function": 3, "function_id": "f", "owner": 1, "parameters": [], "returns": 2,
            "invocation": {"oneway": null}, "receiver": "immutable"})",
         R"({"function": 3, "function_id": "f", "owner": 1, "parameters": [], "invocation": "oneway",
            "receiver": "immutable"})",
         reread<read_function_contract>},
        {R"([3, "f", 1, null, [["a", 0, false, null]], null, [], "asynchronous", "none"])",
         R"({"function": 3, "function_id": "f", "owner": 1, "parameters": [{"name": "a", "type_reference": 0,
            "optional": false}], "invocation": "asynchronous", "receiver": "none"})",
         reread<read_function_contract>},
        {R"({"element": 6, "configuration_id": "c", "base": null, "properties": [["p", 1, null]],
            "effective_properties": []})",
         R"({"element": 6, "configuration_id": "c", "properties": [{"name": "p", "type_reference": 1}],
            "effective_properties": []})",
         reread<read_configuration>},
        {R"({"name": "p", "type_reference": 1, "default": {"kind": "null"}})",
         R"({"name": "p", "type_reference": 1, "default": {"kind": "null"}})", reread<read_configuration_property>},
        {R"([1, "i"])", R"({"element": 1, "interface_id": "i"})", reread<read_interface>},
        {R"([0, "p", null])", R"({"element": 0, "package_id": "p"})", reread<read_package>},
        {R"({"element": 0, "package_id": "p", "version": null, "members": []})", R"({"element": 0, "package_id": "p"})",
         reread<read_package>},
        {R"([0, "d", null, null, []])", R"({"element": 0, "deployment_id": "d", "packages": []})",
         reread<read_deployment>},
        {R"([0, "r", null, null, null, null])", R"({"element": 0, "requirement_id": "r"})", reread<read_requirement>},
        {R"({"element": 0, "requirement_id": "r", "verification": []})", R"({"element": 0, "requirement_id": "r"})",
         reread<read_requirement>},
        {R"([0, "c", null, {"warning": null}])", R"({"element": 0, "constraint_id": "c", "severity": "warning"})",
         reread<read_constraint>},
        {R"({"element": 0, "test_id": "t", "level": {"acceptance": null}})",
         R"({"element": 0, "test_id": "t", "level": "acceptance"})", reread<read_test>},
        {R"([0, "t", null])", R"({"element": 0, "test_id": "t"})", reread<read_test>},
    };
    for (const auto& c : cases) EXPECT_EQ(c.reread(c.text), pretty(c.written)) << c.text;
}

TEST(ModelJsonRead, ContractAndAnalysisRecordErrors) {
    struct Case {
        std::string text;
        std::string error;
        std::string (*read_error)(std::string_view);
    };
    // Vocabularies here are case-sensitive and take no abbreviations such as sync or warn. A
    // configuration property default must be an adjacently tagged typed value, so a bare 5 fails,
    // whereas a record field default takes any JSON. The eight-entry contract array fails because
    // receiver, the ninth position, has no default. An error entry needs its element even when its
    // textual name is present.
    const Case cases[] = {
        {R"({"function": 3, "function_id": "f", "owner": 1, "invocation": "oneway", "receiver": "none"})",
         "missing field `parameters`", read_error<read_function_contract>},
        {R"({"function": 3, "function_id": "f", "owner": 1, "parameters": [], "invocation": "sync", "receiver": "none"})",
         "unknown variant `sync`, expected one of `synchronous`, `asynchronous`, `oneway`",
         read_error<read_function_contract>},
        {R"({"function": 3, "function_id": "f", "owner": 1, "parameters": [], "invocation": "oneway",
            "receiver": "Mutable"})",
         "unknown variant `Mutable`, expected one of `none`, `immutable`, `mutable`",
         read_error<read_function_contract>},
        {R"([3, "f", 1, null, [], null, [], "oneway"])",
         "invalid length 8, expected struct CanonicalFunctionContract with 9 elements",
         read_error<read_function_contract>},
        {R"({"function": 3, "function_id": "f", "owner": 1, "parameters": [["a", 0, false]], "invocation": "oneway",
            "receiver": "none"})",
         "invalid length 3, expected struct CanonicalParameter with 4 elements", read_error<read_function_contract>},
        {R"({"function": 3, "function_id": "f", "owner": 1, "parameters": [], "errors": [{"textual": "E"}],
            "invocation": "oneway", "receiver": "none"})",
         "missing field `element`", read_error<read_function_contract>},
        {R"({"function": 3, "function_id": "f", "owner": 1, "parameters": [], "return_type": 1.0,
            "invocation": "oneway", "receiver": "none"})",
         "invalid type: floating point `1.0`, expected usize", read_error<read_function_contract>},
        {R"(["E"])", "invalid length 1, expected struct FunctionErrorReference with 2 elements",
         read_error<read_function_error>},
        {R"([1])", "invalid length 1, expected struct CanonicalInterface with 5 elements", read_error<read_interface>},
        {R"([0, "c", null, []])", "invalid length 4, expected struct CanonicalConfiguration with 5 elements",
         read_error<read_configuration>},
        {R"({"element": 0, "configuration_id": "c", "properties": []})", "missing field `effective_properties`",
         read_error<read_configuration>},
        {R"(["p", 0])", "invalid length 2, expected struct CanonicalConfigurationProperty with 3 elements",
         read_error<read_configuration_property>},
        {R"({"name": "p", "type_reference": 0, "default": 5})",
         "invalid type: integer `5`, expected adjacently tagged enum CanonicalValue",
         read_error<read_configuration_property>},
        {R"([0, "p"])", "invalid length 2, expected struct CanonicalPackage with 4 elements", read_error<read_package>},
        {R"({"element": 0, "package_id": "p", "version": "1.0"})",
         "invalid type: string \"1.0\", expected struct CanonicalVersion", read_error<read_package>},
        {R"({"element": 0, "deployment_id": "d"})", "missing field `packages`", read_error<read_deployment>},
        {R"([0, "d", null, null])", "invalid length 4, expected struct CanonicalDeployment with 5 elements",
         read_error<read_deployment>},
        {R"([0, "r", null])", "invalid length 3, expected struct CanonicalRequirement with 9 elements",
         read_error<read_requirement>},
        {R"({"element": 0, "requirement_id": "r", "verification": [1]})",
         "invalid type: integer `1`, expected a string", read_error<read_requirement>},
        {R"({"element": 0, "constraint_id": "c", "severity": "warn"})",
         "unknown variant `warn`, expected one of `info`, `warning`, `error`", read_error<read_constraint>},
        {R"({"element": 0, "constraint_id": "c", "severity": "Error"})",
         "unknown variant `Error`, expected one of `info`, `warning`, `error`", read_error<read_constraint>},
        {R"([0, "c", null])", "invalid length 3, expected struct CanonicalConstraint with 5 elements",
         read_error<read_constraint>},
        {R"({"element": 0, "test_id": "t", "level": "System"})",
         "unknown variant `System`, expected one of `unit`, `integration`, `system`, `acceptance`",
         read_error<read_test>},
        {R"({"element": 0, "test_id": "t", "level": {"system": {}}})", "invalid type: map, expected unit",
         read_error<read_test>},
        {R"([0, "t"])", "invalid length 2, expected struct CanonicalTest with 5 elements", read_error<read_test>},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read_error(c.text), c.error) << c.text;
}

// --- The two documents ------------------------------------------------------------------

constexpr std::string_view kOneElementModel =
    R"({"type": "vfg_canonical_system_model", "elements": [{"kind": "module", "id": "m"}],
        "elements_by_id": {"m": 0}, "dependency_graph": {}})";

// Every collection beyond type, elements, elements_by_id and dependency_graph is missing from the
// input. They read as empty and are omitted again when written, so the output equals the
// normalised input.
TEST(ModelJsonRead, ModelDocumentWithoutDerivedCollectionsReadsThemEmpty) {
    auto model = model_document_from_json(json(kOneElementModel));
    ASSERT_TRUE(model.ok()) << model.error().message();
    EXPECT_EQ(model->elements.size(), 1u);
    // The id index maps m to index 0; find's result compares directly with an ElementRef.
    EXPECT_EQ(model->elements_by_id.find("m"), ElementRef{0});
    EXPECT_TRUE(model->versions.empty());
    EXPECT_TRUE(model->relationships.empty());
    EXPECT_TRUE(model->requirement_coverage.empty());
    EXPECT_TRUE(model->dependency_graph.edges.empty());
    EXPECT_EQ(to_json_text(*model), pretty(kOneElementModel));
}

// The reader accepts any string as the type member. Only golden_models filters files by
// CanonicalSystemModel::kType.
TEST(ModelJsonRead, ModelDocumentTypeIsAnyString) {
    auto model = model_document_from_json(json(R"({"type": "something else", "elements": [], "elements_by_id": {},
        "dependency_graph": {}})"));
    ASSERT_TRUE(model.ok()) << model.error().message();
    EXPECT_EQ(model->type, "something else");
}

TEST(ModelJsonRead, EnvelopeInArrayFormReadsLikeTheObjectForm) {
    // The envelope's three members are model, root_id and compilation. The null version and
    // declared_root are written back as null, as the metadata record cases showed.
    const std::string object = R"({"model": )" + std::string(kOneElementModel) +
                               R"(, "root_id": "m", "compilation": {"language": "vfg", "version": null,
        "namespace": "ns", "declared_root": null}})";
    // The array form lists the same three positionally, with compilation as its own four-entry
    // array.
    const std::string array = "[" + std::string(kOneElementModel) + R"(, "m", ["vfg", null, "ns", null]])";
    auto from_object = build_from_json(json(object));
    auto from_array = build_from_json(json(array));
    ASSERT_TRUE(from_object.ok()) << from_object.error().message();
    ASSERT_TRUE(from_array.ok()) << from_array.error().message();
    // Both forms must write identical text, and that text must equal the object input, which is
    // therefore already in written form.
    EXPECT_EQ(to_json_text(*from_array), to_json_text(*from_object));
    EXPECT_EQ(to_json_text(*from_object), pretty(object));
}

TEST(ModelJsonRead, ModelArrayFormEndsEarlyOnlyWhereTheRestDefaults) {
    // Positions 3 to 14 default to empty; dependency_graph at 15 is required.
    const std::string head = R"("vfg_canonical_system_model", [{"kind": "module", "id": "m"}], {"m": 0})";
    std::string derived;
    // Twelve empty lists fill positions 3 to 14 after the three head entries.
    for (int i = 3; i < 15; ++i) derived += ", []";
    // Three entries fail with length 15, not 3. Positions 3 to 14 take their defaults and reading
    // stops at the required dependency_graph, so the message reports the position where that field
    // was due. This is the same message as for the fifteen-entry array next.
    EXPECT_EQ(read_error<read_model_document>("[" + head + "]"),
              "invalid length 15, expected struct CanonicalSystemModel with 18 elements");
    EXPECT_EQ(read_error<read_model_document>("[" + head + derived + "]"),
              "invalid length 15, expected struct CanonicalSystemModel with 18 elements");
    // Sixteen entries read successfully: positions 16 and 17 default as well, so the model writes
    // out like kOneElementModel.
    auto model = jr::read_value<read_model_document>(json("[" + head + derived + ", {}]"));
    ASSERT_TRUE(model.ok()) << model.error().message();
    EXPECT_EQ(to_json_text(*model), pretty(kOneElementModel));
    // Filling positions 16 and 17 completes all 18 positions. One more entry makes 19, which is
    // too long.
    EXPECT_EQ(read_error<read_model_document>("[" + head + derived + ", {}, [], [], 1]"),
              "invalid length 19, expected fewer elements in array");
}

TEST(ModelJsonRead, DocumentErrors) {
    struct Case {
        std::string text;
        std::string error;
        std::string (*read_error)(std::string_view);
    };
    // Derived collections are plain sequences, so a null versions member is a type error rather
    // than absence. An empty array reads as an empty dependency graph. Short model arrays report
    // length 15 whenever they stop after elements_by_id and at or before dependency_graph. ["t",
    // []] stops before the required elements_by_id and reports 2. The build envelope requires all
    // three of model, root_id and compilation.
    const Case cases[] = {
        {R"({"type": "vfg_canonical_system_model", "elements": [], "elements_by_id": {}})",
         "missing field `dependency_graph`", read_error<read_model_document>},
        {R"({"type": "vfg_canonical_system_model", "elements_by_id": {}, "dependency_graph": {}})",
         "missing field `elements`", read_error<read_model_document>},
        {R"({"elements": [], "elements_by_id": {}, "dependency_graph": {}})", "missing field `type`",
         read_error<read_model_document>},
        {R"({"type": 1, "elements": [], "elements_by_id": {}, "dependency_graph": {}})",
         "invalid type: integer `1`, expected a string", read_error<read_model_document>},
        {R"({"type": "t", "elements": [], "elements_by_id": [], "dependency_graph": {}})",
         "invalid type: sequence, expected a map", read_error<read_model_document>},
        {R"({"type": "t", "elements": [], "elements_by_id": {"a": -1}, "dependency_graph": {}})",
         "invalid value: integer `-1`, expected usize", read_error<read_model_document>},
        {R"({"type": "t", "elements": [], "elements_by_id": {}, "versions": null, "dependency_graph": {}})",
         "invalid type: null, expected a sequence", read_error<read_model_document>},
        {R"({"type": "t", "elements": [], "elements_by_id": {}, "dependency_graph": []} )", "",
         read_error<read_model_document>},
        {R"(["t", [], {}, [], [], [], [], [], [], [], [], [], [], [], []])",
         "invalid length 15, expected struct CanonicalSystemModel with 18 elements", read_error<read_model_document>},
        {R"(["t", [], {}])", "invalid length 15, expected struct CanonicalSystemModel with 18 elements",
         read_error<read_model_document>},
        {R"(["t", []])", "invalid length 2, expected struct CanonicalSystemModel with 18 elements",
         read_error<read_model_document>},
        {R"({"model": "x", "root_id": "r", "compilation": {}})",
         "invalid type: string \"x\", expected struct CanonicalSystemModel", read_error<read_build>},
        {R"({"model": {"type": "t", "elements": [], "elements_by_id": {}, "dependency_graph": {}}, "root_id": "r"})",
         "missing field `compilation`", read_error<read_build>},
        {R"({"root_id": "r", "compilation": {}})", "missing field `model`", read_error<read_build>},
        {R"([{"type": "t", "elements": [], "elements_by_id": {}, "dependency_graph": {}}, "r"])",
         "invalid length 2, expected struct CanonicalBuild with 3 elements", read_error<read_build>},
        {R"(7)", "invalid type: integer `7`, expected struct CanonicalBuild", read_error<read_build>},
        // A failing entry of a derived collection fails the document.
        {R"({"type": "t", "elements": [], "elements_by_id": {}, "type_references": [], "constants": [], "tests": [],
            "dependency_graph": {}})",
         "", read_error<read_model_document>},
        {R"({"type": "t", "elements": [], "elements_by_id": {}, "tests": [{}], "dependency_graph": {}})",
         "missing field `element`", read_error<read_model_document>},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read_error(c.text), c.error) << c.text;
}

// --- Reference checks -----------------------------------------------------------------------

TEST(ModelJsonRead, ReferencesOutsideTheirListsAreInputErrors) {
    // Two elements make element references 0 and 1 the only ones in range. The head ends with a
    // comma, so each case's members follow it directly.
    const std::string head =
        R"("type": "t", "elements": [{"kind": "module", "id": "a"}, {"kind": "module", "id": "b"}],)";
    struct Case {
        std::string members;
        std::string error;
    };
    // An error names the offending index, its path as collection[index].field with list indices,
    // and the size of the list it must fall in. Element references are checked against elements (2
    // here), and type references against type_references (2 when that list is given, 0 otherwise).
    // A named type target counts as an element reference, so ["named", 1] passes and ["named", 2]
    // fails. Cases with an empty error expect the check to pass.
    const Case cases[] = {
        {R"("elements_by_id": {"a": 0, "b": 1}, "dependency_graph": {})", ""},
        {R"("elements_by_id": {"a": 0, "b": 2}, "dependency_graph": {})",
         "element reference 2 in elements_by_id member 'b' lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "versions": [{"element": 5, "element_id": "a", "version": [1, 0, 0, null, null, "1"]}],
            "dependency_graph": {})",
         "element reference 5 in versions[0].element lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "relationships": [["r", "uses", "a", "b", 0, 1, null], ["s", "uses", "a", "b", 1, 2, null]],
            "dependency_graph": {})",
         "element reference 2 in relationships[1].object lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "requirement_coverage": [[0, "a", true, false, false, [1, 9]]], "dependency_graph": {})",
         "element reference 9 in requirement_coverage[0].satisfiers[1] lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "dependency_graph": {"edges": [["d", 0, "a", 3, "b"]]})",
         "element reference 3 in dependency_graph.edges[0].object lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "dependency_graph": {"nodes": [[0, "a", [], [1, 4]]]})",
         "element reference 4 in dependency_graph.nodes[0].incoming[1] lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "dependency_graph": {"unused_modules": [1, 2]})",
         "element reference 2 in dependency_graph.unused_modules[1] lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "type_references": [[0, "a", "t", "u8", ["primitive", "u8"]], [1, "b", "t", "T", ["named", 1]]], "dependency_graph": {})",
         ""},
        {R"("elements_by_id": {}, "type_references": [[0, "a", "t", "T", ["named", 2]]], "dependency_graph": {})",
         "element reference 2 in type_references[0].target.element lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "type_references": [[3, "a", "t", "u8", ["primitive", "u8"]]], "dependency_graph": {})",
         "element reference 3 in type_references[0].owner lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "type_references": [[0, "a", "t", "u8", ["primitive", "u8"]], [1, "b", "t", "T", ["named", 1]]], "type_definitions": [[1, "b", ["record", [["x", 1, false, null], ["y", 2, false, null]]]]],
            "dependency_graph": {})",
         "type reference 2 in type_definitions[0].body.fields[1].type_reference lies outside the model's 2 type "
         "references"},
        {R"("elements_by_id": {}, "type_definitions": [[1, "b", ["variant", [["x", 0]]]]], "dependency_graph": {})",
         "type reference 0 in type_definitions[0].body.alternatives[0].type_reference lies outside the model's 0 type "
         "references"},
        {R"("elements_by_id": {}, "type_references": [[0, "a", "t", "u8", ["primitive", "u8"]], [1, "b", "t", "T", ["named", 1]]], "type_definitions": [[1, "b", ["option", 1]], [1, "b", ["array", 9, 3]]],
            "dependency_graph": {})",
         "type reference 9 in type_definitions[1].body.element_type lies outside the model's 2 type references"},
        {R"("elements_by_id": {}, "type_references": [[0, "a", "t", "u8", ["primitive", "u8"]], [1, "b", "t", "T", ["named", 1]]], "type_definitions": [[1, "b", ["alias", 2]]], "dependency_graph": {})",
         "type reference 2 in type_definitions[0].body.target lies outside the model's 2 type references"},
        {R"("elements_by_id": {}, "type_definitions": [[5, "b", ["opaque"]]], "dependency_graph": {})",
         "element reference 5 in type_definitions[0].element lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "type_references": [[0, "a", "t", "u8", ["primitive", "u8"]], [1, "b", "t", "T", ["named", 1]]], "constants": [[0, "c", 2, ["null", null]]], "dependency_graph": {})",
         "type reference 2 in constants[0].type_reference lies outside the model's 2 type references"},
        {R"("elements_by_id": {}, "type_references": [[0, "a", "t", "u8", ["primitive", "u8"]], [1, "b", "t", "T", ["named", 1]]], "constants": [[4, "c", 0, ["null", null]]], "dependency_graph": {})",
         "element reference 4 in constants[0].element lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "type_references": [[0, "a", "t", "u8", ["primitive", "u8"]], [1, "b", "t", "T", ["named", 1]]], "function_contracts": [[1, "b", 0, 0, [["x", 0, false, null], ["y", 2, false, null]], null, [], "oneway", "none"]],
            "dependency_graph": {})",
         "type reference 2 in function_contracts[0].parameters[1].type_reference lies outside the model's 2 type "
         "references"},
        {R"("elements_by_id": {}, "type_references": [[0, "a", "t", "u8", ["primitive", "u8"]], [1, "b", "t", "T", ["named", 1]]], "function_contracts": [[1, "b", 0, 3, [], null, [], "oneway", "none"]],
            "dependency_graph": {})",
         "element reference 3 in function_contracts[0].owner_interface lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "type_references": [[0, "a", "t", "u8", ["primitive", "u8"]], [1, "b", "t", "T", ["named", 1]]], "function_contracts": [[1, "b", 0, null, [], 2, [], "oneway", "none"]],
            "dependency_graph": {})",
         "type reference 2 in function_contracts[0].return_type lies outside the model's 2 type references"},
        {R"("elements_by_id": {}, "function_contracts": [[1, "b", 0, null, [], null, [["E", 1], ["F", 7]], "oneway", "none"]],
            "dependency_graph": {})",
         "element reference 7 in function_contracts[0].errors[1].element lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "interfaces": [[0, "a", [1], [], [2]]], "dependency_graph": {})",
         "element reference 2 in interfaces[0].implementations[0] lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "packages": [[0, "a", null, [1, 2]]], "dependency_graph": {})",
         "element reference 2 in packages[0].members[1] lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "deployments": [[0, "a", null, null, [9]]], "dependency_graph": {})",
         "element reference 9 in deployments[0].packages[0] lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "configurations": [[0, "a", 2, [], []]], "dependency_graph": {})",
         "element reference 2 in configurations[0].base lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "configurations": [[0, "a", null, [], [["p", 0, null]]]], "dependency_graph": {})",
         "type reference 0 in configurations[0].effective_properties[0].type_reference lies outside the model's 0 type "
         "references"},
        {R"("elements_by_id": {}, "requirements": [[0, "a", null, null, null, null, [], [], [1, 5]]], "dependency_graph": {})",
         "element reference 5 in requirements[0].verified_by[1] lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "constraints": [[0, "a", null, null, [3]]], "dependency_graph": {})",
         "element reference 3 in constraints[0].targets[0] lies outside the model's 2 elements"},
        {R"("elements_by_id": {}, "tests": [[4, "a", null]], "dependency_graph": {})",
         "element reference 4 in tests[0].element lies outside the model's 2 elements"},
    };
    for (const auto& c : cases) {
        auto model = model_document_from_json(json("{" + head + c.members + "}"));
        // ASSERT because every case must read: reading does not range-check indices, only
        // check_references does.
        ASSERT_TRUE(model.ok()) << model.error().message();
        const auto checked = check_references(*model);
        // A passing check turns into an empty string, matching the cases that expect no error.
        EXPECT_EQ(checked.ok() ? std::string() : checked.error().message(), c.error) << c.members;
    }
    // With no elements, every element reference is out of range, index 0 included, and the message
    // reports a count of 0.
    auto empty = model_document_from_json(json(R"({"type": "t", "elements": [], "elements_by_id": {"x": 0},
        "dependency_graph": {}})"));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(check_references(*empty).error().message(),
              "element reference 0 in elements_by_id member 'x' lies outside the model's 0 elements");
}

// --- A large id index reads in linear time ------------------------------------------------

TEST(ModelJsonRead, LargeIdIndexReads) {
    // elements_by_id comes last, after dependency_graph, which reading allows because member order
    // is free. elements stays empty, which the read accepts because model_document_from_json does
    // not range-check the index.
    std::string text = R"({"type": "t", "elements": [], "dependency_graph": {}, "elements_by_id": {)";
    constexpr std::size_t kCount = 100000;
    // Builds entries like "e7":7, each id mapping to its own number, with a comma before every
    // entry but the first.
    for (std::size_t i = 0; i < kCount; ++i) {
        if (i > 0) text += ',';
        text += "\"e" + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += "}}";
    auto model = model_document_from_json(json(text));
    ASSERT_TRUE(model.ok()) << model.error().message();
    // No time is measured here. The test checks that all 100000 entries arrive and that the last
    // id maps to its number.
    EXPECT_EQ(model->elements_by_id.size(), kCount);
    EXPECT_EQ(model->elements_by_id.find("e99999"), ElementRef{99999});
}

}  // namespace
}  // namespace vf::model
