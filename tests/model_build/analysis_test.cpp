// Versions, packages and deployments; requirements, constraints and tests;
// requirement coverage; the dependency graph.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model_build/build_state.hpp"
#include "model_test_support.hpp"

namespace vf::model {

using model_json::write_json;
namespace {

using testing::Decl;
using testing::expect_diagnostics;
using testing::Expected;

// A unit rooted at system "sys" (lines 1-2) that contains every given element
// (containment relationships at lines 900 and below), followed by the given
// relationships: only the diagnostics of the steps under test remain.
std::vector<Decl> unit(const std::vector<Decl>& elements, const std::vector<Decl>& relationships = {}) {
    // The vfg header names sys as root, and sys is element 0. The given elements therefore take
    // indexes 1, 2, … in the order passed, and the Records tests rely on this numbering.
    std::vector<Decl> decls = {{"vfg", 1, 1, R"({"root": "sys"})"}, {"system", 2, 2, R"({"id": "sys"})"}};
    std::vector<Decl> contains;
    // Generated containment spans start at 900, clear of the spans the cases assert (all below
    // 100), so a diagnostic on a generated relationship would stand out.
    std::uint64_t line = 900;
    for (const auto& element : elements) {
        decls.push_back(element);
        // Relationship elements get no contains edge, since contains from a system to a
        // relationship kind is illegal and would add a diagnostic of its own.
        if (element.kind == "relationship") continue;
        // Each non-relationship body must be JSON with a string id. The id is read back to name
        // the contains object.
        const std::string id = Json::parse(element.body).at("id").get<std::string>();
        contains.push_back(
            {"relationship", line, line, Json{{"predicate", "contains"}, {"subject", "sys"}, {"object", id}}.dump()});
        ++line;
    }
    // The declarations come in this order: elements, then the generated contains, then the
    // caller's relationships. The caller's relationships therefore stay last and in the order
    // given, which many expected orders follow.
    decls.insert(decls.end(), contains.begin(), contains.end());
    decls.insert(decls.end(), relationships.begin(), relationships.end());
    return decls;
}

// A one-line relationship with no id of its own. The build names such a relationship after
// subject, predicate and object, e.g. "a-depends-on-b".
Decl rel(std::uint64_t line, const std::string& predicate, const std::string& subject, const std::string& object) {
    return {"relationship", line, line,
            Json{{"predicate", predicate}, {"subject", subject}, {"object", object}}.dump()};
}

// Returned as a pointer that each test holds to its end, because the tests keep references into
// its model().
std::unique_ptr<testing::Steps> run_steps(const std::vector<Decl>& decls) {
    return std::make_unique<testing::Steps>(decls);
}

// Keeps order and repeats, so a list that records one relationship twice shows the same index
// twice.
std::vector<std::size_t> indexes(const std::vector<ElementRef>& refs) {
    std::vector<std::size_t> out;
    for (const auto ref : refs) out.push_back(ref.index);
    return out;
}

// ---------------------------------------------------------------------------
// Versions, packages and deployments

TEST(ModelVersionsPackagesDeployments, Diagnostics) {
    // Each case gives a name, the declarations and the expected diagnostics in emission order,
    // each as code, message, element id and spans. Empty, boolean, array, null and blank versions
    // share the non-empty message. An invalid string is quoted trimmed, and a number by its text,
    // such as -1 or 1.5e300. A bad package version is reported a second time later. For repeated
    // includes and deploys, the first relationship passes; each repeat names the subject but spans
    // the repeating relationship. Each deployment reports environment, target and missing package
    // before the next deployment is checked.
    expect_diagnostics({
        {"version shapes",
         unit({{"module", 10, 11, R"({"id": "a", "version": ""})"},
               {"module", 12, 13, R"({"id": "b", "version": true})"},
               {"module", 14, 15, R"({"id": "c", "version": [1]})"},
               {"module", 16, 17, R"({"id": "d", "version": null})"},
               {"module", 18, 19, R"({"id": "e", "version": "  "})"}}),
         {{"VFG-M068", "element 'a' version shall be a non-empty semantic version string or number", "a", {{10, 11}}},
          {"VFG-M068", "element 'b' version shall be a non-empty semantic version string or number", "b", {{12, 13}}},
          {"VFG-M068", "element 'c' version shall be a non-empty semantic version string or number", "c", {{14, 15}}},
          {"VFG-M068", "element 'd' version shall be a non-empty semantic version string or number", "d", {{16, 17}}},
          {"VFG-M068", "element 'e' version shall be a non-empty semantic version string or number", "e", {{18, 19}}}}},
        {"invalid versions name the trimmed text or the number's text",
         unit({{"module", 10, 11, R"({"id": "a", "version": " 1.2.3.4 "})"},
               {"system", 12, 13, R"({"id": "b", "version": -1})"},
               {"module", 14, 15, R"({"id": "c", "version": 1.5e300})"}}),
         {{"VFG-M068", "element 'a' has invalid semantic version '1.2.3.4'", "a", {{10, 11}}},
          {"VFG-M068", "element 'b' has invalid semantic version '-1'", "b", {{12, 13}}},
          {"VFG-M068", "element 'c' has invalid semantic version '1.5e300'", "c", {{14, 15}}}}},
        {"a bad package version is reported twice, after every other version",
         unit({{"package", 10, 11, R"({"id": "p", "version": "x"})"},
               {"module", 12, 13, R"({"id": "m", "version": "y"})"}}),
         {{"VFG-M068", "element 'p' has invalid semantic version 'x'", "p", {{10, 11}}},
          {"VFG-M068", "element 'm' has invalid semantic version 'y'", "m", {{12, 13}}},
          {"VFG-M068", "element 'p' has invalid semantic version 'x'", "p", {{10, 11}}}}},
        {"repeated includes name the package and the relationship span",
         unit({{"package", 10, 11, R"({"id": "p"})"}, {"module", 12, 13, R"({"id": "m"})"}},
              {rel(20, "includes", "p", "m"), rel(21, "includes", "p", "sys"), rel(22, "includes", "p", "m"),
               rel(23, "includes", "p", "m")}),
         {{"VFG-M060", "package 'p' includes element 'm' more than once", "p", {{22, 22}}},
          {"VFG-M060", "package 'p' includes element 'm' more than once", "p", {{23, 23}}}}},
        {"a package without members is accepted", unit({{"package", 10, 11, R"({"id": "p"})"}}), {}},
        {"deployment environment and target, then repeats, then the missing package check",
         unit({{"deployment", 10, 11, R"({"id": "d1", "target": 5, "environment": ""})"},
               {"deployment", 12, 13, R"({"id": "d2", "environment": " \t", "target": null})"},
               {"package", 14, 15, R"({"id": "p"})"},
               {"deployment", 16, 17, R"({"id": "d3", "environment": " prod ", "target": "eu"})"}},
              {rel(20, "deploys", "d3", "p"), rel(21, "deploys", "d3", "p")}),
         {{"VFG-M061", "'d1.environment' shall be a non-empty string", "d1", {{10, 11}}},
          {"VFG-M061", "'d1.target' shall be a non-empty string", "d1", {{10, 11}}},
          {"VFG-M062", "deployment 'd1' shall deploy at least one package", "d1", {{10, 11}}},
          {"VFG-M061", "'d2.environment' shall be a non-empty string", "d2", {{12, 13}}},
          {"VFG-M061", "'d2.target' shall be a non-empty string", "d2", {{12, 13}}},
          {"VFG-M062", "deployment 'd2' shall deploy at least one package", "d2", {{12, 13}}},
          {"VFG-M063", "deployment 'd3' deploys package 'p' more than once", "d3", {{21, 21}}}}},
    });
}

TEST(ModelVersionsPackagesDeployments, Records) {
    // Element indexes here are m 1, bad 2, p 3, empty 4 and d 5.
    const auto steps =
        run_steps(unit({{"module", 10, 11, R"({"id": "m", "version": 1})"},
                        {"package", 12, 13, R"({"id": "bad", "version": "1.x"})"},
                        {"package", 14, 15, R"({"id": "p", "version": " v1.2.3-rc.1+b5 "})"},
                        {"deployment", 16, 17, R"({"id": "empty", "environment": " prod "})"},
                        {"deployment", 18, 19, R"({"id": "d", "target": "eu"})"}},
                       {rel(20, "includes", "p", "m"), rel(21, "includes", "p", "sys"), rel(22, "includes", "p", "m"),
                        rel(23, "deploys", "d", "bad"), rel(24, "deploys", "d", "p"), rel(25, "deploys", "d", "bad")}));
    // model() exposes the built records, and this reference is valid only while steps is alive.
    const auto& model = steps->model();

    // Two records only. bad's "1.x" fails and gets no version record, while m's number 1 reads as
    // the text "1", normalized to "1.0.0".
    ASSERT_EQ(model.versions.size(), 2u);
    EXPECT_EQ(model.versions[0].element_id, "m");
    EXPECT_EQ(model.versions[0].version.normalized(), "1.0.0");
    EXPECT_EQ(model.versions[0].version.original, "1");
    // Index 3 is p. Its padded text " v1.2.3-rc.1+b5 " keeps the v in original but loses the
    // padding.
    EXPECT_EQ(model.versions[1].element.index, 3u);
    EXPECT_EQ(model.versions[1].version.original, "v1.2.3-rc.1+b5");

    // A package whose version failed is still recorded, with no version and, here, no members.
    ASSERT_EQ(model.packages.size(), 2u);
    EXPECT_EQ(model.packages[0].package_id, "bad");
    EXPECT_FALSE(model.packages[0].version);
    EXPECT_TRUE(model.packages[0].members.empty());
    EXPECT_EQ(model.packages[1].element.index, 3u);
    ASSERT_TRUE(model.packages[1].version);
    EXPECT_EQ(model.packages[1].version->normalized(), "1.2.3-rc.1+b5");
    // Members follow the includes in relationship order, m then sys. The repeated p-includes-m
    // adds nothing.
    EXPECT_EQ(indexes(model.packages[1].members), (std::vector<std::size_t>{1, 0}));

    ASSERT_EQ(model.deployments.size(), 2u);
    EXPECT_EQ(model.deployments[0].deployment_id, "empty");
    // The environment is stored untrimmed, so " prod " stays padded.
    EXPECT_EQ(model.deployments[0].environment, " prod ");
    EXPECT_FALSE(model.deployments[0].target);
    EXPECT_TRUE(model.deployments[0].packages.empty());
    // A missing environment is absent rather than empty.
    EXPECT_FALSE(model.deployments[1].environment);
    EXPECT_EQ(model.deployments[1].target, "eu");
    // Deployed packages keep relationship order, bad then p. The repeated deploy of bad is
    // dropped, and the package whose version failed can still be deployed.
    EXPECT_EQ(indexes(model.deployments[1].packages), (std::vector<std::size_t>{2, 3}));
}

// ---------------------------------------------------------------------------
// Requirements, constraints and tests

TEST(ModelRequirementsConstraintsTests, Diagnostics) {
    // For each requirement, statement, description and name are tried in turn. Each malformed one
    // is reported, and the valid string name ends the search. Priority, category and rationale
    // follow in that order whatever the key order. A bad verification array entry is reported
    // where it stands, and a repeat by value. An exact "test" entry without a verifier adds M054
    // and coverage's M071, while " test " and "Test" ask for none. Constraints check expression,
    // severity, then targets; tests check level, then targets. Non-string target entries are
    // dropped silently, and unknown ids are reported at each occurrence, untrimmed.
    expect_diagnostics({
        {"every malformed statement source is reported before the next is tried",
         unit({{"requirement", 10, 11, R"({"id": "r", "statement": 5, "description": " ", "name": "N"})"},
               {"module", 12, 13, R"({"id": "m"})"}},
              {rel(20, "satisfies", "m", "r")}),
         {{"VFG-M047", "'r.statement' shall be a non-empty string", "r", {{10, 11}}},
          {"VFG-M047", "'r.description' shall be a non-empty string", "r", {{10, 11}}}}},
        {"priority, category and rationale in this order",
         unit({{"requirement", 10, 11, R"({"id": "r", "rationale": [], "category": "", "priority": 1})"},
               {"module", 12, 13, R"({"id": "m"})"}},
              {rel(20, "satisfies", "m", "r")}),
         {{"VFG-M047", "'r.priority' shall be a non-empty string", "r", {{10, 11}}},
          {"VFG-M047", "'r.category' shall be a non-empty string", "r", {{10, 11}}},
          {"VFG-M047", "'r.rationale' shall be a non-empty string", "r", {{10, 11}}}}},
        {"verification of a wrong kind",
         unit({{"requirement", 10, 11, R"({"id": "a", "verification": null})"},
               {"requirement", 12, 13, R"({"id": "b", "verification": " "})"},
               {"requirement", 14, 15, R"({"id": "c", "verification": 3})"},
               {"requirement", 16, 17, R"({"id": "d", "verification": {"test": true}})"},
               {"module", 18, 19, R"({"id": "m"})"}},
              {rel(20, "satisfies", "m", "a"), rel(21, "satisfies", "m", "b"), rel(22, "satisfies", "m", "c"),
               rel(23, "satisfies", "m", "d")}),
         {{"VFG-M047", "'a.verification' shall be a string or sequence of strings", "a", {{10, 11}}},
          {"VFG-M047", "'b.verification' shall be a string or sequence of strings", "b", {{12, 13}}},
          {"VFG-M047", "'c.verification' shall be a string or sequence of strings", "c", {{14, 15}}},
          {"VFG-M047", "'d.verification' shall be a string or sequence of strings", "d", {{16, 17}}}}},
        {"verification entries: repeats and non-strings; test without a verifier",
         unit({{"requirement", 10, 11, R"({"id": "r", "verification": ["test", 3, "test", " ", "analysis"]})"},
               {"module", 12, 13, R"({"id": "m"})"}},
              {rel(20, "satisfies", "m", "r")}),
         {{"VFG-M047", "'r.verification' entries shall be non-empty strings", "r", {{10, 11}}},
          {"VFG-M055", "'r.verification' contains duplicate value 'test'", "r", {{10, 11}}},
          {"VFG-M047", "'r.verification' entries shall be non-empty strings", "r", {{10, 11}}},
          {"VFG-M054",
           "requirement 'r' declares test verification but has no incoming verifies relationship",
           "r",
           {{10, 11}}},
          {"VFG-M071", "requirement 'r' is not fully covered by a relevant test", "r", {{10, 11}}}}},
        {"a padded or capitalised test entry asks for no test",
         unit({{"requirement", 10, 11, R"({"id": "r", "verification": [" test ", "Test"]})"},
               {"module", 12, 13, R"({"id": "m"})"}},
              {rel(20, "satisfies", "m", "r")}),
         {}},
        {"constraint expression, severity and targets shape",
         unit({{"constraint", 10, 11, R"({"id": "c1", "expression": " ", "severity": "Warning", "targets": 5})"},
               {"constraint", 12, 13, R"({"id": "c2", "severity": 2, "targets": {"a": 1}})"},
               {"constraint", 14, 15, R"({"id": "c3", "expression": 1, "severity": " error"})"},
               {"constraint", 16, 17, R"({"id": "c4", "severity": null})"}}),
         {{"VFG-M048", "'c1.expression' shall be a non-empty string", "c1", {{10, 11}}},
          {"VFG-M049", "constraint 'c1' severity shall be one of info, warning, or error", "c1", {{10, 11}}},
          {"VFG-M048", "'c1.targets' shall be a string or sequence of element IDs", "c1", {{10, 11}}},
          {"VFG-M049", "constraint 'c2' severity shall be one of info, warning, or error", "c2", {{12, 13}}},
          {"VFG-M048", "'c2.targets' shall be a string or sequence of element IDs", "c2", {{12, 13}}},
          {"VFG-M048", "'c3.expression' shall be a non-empty string", "c3", {{14, 15}}},
          {"VFG-M049", "constraint 'c3' severity shall be one of info, warning, or error", "c3", {{14, 15}}},
          {"VFG-M049", "constraint 'c4' severity shall be one of info, warning, or error", "c4", {{16, 17}}}}},
        {"test level and targets shape",
         unit({{"test", 10, 11, R"({"id": "t1", "level": "Unit", "targets": true})"},
               {"test", 12, 13, R"({"id": "t2", "level": null, "targets": null})"},
               {"test", 14, 15, R"({"id": "t3", "level": ["unit"]})"}}),
         {{"VFG-M051", "test 't1' level shall be one of unit, integration, system, or acceptance", "t1", {{10, 11}}},
          {"VFG-M050", "'t1.targets' shall be a string or sequence of element IDs", "t1", {{10, 11}}},
          {"VFG-M051", "test 't2' level shall be one of unit, integration, system, or acceptance", "t2", {{12, 13}}},
          {"VFG-M050", "'t2.targets' shall be a string or sequence of element IDs", "t2", {{12, 13}}},
          {"VFG-M051", "test 't3' level shall be one of unit, integration, system, or acceptance", "t3", {{14, 15}}}}},
        {"target entries: unknown (each time), relationship element, duplicate; non-strings dropped",
         unit({{"module", 10, 11, R"({"id": "m"})"},
               {"relationship", 12, 13, R"({"id": "link", "predicate": "uses", "subject": "sys", "object": "m"})"},
               {"test", 14, 15, R"({"id": "t", "targets": ["m", 3, "ghost", "link", "m", "ghost", " m", null]})"},
               {"constraint", 16, 17, R"({"id": "c", "targets": ["link", "m", "m"]})"}}),
         {{"VFG-M052", "'t.targets' references unknown element 'ghost'", "t", {{14, 15}}},
          {"VFG-M053", "'t.targets' shall not target relationship element 'link'", "t", {{14, 15}}},
          {"VFG-M055", "'t.targets' contains duplicate element 'm'", "t", {{14, 15}}},
          {"VFG-M052", "'t.targets' references unknown element 'ghost'", "t", {{14, 15}}},
          {"VFG-M052", "'t.targets' references unknown element ' m'", "t", {{14, 15}}},
          {"VFG-M053", "'c.targets' shall not target relationship element 'link'", "c", {{16, 17}}},
          {"VFG-M055", "'c.targets' contains duplicate element 'm'", "c", {{16, 17}}}}},
        {"a single target string is taken untrimmed, even when empty",
         unit({{"test", 10, 11, R"({"id": "t1", "targets": ""})"},
               {"constraint", 12, 13, R"({"id": "c1", "targets": "sys "})"}}),
         {{"VFG-M052", "'t1.targets' references unknown element ''", "t1", {{10, 11}}},
          {"VFG-M052", "'c1.targets' references unknown element 'sys '", "c1", {{12, 13}}}}},
    });
}

// Element indexes here are m 1, r1 2, r2 3, r3 4, c 5, c0 6, t 7 and t0 8.
TEST(ModelRequirementsConstraintsTests, Records) {
    const auto steps = run_steps(
        unit({{"module", 10, 11, R"({"id": "m"})"},
              {"requirement", 12, 13,
               R"({"id": "r1", "statement": " ", "description": "D", "priority": " high ", "category": "perf",
              "rationale": "why", "verification": "test"})"},
              {"requirement", 14, 15, R"({"id": "r2", "name": "", "verification": ["analysis", "test", "analysis"]})"},
              {"requirement", 16, 17, R"({"id": "r3"})"},
              {"constraint", 18, 19, R"({"id": "c", "expression": " x > 1 ", "severity": "warning", "targets": "m"})"},
              {"constraint", 20, 21, R"({"id": "c0", "severity": "WARNING"})"},
              {"test", 22, 23, R"({"id": "t", "level": "acceptance", "targets": ["r1", 7, "m"]})"},
              {"test", 24, 25, R"({"id": "t0"})"}},
             {rel(30, "satisfies", "m", "r1"), rel(31, "verifies", "t", "r1"), rel(32, "verifies", "t", "r1"),
              rel(33, "satisfies", "t", "r1"), rel(34, "verifies", "t", "m")}));
    const auto& model = steps->model();

