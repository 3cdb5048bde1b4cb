/*
 * Tests the validator by building a document from (kind, JSON body) pairs, running
 * Validator::validate, and comparing the returned diagnostics one by one, in order, against
 * expected diagnostics. The expected diagnostics are rebuilt from declaration indices. Each
 * declaration's span comes from its index, so an expected entry needs only the index, a code, a
 * message and an optional element id. Table-driven cases cover declaration kinds and shapes,
 * identifiers, schema entries and properties, and schema branches. Separate tests check how
 * ValidationResult counts severities, the JSON text form of diagnostics and the code texts.
 */
#include "validator/validator.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vf::validator {
namespace {

using extraction::SemanticDeclaration;
using extraction::SemanticDocument;
using ::vf::SourceSpan;

// One input declaration. Its kind string is passed through unchanged, and value is parsed as JSON
// by make_document.
struct Decl {
    std::string kind;
    const char* value;  // JSON text of the body
};

// Declaration i stands on lines 10(i+1) to 10(i+1)+2.
SourceSpan span_of(std::size_t index) { return {10 * (index + 1), 10 * (index + 1) + 2}; }

SemanticDocument make_document(const std::vector<Decl>& decls) {
    SemanticDocument document;
    for (std::size_t i = 0; i < decls.size(); ++i) {
        document.declarations.push_back(SemanticDeclaration{decls[i].kind, span_of(i), Json::parse(decls[i].value)});
    }
    return document;
}

// The declaration index picks both the expected span and the expected declaration kind. element_id
// stays absent for diagnostics that are not tied to an identifier string.
struct Expected {
    std::size_t declaration;  // index of the declaration the diagnostic is built from
    DiagnosticCode code;
    std::string message;
    std::optional<std::string> element_id = std::nullopt;
};

// One named scenario. Expected diagnostics are listed in the exact order the validator must emit
// them.
struct Case {
    const char* name;
    std::vector<Decl> decls;
    std::vector<Expected> expected;
};

// Every expected diagnostic is built with Severity::Error, so these cases can only describe
// error-only results.
void expect_diagnostics(const Case& c) {
    // Labels any failure with the case name, because each test loops over many cases.
    SCOPED_TRACE(c.name);
    const auto document = make_document(c.decls);
    const auto result = Validator::validate(document);
    std::vector<Diagnostic> expected;
    for (const auto& e : c.expected) {
        // The kind is copied from the declaration at that index, so an expected entry cannot claim
        // a different kind than the one that was validated.
        expected.push_back(Diagnostic{e.code, Severity::Error, e.message, span_of(e.declaration),
                                      c.decls[e.declaration].kind, e.element_id});
    }
    // Uses ASSERT so that a size mismatch stops before the indexed loop reads past either vector.
    // On failure it prints the whole actual list.
    ASSERT_EQ(result.diagnostics.size(), expected.size()) << to_json_text(result.diagnostics);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.diagnostics[i], expected[i]) << "diagnostic " << i << ":\n"
                                                      << to_json_text({result.diagnostics[i]}) << "\nexpected:\n"
                                                      << to_json_text({expected[i]});
    }
    // The counters must agree with the list: every diagnostic is an error, there are no warnings,
    // and the result is valid exactly when nothing is expected.
    EXPECT_EQ(result.error_count(), expected.size());
    EXPECT_EQ(result.warning_count(), 0u);
    EXPECT_EQ(result.is_valid(), expected.empty());
}

using C = DiagnosticCode;