    ASSERT_EQ(model.requirements.size(), 3u);
    const auto& r1 = model.requirements[0];
    // r1 sits at index 2, right after m.
    EXPECT_EQ(r1.element.index, 2u);
    EXPECT_EQ(r1.requirement_id, "r1");
    // The blank statement is passed over and the description "D" is used.
    EXPECT_EQ(r1.statement, "D");
    // Optional strings are stored untrimmed.
    EXPECT_EQ(r1.priority, " high ");
    EXPECT_EQ(r1.category, "perf");
    EXPECT_EQ(r1.rationale, "why");
    // A single verification string becomes a one-entry list.
    EXPECT_EQ(r1.verification, (std::vector<std::string>{"test"}));
    // satisfied_by follows relationship order: m's satisfies first, then t's.
    EXPECT_EQ(indexes(r1.satisfied_by), (std::vector<std::size_t>{1, 7}));
    // Both verifies relationships from t to r1 are kept, so 7 appears twice.
    EXPECT_EQ(indexes(r1.verified_by), (std::vector<std::size_t>{7, 7}));
    const auto& r2 = model.requirements[1];
    // An empty name still supplies the statement "".
    EXPECT_EQ(r2.statement, "");
    // Repeats are dropped and the first occurrence kept: analysis, test, analysis gives analysis,
    // test.
    EXPECT_EQ(r2.verification, (std::vector<std::string>{"analysis", "test"}));
    // r3 declares no statement source at all, so it has no statement.
    EXPECT_FALSE(model.requirements[2].statement);
    EXPECT_TRUE(model.requirements[2].verification.empty());

    ASSERT_EQ(model.constraints.size(), 2u);
    EXPECT_EQ(model.constraints[0].constraint_id, "c");
    EXPECT_EQ(model.constraints[0].expression, " x > 1 ");
    EXPECT_EQ(model.constraints[0].severity, ConstraintSeverity::Warning);
    // A single target string reads as one target: m, at index 1.
    EXPECT_EQ(indexes(model.constraints[0].targets), (std::vector<std::size_t>{1}));
    // "WARNING" is not an exact spelling, so no severity is recorded.
    EXPECT_FALSE(model.constraints[1].severity);

    ASSERT_EQ(model.tests.size(), 2u);
    EXPECT_EQ(model.tests[0].level, TestLevel::Acceptance);
    // The non-string 7 is dropped; r1 and m keep the order given.
    EXPECT_EQ(indexes(model.tests[0].targets), (std::vector<std::size_t>{2, 1}));
    // verifies lists each verifies relationship of t in order: r1 twice, then m.
    EXPECT_EQ(indexes(model.tests[0].verifies), (std::vector<std::size_t>{2, 2, 1}));
    // t0 declares nothing, so its level is absent and both of its lists are empty.
    EXPECT_FALSE(model.tests[1].level);
    EXPECT_TRUE(model.tests[1].targets.empty());
    EXPECT_TRUE(model.tests[1].verifies.empty());
}

// Severity and level spellings are exact lowercase words: "warn" and a trailing space read as
// nothing, and as_str gives the spelling back.
TEST(ModelVocabulary, SeverityAndLevelSpellings) {
    EXPECT_EQ(ConstraintSeverity::parse("info"), ConstraintSeverity::Info);
    EXPECT_EQ(ConstraintSeverity::parse("warning"), ConstraintSeverity::Warning);
    EXPECT_EQ(ConstraintSeverity::parse("error"), ConstraintSeverity::Error);
    EXPECT_FALSE(ConstraintSeverity::parse("warn"));
    EXPECT_EQ(ConstraintSeverity(ConstraintSeverity::Error).as_str(), "error");
    EXPECT_EQ(TestLevel::parse("unit"), TestLevel::Unit);
    EXPECT_EQ(TestLevel::parse("integration"), TestLevel::Integration);
    EXPECT_EQ(TestLevel::parse("system"), TestLevel::System);
    EXPECT_EQ(TestLevel::parse("acceptance"), TestLevel::Acceptance);
    EXPECT_FALSE(TestLevel::parse("unit "));
    EXPECT_EQ(TestLevel(TestLevel::Integration).as_str(), "integration");
}

// ---------------------------------------------------------------------------
// Requirement coverage

TEST(ModelRequirementCoverage, Diagnostics) {
    // A verifying test counts as relevant when its targets include one of the requirement's
    // satisfiers; each other verifier gets M070 on the requirement's span. M071 appears once, when
    // the requirement asks for test verification and no relevant verifier exists, and this
    // includes the unsatisfied case. Without a "test" entry, a missing cover is not reported. With
    // no satisfiers, no verifier gets M070. The last case shows the requirements step's M054 and
    // this step's M071 for the same gap.
    const Decl m = {"module", 10, 11, R"({"id": "m"})"};
    const Decl other = {"module", 12, 13, R"({"id": "other"})"};
    expect_diagnostics({
        {"satisfied and verified by a test that targets the satisfier",
         unit({m,
               {"requirement", 14, 15, R"({"id": "r", "verification": "test"})"},
               {"test", 16, 17, R"({"id": "t", "targets": "m"})"}},
              {rel(20, "satisfies", "m", "r"), rel(21, "verifies", "t", "r")}),
         {}},
        {"a verifying test that targets none of the satisfiers",
         unit({m,
               other,
               {"requirement", 14, 15, R"({"id": "r"})"},
               {"test", 16, 17, R"({"id": "t"})"},
               {"test", 18, 19, R"({"id": "u", "targets": ["other"]})"}},
              {rel(20, "satisfies", "m", "r"), rel(21, "verifies", "t", "r"), rel(22, "verifies", "u", "r")}),
         {{"VFG-M070",
           "test 't' verifies requirement 'r' but targets none of its satisfying elements",
           "r",
           {{14, 15}}},
          {"VFG-M070",
           "test 'u' verifies requirement 'r' but targets none of its satisfying elements",
           "r",
           {{14, 15}}}}},
        {"irrelevant tests, then the missing coverage once",
         unit({m,
               {"requirement", 14, 15, R"({"id": "r", "verification": ["test"]})"},
               {"test", 16, 17, R"({"id": "t"})"},
               {"test", 18, 19, R"({"id": "u"})"}},
              {rel(20, "satisfies", "m", "r"), rel(21, "verifies", "t", "r"), rel(22, "verifies", "u", "r")}),
         {{"VFG-M070",
           "test 't' verifies requirement 'r' but targets none of its satisfying elements",
           "r",
           {{14, 15}}},
          {"VFG-M070",
           "test 'u' verifies requirement 'r' but targets none of its satisfying elements",
           "r",
           {{14, 15}}},
          {"VFG-M071", "requirement 'r' is not fully covered by a relevant test", "r", {{14, 15}}}}},
        {"one relevant test of two covers the requirement",
         unit({m,
               other,
               {"requirement", 14, 15, R"({"id": "r", "verification": "test"})"},
               {"test", 16, 17, R"({"id": "t", "targets": "other"})"},
               {"test", 18, 19, R"({"id": "u", "targets": ["other", "m"]})"}},
              {rel(20, "satisfies", "m", "r"), rel(21, "verifies", "t", "r"), rel(22, "verifies", "u", "r")}),
         {{"VFG-M070",
           "test 't' verifies requirement 'r' but targets none of its satisfying elements",
           "r",
           {{14, 15}}}}},
        {"verified but not satisfied",
         unit({{"requirement", 14, 15, R"({"id": "r", "verification": "test"})"}, {"test", 16, 17, R"({"id": "t"})"}},
              {rel(21, "verifies", "t", "r")}),
         {{"VFG-M069", "requirement 'r' has no incoming satisfies relationship", "r", {{14, 15}}},
          {"VFG-M071", "requirement 'r' is not fully covered by a relevant test", "r", {{14, 15}}}}},
        {"neither satisfied nor verified; other verification entries ask for nothing",
         unit({{"requirement", 14, 15, R"({"id": "r", "verification": ["inspection", "t"]})"}}),
         {{"VFG-M069", "requirement 'r' has no incoming satisfies relationship", "r", {{14, 15}}}}},
        {"test verification without any verifier is reported by both steps",
         unit({m, {"requirement", 14, 15, R"({"id": "r", "verification": "test"})"}}, {rel(20, "satisfies", "m", "r")}),
         {{"VFG-M054",
           "requirement 'r' declares test verification but has no incoming verifies relationship",
           "r",
           {{14, 15}}},
          {"VFG-M071", "requirement 'r' is not fully covered by a relevant test", "r", {{14, 15}}}}},
    });
}

TEST(ModelRequirementCoverage, Records) {
    // Element indexes here are m 1, covered 2, unsatisfied 3, bare 4, irrelevant 5, t 6 and u 7.
    const auto steps = run_steps(unit(
        {{"module", 10, 11, R"({"id": "m"})"},
         {"requirement", 12, 13, R"({"id": "covered"})"},
         {"requirement", 14, 15, R"({"id": "unsatisfied"})"},
         {"requirement", 16, 17, R"({"id": "bare"})"},
         {"requirement", 18, 19, R"({"id": "irrelevant"})"},
         {"test", 20, 21, R"({"id": "t", "targets": "m"})"},
         {"test", 22, 23, R"({"id": "u"})"}},
        {rel(30, "satisfies", "m", "covered"), rel(31, "verifies", "t", "covered"), rel(32, "verifies", "u", "covered"),
         rel(33, "verifies", "t", "covered"), rel(34, "verifies", "u", "unsatisfied"),
         rel(35, "satisfies", "m", "irrelevant"), rel(36, "verifies", "u", "irrelevant")}));
    const auto& coverage = steps->model().requirement_coverage;
    // One record per requirement, in declaration order.
    ASSERT_EQ(coverage.size(), 4u);

    EXPECT_EQ(coverage[0].requirement.index, 2u);
    EXPECT_EQ(coverage[0].requirement_id, "covered");
    // covered needs both satisfied and at least one relevant verifier.
    EXPECT_TRUE(coverage[0].satisfied && coverage[0].verified && coverage[0].covered);
    EXPECT_EQ(indexes(coverage[0].satisfiers), (std::vector<std::size_t>{1}));
    // All verifiers, in relationship order with duplicates kept: t, u, t.
    EXPECT_EQ(indexes(coverage[0].verifying_tests), (std::vector<std::size_t>{6, 7, 6}));
    // t targets the satisfier m, so both of its entries remain; u targets nothing and is left out.
    EXPECT_EQ(indexes(coverage[0].relevant_verifying_tests), (std::vector<std::size_t>{6, 6}));

    EXPECT_FALSE(coverage[1].satisfied);
    EXPECT_TRUE(coverage[1].verified);
    EXPECT_FALSE(coverage[1].covered);
    // With no satisfiers, the untargeted u still counts as relevant. covered stays false because
    // nothing satisfies the requirement.
    EXPECT_EQ(indexes(coverage[1].relevant_verifying_tests), (std::vector<std::size_t>{7}));

    // bare has no relationships at all, so every flag is false and every list is empty.
    EXPECT_FALSE(coverage[2].satisfied || coverage[2].verified || coverage[2].covered);
    EXPECT_TRUE(coverage[2].satisfiers.empty() && coverage[2].verifying_tests.empty() &&
                coverage[2].relevant_verifying_tests.empty());

    EXPECT_TRUE(coverage[3].satisfied && coverage[3].verified);
    EXPECT_FALSE(coverage[3].covered);
    // Satisfied and verified, but u targets nothing, so there is no relevant verifier and no
    // cover.
    EXPECT_TRUE(coverage[3].relevant_verifying_tests.empty());
}

// ---------------------------------------------------------------------------
// Dependency graph

TEST(ModelDependencyGraph, Diagnostics) {
    // Layers must be JSON non-negative integers. A negative, a fraction, a string, the float 2.0,
    // null, a boolean and an array fail, while 0 and the uint64 maximum pass. Self dependencies
    // are reported each time and are not counted as repeats; a repeated edge is reported from its
    // second declaration. M076 fires when the subject's layer is lower than its object's, and
    // missing or invalid layers never trigger it. A cycle is written from the element it returns
    // to and reported on the element that closes it, spanning that element's declaration.
    const Decl a = {"module", 10, 11, R"({"id": "a"})"};
    const Decl b = {"module", 12, 13, R"({"id": "b"})"};
    const Decl c = {"module", 14, 15, R"({"id": "c"})"};
    expect_diagnostics({
        {"layers that are not non-negative integers",
         unit({{"module", 10, 11, R"({"id": "a", "layer": -1})"},
               {"module", 12, 13, R"({"id": "b", "layer": 1.5})"},
               {"module", 14, 15, R"({"id": "c", "layer": "2"})"},
               {"module", 16, 17, R"({"id": "d", "layer": 2.0})"},
               {"system", 18, 19, R"({"id": "e", "layer": null})"},
               {"module", 20, 21, R"({"id": "f", "layer": true})"},
               {"module", 22, 23, R"({"id": "g", "layer": [1]})"},
               {"module", 24, 25, R"({"id": "h", "layer": 0})"},
               {"module", 26, 27, R"({"id": "i", "layer": 18446744073709551615})"}}),
         {{"VFG-M075", "element 'a' layer shall be a non-negative integer", "a", {{10, 11}}},
          {"VFG-M075", "element 'b' layer shall be a non-negative integer", "b", {{12, 13}}},
          {"VFG-M075", "element 'c' layer shall be a non-negative integer", "c", {{14, 15}}},
          {"VFG-M075", "element 'd' layer shall be a non-negative integer", "d", {{16, 17}}},
          {"VFG-M075", "element 'e' layer shall be a non-negative integer", "e", {{18, 19}}},
          {"VFG-M075", "element 'f' layer shall be a non-negative integer", "f", {{20, 21}}},
          {"VFG-M075", "element 'g' layer shall be a non-negative integer", "g", {{22, 23}}}}},
        {"self dependencies and repeats name the subject and the relationship span",
         unit({a, b}, {rel(20, "depends-on", "a", "a"), rel(21, "depends-on", "a", "b"),
                       rel(22, "depends-on", "a", "a"), rel(23, "depends-on", "a", "b")}),
         {{"VFG-M072", "element 'a' shall not depend on itself", "a", {{20, 20}}},
          {"VFG-M072", "element 'a' shall not depend on itself", "a", {{22, 22}}},
          {"VFG-M073", "dependency 'a -> b' is declared more than once", "a", {{23, 23}}}}},
        {"a dependency towards a higher layer; equal and lower layers pass; no layer never violates",
         unit({{"module", 10, 11, R"({"id": "low", "layer": 1})"},
               {"module", 12, 13, R"({"id": "high", "layer": 12})"},
               {"module", 14, 15, R"({"id": "peer", "layer": 1})"},
               {"module", 16, 17, R"({"id": "free"})"},
               {"module", 18, 19, R"({"id": "bad", "layer": "0"})"}},
              {rel(20, "depends-on", "high", "low"), rel(21, "depends-on", "low", "peer"),
               rel(22, "depends-on", "low", "high"), rel(23, "depends-on", "free", "high"),
               rel(24, "depends-on", "low", "free"), rel(25, "depends-on", "bad", "high")}),
         {{"VFG-M075", "element 'bad' layer shall be a non-negative integer", "bad", {{18, 19}}},
          {"VFG-M076", "element 'low' at layer 1 shall not depend on 'high' at higher layer 12", "low", {{22, 22}}},
          {"VFG-M074", "dependency cycle detected: low -> high -> low", "high", {{12, 13}}}}},
        {"two-element cycle: reported once by the element that closes it",
         unit({a, b}, {rel(20, "depends-on", "a", "b"), rel(21, "depends-on", "b", "a")}),
         {{"VFG-M074", "dependency cycle detected: a -> b -> a", "b", {{12, 13}}}}},
        {"three-element cycle",
         unit({a, b, c},
              {rel(20, "depends-on", "a", "b"), rel(21, "depends-on", "b", "c"), rel(22, "depends-on", "c", "a")}),
         {{"VFG-M074", "dependency cycle detected: a -> b -> c -> a", "c", {{14, 15}}}}},
        {"a cycle entered in the middle is written from the element it returns to",
         unit({a, b, c},
              {rel(20, "depends-on", "a", "b"), rel(21, "depends-on", "b", "c"), rel(22, "depends-on", "c", "b")}),
         {{"VFG-M074", "dependency cycle detected: b -> c -> b", "c", {{14, 15}}}}},
        {"cycles sharing an element are reported each, in search order",
         unit({a, b, c},
              {rel(20, "depends-on", "a", "b"), rel(21, "depends-on", "b", "a"), rel(22, "depends-on", "b", "c"),
               rel(23, "depends-on", "c", "b"), rel(24, "depends-on", "c", "a")}),
         {{"VFG-M074", "dependency cycle detected: a -> b -> a", "b", {{12, 13}}},
          {"VFG-M074", "dependency cycle detected: b -> c -> b", "c", {{14, 15}}},
          {"VFG-M074", "dependency cycle detected: a -> b -> c -> a", "c", {{14, 15}}}}},
        {"layers, then the edge walk in relationship order, then cycles",
         unit({{"module", 10, 11, R"({"id": "a", "layer": 0})"},
               {"module", 12, 13, R"({"id": "b", "layer": 3})"},
               {"module", 14, 15, R"({"id": "c", "layer": "x"})"}},
              {rel(20, "depends-on", "b", "a"), rel(21, "depends-on", "a", "b"), rel(22, "depends-on", "c", "c"),
               rel(23, "depends-on", "b", "a")}),
         {{"VFG-M075", "element 'c' layer shall be a non-negative integer", "c", {{14, 15}}},
          {"VFG-M076", "element 'a' at layer 0 shall not depend on 'b' at higher layer 3", "a", {{21, 21}}},
          {"VFG-M072", "element 'c' shall not depend on itself", "c", {{22, 22}}},
          {"VFG-M073", "dependency 'b -> a' is declared more than once", "b", {{23, 23}}},
          {"VFG-M074", "dependency cycle detected: a -> b -> a", "b", {{12, 13}}}}},
    });
}

TEST(ModelDependencyGraph, Records) {
    // Element indexes here are a 1, b 2, self 3, idle 4 and r 5.
    const auto steps = run_steps(
        unit({{"module", 10, 11, R"({"id": "a", "layer": 1})"},
              {"module", 12, 13, R"({"id": "b", "layer": 2})"},
              {"module", 14, 15, R"({"id": "self"})"},
              {"module", 16, 17, R"({"id": "idle"})"},
              {"requirement", 18, 19, R"({"id": "r"})"}},
             {rel(20, "depends-on", "a", "b"),
              rel(21, "depends-on", "self", "self"),
              {"relationship", 22, 22, R"({"id": "dep", "predicate": "depends-on", "subject": "sys", "object": "a"})"},
              rel(23, "depends-on", "a", "r"),
              rel(24, "depends-on", "a", "b")}));
    // The contains relationships added by unit produce no edges here.
    const auto& graph = steps->model().dependency_graph;

    // There are three edges: a to b, the named dep from sys to a, and a to r. The self dependency
    // and the repeated a-to-b add none, and a requirement can be an endpoint.
    ASSERT_EQ(graph.edges.size(), 3u);
    // The relationship declared without an id gets the id subject-predicate-object.
    EXPECT_EQ(graph.edges[0].relationship_id, "a-depends-on-b");
    EXPECT_EQ(graph.edges[0].subject.index, 1u);
    EXPECT_EQ(graph.edges[0].subject_id, "a");
    EXPECT_EQ(graph.edges[0].object.index, 2u);
    EXPECT_EQ(graph.edges[0].object_id, "b");
    EXPECT_EQ(graph.edges[1].relationship_id, "dep");
    EXPECT_EQ(graph.edges[2].object_id, "r");

    // Nodes are the elements touching an edge, in element order: sys, a, b and r.
    ASSERT_EQ(graph.nodes.size(), 4u);
    EXPECT_EQ(graph.nodes[0].element_id, "sys");
    EXPECT_EQ(indexes(graph.nodes[0].outgoing), (std::vector<std::size_t>{1}));
    // Nothing depends on sys, so its incoming list is empty.
    EXPECT_TRUE(graph.nodes[0].incoming.empty());
    EXPECT_EQ(graph.nodes[1].element_id, "a");
    // a's outgoing list holds b and r in relationship order, and its incoming list holds sys.
    EXPECT_EQ(indexes(graph.nodes[1].outgoing), (std::vector<std::size_t>{2, 5}));
    EXPECT_EQ(indexes(graph.nodes[1].incoming), (std::vector<std::size_t>{0}));
    EXPECT_EQ(graph.nodes[2].element_id, "b");
    EXPECT_EQ(graph.nodes[3].element_id, "r");

    // The module whose only dependency is on itself is unused; the requirement
    // and the system are never unused modules.
    EXPECT_EQ(indexes(graph.unused_modules), (std::vector<std::size_t>{3, 4}));
}

TEST(ModelDependencyGraph, WithoutDependenciesEveryModuleIsUnused) {
    const auto result = testing::build(unit({{"module", 10, 11, R"({"id": "a"})"},
                                             {"system", 12, 13, R"({"id": "s2"})"},
                                             {"module", 14, 15, R"({"id": "b"})"}}));
    // testing::build returns a variant, and get_if yields null unless it holds a CanonicalBuild,
    // which the ASSERT then reports.
    const auto* build = std::get_if<CanonicalBuild>(&result);
    ASSERT_TRUE(build);
    const auto& graph = build->model.dependency_graph;
    EXPECT_TRUE(graph.edges.empty());
    // With no edges, no element becomes a node.
    EXPECT_TRUE(graph.nodes.empty());
    // Modules a and b, at 1 and 3, are unused. The second system s2, at 2, is not a module and is
    // left out.
    EXPECT_EQ(indexes(graph.unused_modules), (std::vector<std::size_t>{1, 3}));
}

// A chain of 100000 modules closed into one cycle: the cycle search walks the
// whole chain as one path, kept on the heap.
TEST(ModelDependencyGraph, LongCycleDoesNotExhaustTheStack) {
    // All modules share the same declaration span, and all relationships share one span; only the
    // element id and the message text are checked.
    constexpr std::size_t kLength = 100000;
    std::vector<Decl> elements;
    std::vector<Decl> relationships;
    for (std::size_t i = 0; i < kLength; ++i) {
        const std::string id = "m" + std::to_string(i);
        elements.push_back({"module", 10, 10, Json{{"id", id}}.dump()});
        // The modulo closes the chain: m99999 depends on m0.
        relationships.push_back(rel(20, "depends-on", id, "m" + std::to_string((i + 1) % kLength)));
    }
    // diagnostics_of pulls the diagnostics out of the build result.
    const auto diagnostics = testing::diagnostics_of(testing::build(unit(elements, relationships)));
    // The single ring is reported once, on m99999, the element that closes it.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].element_id, "m" + std::to_string(kLength - 1));
    // rfind from position 0 returns 0 only when the message begins with this prefix, so the whole
    // 100000-name path never has to be built.
    EXPECT_EQ(diagnostics[0].message.rfind("dependency cycle detected: m0 -> m1 -> m2 -> ", 0), 0u);
    const std::string tail = " -> m" + std::to_string(kLength - 1) + " -> m0";
    // The message must end on m99999 returning to m0.
    EXPECT_EQ(diagnostics[0].message.substr(diagnostics[0].message.size() - tail.size()), tail);
}

// ---------------------------------------------------------------------------
// JSON of the records

template <class T>
std::string json_of(const T& record) {
    // Writes one record through JsonWriter into a string, so the exact text, including its
    // two-space indent, can be compared.
    std::string out;
    JsonWriter w(out);
    write_json(w, record);
    return out;
}

// Absent optionals and empty lists are left out. The exceptions: a deployment always writes
// packages, and coverage always writes its three booleans. An empty dependency graph writes "{}".
TEST(ModelAnalysisJson, AbsentMembersAreLeftOutButDeploymentPackagesAreAlwaysWritten) {
    EXPECT_EQ(json_of(CanonicalPackage{ElementRef{3}, "p", std::nullopt, {}}), R"({
  "element": 3,
  "package_id": "p"
})");
    EXPECT_EQ(json_of(CanonicalDeployment{ElementRef{4}, "d", std::nullopt, std::nullopt, {}}), R"({
  "element": 4,
  "deployment_id": "d",
  "packages": []
})");
    EXPECT_EQ(json_of(CanonicalRequirement{ElementRef{5}, "r", {}, {}, {}, {}, {}, {}, {}}), R"({
  "element": 5,
  "requirement_id": "r"
})");
    EXPECT_EQ(json_of(CanonicalConstraint{ElementRef{6}, "c", {}, {}, {}}), R"({
  "element": 6,
  "constraint_id": "c"
})");
    EXPECT_EQ(json_of(CanonicalTest{ElementRef{7}, "t", {}, {}, {}}), R"({
  "element": 7,
  "test_id": "t"
})");
    EXPECT_EQ(json_of(CanonicalRequirementCoverage{ElementRef{5}, "r", false, false, false, {}, {}, {}}), R"({
  "requirement": 5,
  "requirement_id": "r",
  "satisfied": false,
  "verified": false,
  "covered": false
})");
    EXPECT_EQ(json_of(CanonicalDependencyGraph{}), "{}");
}