// Kind matching is case-sensitive, so 'System' is unknown. An unknown kind gets only V001, even
// when its body has a bad id. Ordinary kinds need a mapping. The mandatory and optional sections
// take a mapping or null. The nested, outgoing and incoming sections take a sequence, and null is
// rejected for them.
TEST(Validator, KindsAndShapes) {
    const Case cases[] = {
        {"empty document", {}, {}},
        {"every known kind accepted",
         {{"vfg", R"({"version": "1"})"},
          {"system", R"({"id": "s"})"},
          {"module", R"({"id": "m"})"},
          {"interface", R"({"id": "i"})"},
          {"function", R"({"id": "f"})"},
          {"type", R"({"id": "t"})"},
          {"constant", R"({"id": "c"})"},
          {"configuration", R"({"id": "cfg"})"},
          {"requirement", R"({"id": "r"})"},
          {"constraint", R"({"id": "k"})"},
          {"implementation", R"({"id": "impl"})"},
          {"test", R"({"id": "tst"})"},
          {"package", R"({"id": "p"})"},
          {"deployment", R"({"id": "d"})"},
          {"relationship", R"({"id": "rel"})"},
          {"realization_profile", R"({"id": "rp"})"},
          {"mandatory", R"({"a": {"type": "string"}})"},
          {"optional", "null"},
          {"nested", R"(["x"])"},
          {"outgoing", "[]"},
          {"incoming", R"(["y", "z"])"}},
         {}},
        {"unknown kind is reported once and not checked further",
         {{"System", "[1]"}, {"widget", R"({"id": "bad id"})"}},
         {{0, C::V001, "unknown VFG declaration kind 'System'"},
          {1, C::V001, "unknown VFG declaration kind 'widget'"}}},
        {"ordinary kind needs a mapping",
         {{"system", "[1, 2]"}, {"vfg", "null"}, {"realization_profile", "\"text\""}},
         {{0, C::V002, "VFG 'system' declaration must contain a mapping"},
          {1, C::V002, "VFG 'vfg' declaration must contain a mapping"},
          {2, C::V002, "VFG 'realization_profile' declaration must contain a mapping"}}},
        {"property sections take a mapping or null",
         {{"optional", "null"}, {"mandatory", "[]"}, {"optional", "\"x\""}},
         {{1, C::V002, "'mandatory' must be a property mapping or null"},
          {2, C::V002, "'optional' must be a property mapping or null"}}},
        {"entry sections take a sequence, not null",
         {{"nested", "null"}, {"outgoing", "{}"}, {"incoming", "3"}},
         {{0, C::V002, "'nested' must be a sequence"},
          {1, C::V002, "'outgoing' must be a sequence"},
          {2, C::V002, "'incoming' must be a sequence"}}},
    };
    // Each case is checked independently, and its failures are labelled by name.
    for (const auto& c : cases) expect_diagnostics(c);
}