TEST(ModelAnalysisJson, EveryMemberInKeyOrder) {
    // Keys follow the member order of each record, and references are written as bare element
    // indexes.
    EXPECT_EQ(json_of(CanonicalDeployment{ElementRef{4}, "d", " prod ", "eu", {ElementRef{1}, ElementRef{2}}}), R"({
  "element": 4,
  "deployment_id": "d",
  "environment": " prod ",
  "target": "eu",
  "packages": [
    1,
    2
  ]
})");
    // The quote in x"y is escaped, and the repeated verifier 2 is written twice.
    EXPECT_EQ(
        json_of(CanonicalRequirement{
            ElementRef{5}, "r", "S", "P", "C", "R", {"test", "x\"y"}, {ElementRef{1}}, {ElementRef{2}, ElementRef{2}}}),
        R"({
  "element": 5,
  "requirement_id": "r",
  "statement": "S",
  "priority": "P",
  "category": "C",
  "rationale": "R",
  "verification": [
    "test",
    "x\"y"
  ],
  "satisfied_by": [
    1
  ],
  "verified_by": [
    2,
    2
  ]
})");
    // Enum values are written by their spelling, so Info becomes "info".
    EXPECT_EQ(json_of(CanonicalConstraint{ElementRef{6}, "c", "a < b", ConstraintSeverity::Info, {ElementRef{0}}}), R"({
  "element": 6,
  "constraint_id": "c",
  "expression": "a < b",
  "severity": "info",
  "targets": [
    0
  ]
})");
    // The level System is written as "system", and each reference list holds element indexes.
    EXPECT_EQ(json_of(CanonicalTest{ElementRef{7}, "t", TestLevel::System, {ElementRef{1}}, {ElementRef{5}}}), R"({
  "element": 7,
  "test_id": "t",
  "level": "system",
  "targets": [
    1
  ],
  "verifies": [
    5
  ]
})");
}