// A missing id is accepted. A non-string id, or one that is empty or blank (including a tab or
// U+3000), gives V003 with no element id. A malformed string id gives V003 carrying the id. The
// cases show that a leading digit, hyphen or space, an inner space, '!', a newline or a non-ASCII
// letter is rejected, while letters, digits, '_', '.' and '-' after a letter or '_' are accepted.
TEST(Validator, Identifiers) {
    const Case cases[] = {
        {"absent identifier is not reported", {{"system", R"({"name": "Core"})"}}, {}},
        {"valid identifiers",
         {{"system", R"({"id": "core.api-two"})"}, {"module", R"({"id": "_x"})"}, {"type", R"({"id": "A9_b.c-d"})"}},
         {}},
        {"non-string or blank identifier",
         {{"system", R"({"id": 42})"},
          {"module", R"({"id": null})"},
          {"type", R"({"id": "   "})"},
          {"function", R"({"id": ""})"},
          {"test", R"({"id": ["a"]})"},
          {"package", "{\"id\": \"\\u3000\\t\"}"}},
         {{0, C::V003, "VFG 'system' declaration has a missing or non-string identifier"},
          {1, C::V003, "VFG 'module' declaration has a missing or non-string identifier"},
          {2, C::V003, "VFG 'type' declaration has a missing or non-string identifier"},
          {3, C::V003, "VFG 'function' declaration has a missing or non-string identifier"},
          {4, C::V003, "VFG 'test' declaration has a missing or non-string identifier"},
          {5, C::V003, "VFG 'package' declaration has a missing or non-string identifier"}}},
        {"malformed identifiers carry the element id",
         {{"system", R"({"id": "2core"})"},
          {"module", R"({"id": "core api"})"},
          {"type", R"({"id": "core!"})"},
          {"function", R"({"id": " core"})"},
          {"test", R"({"id": "core\n"})"},
          {"package", R"({"id": "caf\u00e9"})"},
          {"constant", R"({"id": "-x"})"}},
         {{0, C::V003, "invalid VFG identifier '2core'", "2core"},
          {1, C::V003, "invalid VFG identifier 'core api'", "core api"},
          {2, C::V003, "invalid VFG identifier 'core!'", "core!"},
          {3, C::V003, "invalid VFG identifier ' core'", " core"},
          {4, C::V003, "invalid VFG identifier 'core\n'", "core\n"},
          {5, C::V003, "invalid VFG identifier 'caf\xC3\xA9'", "caf\xC3\xA9"},
          {6, C::V003, "invalid VFG identifier '-x'", "-x"}}},
        {"only the first 'id' member counts", {{"system", R"({"name": "x", "id": "ok", "other": {"id": 5}})"}}, {}},
        {"repeats name the first holder",
         {{"system", R"({"id": "core"})"}, {"module", R"({"id": "core"})"}, {"interface", R"({"id": "core"})"}},
         {{1, C::V004, "duplicate semantic identifier 'core'; first declared as 'system' at lines 10-12", "core"},
          {2, C::V004, "duplicate semantic identifier 'core'; first declared as 'system' at lines 10-12", "core"}}},
        {"identifiers compare exactly",
         {{"system", R"({"id": "core"})"}, {"module", R"({"id": "Core"})"}, {"type", R"({"id": "core "})"}},
         {{2, C::V003, "invalid VFG identifier 'core '", "core "}}},
        {"a malformed identifier still takes part in the repeat check",
         {{"system", R"({"id": "bad id"})"}, {"module", R"({"id": "bad id"})"}},
         {{0, C::V003, "invalid VFG identifier 'bad id'", "bad id"},
          {1, C::V003, "invalid VFG identifier 'bad id'", "bad id"},
          {1, C::V004, "duplicate semantic identifier 'bad id'; first declared as 'system' at lines 10-12", "bad id"}}},
        {"schema and unknown declarations hold no identifiers",
         {{"optional", R"({"id": {"type": "string"}})"},
          {"widget", R"({"id": "core"})"},
          {"system", R"({"id": "core"})"},
          {"optional", R"({"id": {"type": "string"}})"}},
         {{1, C::V001, "unknown VFG declaration kind 'widget'"}}},
        {"declarations with a bad identifier are not remembered",
         {{"system", R"({"id": 1})"}, {"module", R"({"id": "m"})"}, {"type", "[]"}, {"test", R"({"id": "m"})"}},
         {{0, C::V003, "VFG 'system' declaration has a missing or non-string identifier"},
          {2, C::V002, "VFG 'type' declaration must contain a mapping"},
          {3, C::V004, "duplicate semantic identifier 'm'; first declared as 'module' at lines 20-22", "m"}}},
    };
    // Runs every identifier case.
    for (const auto& c : cases) expect_diagnostics(c);
}

// Each bad property gets its own V007, in the mapping's member order. A property is bad when it is
// not an object or lacks a non-empty, non-blank string 'type'. For example, "b" is rejected for
// being a plain string and "e" for a blank type. Each bad sequence entry (an empty or blank
// string, a number, null, an array or an object) also gets its own V007.
TEST(Validator, SchemaEntriesAndProperties) {
    const Case cases[] = {
        {"every bad property is reported in member order",
         {{"mandatory",
           R"({"a": {"type": "u8"}, "b": "u8", "c": {"kind": "x"}, "d": {"type": 5}, "e": {"type": " "}, "f": null})"}},
         {{0, C::V007, "property 'b' in 'mandatory' must define a non-empty string 'type'"},
          {0, C::V007, "property 'c' in 'mandatory' must define a non-empty string 'type'"},
          {0, C::V007, "property 'd' in 'mandatory' must define a non-empty string 'type'"},
          {0, C::V007, "property 'e' in 'mandatory' must define a non-empty string 'type'"},
          {0, C::V007, "property 'f' in 'mandatory' must define a non-empty string 'type'"}}},
        {"an empty property mapping is accepted", {{"optional", "{}"}}, {}},
        {"every bad entry is reported",
         {{"nested", R"(["a", "", 3, "  ", null, ["b"], "c"])"}, {"incoming", R"([{}])"}},
         {{0, C::V007, "every entry in 'nested' must be a non-empty string"},
          {0, C::V007, "every entry in 'nested' must be a non-empty string"},
          {0, C::V007, "every entry in 'nested' must be a non-empty string"},
          {0, C::V007, "every entry in 'nested' must be a non-empty string"},
          {0, C::V007, "every entry in 'nested' must be a non-empty string"},
          {1, C::V007, "every entry in 'incoming' must be a non-empty string"}}},
    };
    // Runs every entry and property case.
    for (const auto& c : cases) expect_diagnostics(c);
}