// ---------------------------------------------------------------------------
// Step order across the four steps

TEST(ModelAnalysisSteps, DiagnosticsFollowStepOrder) {
    // The elements are declared against step order, yet the diagnostics come out by step: p's
    // version, d's missing package, p's version again, r's priority, r's missing satisfier, and
    // m's layer last.
    expect_diagnostics({
        {"dependencies, coverage, requirements, deployments and versions declared in reverse",
         unit({{"module", 10, 11, R"({"id": "m", "layer": -2})"},
               {"requirement", 12, 13, R"({"id": "r", "priority": 1})"},
               {"deployment", 14, 15, R"({"id": "d"})"},
               {"package", 16, 17, R"({"id": "p", "version": "no"})"}}),
         {{"VFG-M068", "element 'p' has invalid semantic version 'no'", "p", {{16, 17}}},
          {"VFG-M062", "deployment 'd' shall deploy at least one package", "d", {{14, 15}}},
          {"VFG-M068", "element 'p' has invalid semantic version 'no'", "p", {{16, 17}}},
          {"VFG-M047", "'r.priority' shall be a non-empty string", "r", {{12, 13}}},
          {"VFG-M069", "requirement 'r' has no incoming satisfies relationship", "r", {{12, 13}}},
          {"VFG-M075", "element 'm' layer shall be a non-negative integer", "m", {{10, 11}}}}},
    });
}

}  // namespace
}  // namespace vf::model