// A branch is a run of schema sections. 'mandatory' opens a new branch, and any ordinary or
// unknown declaration ends the current one. Trace of the third case: nested(0) is ended by system.
// nested(2) is ended by widget. nested(4), (5) and (6) share one branch, so indices 5 and 6 each
// get V005. A repeat is counted even when the section's body is malformed.
TEST(Validator, SchemaBranches) {
    const Case cases[] = {
        {"a repeated section within a branch",
         {{"mandatory", "null"}, {"optional", "null"}, {"optional", "null"}},
         {{2, C::V005, "schema branch contains more than one 'optional' section"}}},
        {"mandatory starts a new branch",
         {{"optional", "null"}, {"mandatory", "null"}, {"optional", "null"}, {"mandatory", "null"}},
         {}},
        {"an ordinary or unknown declaration ends a branch",
         {{"nested", R"(["a"])"},
          {"system", R"({"id": "s"})"},
          {"nested", R"(["b"])"},
          {"widget", "null"},
          {"nested", R"(["c"])"},
          {"nested", R"(["d"])"},
          {"nested", R"(["e"])"}},
         {{3, C::V001, "unknown VFG declaration kind 'widget'"},
          {5, C::V005, "schema branch contains more than one 'nested' section"},
          {6, C::V005, "schema branch contains more than one 'nested' section"}}},
        {"a property both mandatory and optional is reported on the optional section",
         {{"mandatory", R"({"speed": {"type": "u32"}, "mode": {"type": "string"}})"},
          {"optional", R"({"label": {"type": "string"}, "speed": {"type": "u32"}})"}},
         {{1, C::V006, "property 'speed' cannot be both mandatory and optional"}}},
        {"several overlaps follow the optional section's order",
         {{"mandatory", R"({"a": {"type": "t"}, "b": {"type": "t"}, "c": {"type": "t"}})"},
          {"nested", R"(["x"])"},
          {"optional", R"({"c": {"type": "t"}, "z": {"type": "t"}, "a": {"type": "t"}})"}},
         {{2, C::V006, "property 'c' cannot be both mandatory and optional"},
          {2, C::V006, "property 'a' cannot be both mandatory and optional"}}},
        {"the last object-valued optional counts, reported on the first optional",
         {{"mandatory", R"({"a": {"type": "t"}, "b": {"type": "t"}})"},
          {"optional", R"({"a": {"type": "t"}})"},
          {"optional", R"({"b": {"type": "t"}})"},
          {"optional", "null"}},
         {{2, C::V005, "schema branch contains more than one 'optional' section"},
          {3, C::V005, "schema branch contains more than one 'optional' section"},
          {1, C::V006, "property 'b' cannot be both mandatory and optional"}}},
        {"the first optional gives the span even when it is not a mapping",
         {{"mandatory", R"({"a": {"type": "t"}})"}, {"optional", "[1]"}, {"optional", R"({"a": {"type": "t"}})"}},
         {{1, C::V002, "'optional' must be a property mapping or null"},
          {2, C::V005, "schema branch contains more than one 'optional' section"},
          {1, C::V006, "property 'a' cannot be both mandatory and optional"}}},
        {"no overlap check without both mappings",
         {{"mandatory", "null"},
          {"optional", R"({"a": {"type": "t"}})"},
          {"system", R"({"id": "s"})"},
          {"optional", R"({"a": {"type": "t"}})"},
          {"mandatory", R"({"a": {"type": "t"}})"}},
         {}},
        {"an overlap across branches is not reported",
         {{"mandatory", R"({"a": {"type": "t"}})"}, {"mandatory", "null"}, {"optional", R"({"a": {"type": "t"}})"}},
         {}},
        {"first-pass diagnostics come before branch diagnostics",
         {{"mandatory", R"({"p": {"type": "t"}})"},
          {"optional", R"({"p": "t"})"},
          {"optional", "null"},
          {"system", "[]"},
          {"incoming", "[]"},
          {"incoming", "null"}},
         {{1, C::V007, "property 'p' in 'optional' must define a non-empty string 'type'"},
          {3, C::V002, "VFG 'system' declaration must contain a mapping"},
          {5, C::V002, "'incoming' must be a sequence"},
          {2, C::V005, "schema branch contains more than one 'optional' section"},
          {1, C::V006, "property 'p' cannot be both mandatory and optional"},
          {5, C::V005, "schema branch contains more than one 'incoming' section"}}},
    };
    // Runs every branch case.
    for (const auto& c : cases) expect_diagnostics(c);
}

// Warnings are counted apart from errors and never make a result invalid. A default-constructed
// result has no diagnostics and is valid.
TEST(ValidationResult, CountsErrorsAndWarningsSeparately) {
    // Only the severity varies, so the counts depend on severity alone.
    const auto diagnostic = [](Severity severity) {
        return Diagnostic{DiagnosticCode::V001, severity, "m", {1, 1}, "k", std::nullopt};
    };
    ValidationResult warnings_only{{diagnostic(Severity::Warning), diagnostic(Severity::Warning)}};
    EXPECT_EQ(warnings_only.error_count(), 0u);
    EXPECT_EQ(warnings_only.warning_count(), 2u);
    EXPECT_TRUE(warnings_only.is_valid());

    ValidationResult mixed{{diagnostic(Severity::Warning), diagnostic(Severity::Error), diagnostic(Severity::Error)}};
    EXPECT_EQ(mixed.error_count(), 2u);
    EXPECT_EQ(mixed.warning_count(), 1u);
    EXPECT_FALSE(mixed.is_valid());

    EXPECT_TRUE(ValidationResult{}.is_valid());
}

// Expects two-space indentation, the code printed with a 'VFG-' prefix, the severity in lower
// case, and escaped quotes in the message. An absent declaration_kind or element_id is left out
// entirely rather than written as null.
TEST(Diagnostic, JsonFormLeavesOutAbsentMembers) {
    // Both optional members are absent here, so the first object must end after 'source'.
    const Diagnostic bare{DiagnosticCode::V005, Severity::Warning, "say \"hi\"", {3, 7}, std::nullopt, std::nullopt};
    const Diagnostic full{DiagnosticCode::V004, Severity::Error, "m", {1, 2}, "system", "core"};
    EXPECT_EQ(to_json_text({bare, full}),
              R"([
  {
    "code": "VFG-V005",
    "severity": "warning",
    "message": "say \"hi\"",
    "source": {
      "start_line": 3,
      "end_line": 7
    }
  },
  {
    "code": "VFG-V004",
    "severity": "error",
    "message": "m",
    "source": {
      "start_line": 1,
      "end_line": 2
    },
    "declaration_kind": "system",
    "element_id": "core"
  }
])");
    // An empty list prints as '[]' with no line breaks.
    EXPECT_EQ(to_json_text({}), "[]");
}

// All seven codes are checked, and each text is the enumerator name with a 'VFG-' prefix.
TEST(Diagnostic, CodeTexts) {
    const std::pair<DiagnosticCode, const char*> codes[] = {
        {DiagnosticCode::V001, "VFG-V001"}, {DiagnosticCode::V002, "VFG-V002"}, {DiagnosticCode::V003, "VFG-V003"},
        {DiagnosticCode::V004, "VFG-V004"}, {DiagnosticCode::V005, "VFG-V005"}, {DiagnosticCode::V006, "VFG-V006"},
        {DiagnosticCode::V007, "VFG-V007"},
    };
    // Structured bindings unpack each pair so that a failure shows the code and its expected text.
    for (const auto& [code, text] : codes) EXPECT_EQ(code_text(code), text);
}

}  // namespace
}  // namespace vf::validator
