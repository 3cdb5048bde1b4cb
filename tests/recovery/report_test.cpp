// The recovery report: its JSON form as written, and the strict reader with its
// positioned messages.

#include "recovery/report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/case_name.hpp"

namespace vf::recovery {
namespace {

// Builds the report that kSampleText spells out: the writer test expects exactly that text from
// it, and the reader test expects it back from that text. Its second notice has a quote, a tab and
// a non-ASCII letter, so escaping is checked in both directions.
RustRecoveryReport sample_report() {
    RustRecoveryReport report;
    report.project = "shop";
    report.root_id = "shop";
    report.source_files = {"src/lib.rs", "src/orders.rs"};
    // The arguments go in the JSON member order: kind, id, rust_path, source, then span, subject
    // and object. All three of those are absent here, so the crate record has only four members in
    // kSampleText.
    RustFact crate_fact{RustFactKind::Crate, "shop", "shop", "Cargo.toml", std::nullopt, std::nullopt, std::nullopt};
    RustFact impl_fact{RustFactKind::TraitImplementation,
                       "shop.orders.Store-implements-shop.Repo",
                       "impl Repo for Store",
                       "src/orders.rs",
                       RustSourceSpan{5, 1, 9, 2},
                       std::string("shop.orders.Store"),
                       std::string("shop.Repo")};
    report.facts = {crate_fact, impl_fact};
    // The second notice has no rust_path, so its JSON record stops after "message".
    report.notices = {RecoveryNotice{"RUST-R003", "trait 'Missing' is not recovered", std::string("shop::Missing")},
                      RecoveryNotice{"RUST-R001", "a \"quoted\"\tname\u00e9", std::nullopt}};
    return report;
}

// The writer's exact output: two-space indents, one member per line, no final newline. "type"
// comes first even though sample_report never sets it. The quote and tab are escaped, but the é
// stays as raw UTF-8 bytes.
constexpr const char* kSampleText = R"({
  "type": "vfg_rust_recovery",
  "project": "shop",
  "root_id": "shop",
  "source_files": [
    "src/lib.rs",
    "src/orders.rs"
  ],
  "facts": [
    {
      "kind": "crate",
      "id": "shop",
      "rust_path": "shop",
      "source": "Cargo.toml"
    },
    {
      "kind": "trait_implementation",
      "id": "shop.orders.Store-implements-shop.Repo",
      "rust_path": "impl Repo for Store",
      "source": "src/orders.rs",
      "source_span": {
        "start_line": 5,
        "start_column": 1,
        "end_line": 9,
        "end_column": 2
      },
      "subject": "shop.orders.Store",
      "object": "shop.Repo"
    }
  ],
  "notices": [
    {
      "code": "RUST-R003",
      "message": "trait 'Missing' is not recovered",
      "rust_path": "shop::Missing"
    },
    {
      "code": "RUST-R001",
      "message": "a \"quoted\"\tnameé"
    }
  ]
})";

// Exact string comparison, so member order, indentation and escaping all have to match byte for
// byte.
TEST(RecoveryReportWriter, WritesEveryRecordInDeclarationOrder) {
    EXPECT_EQ(to_json_text(sample_report()), kSampleText);
}

// Empty source_files and facts are still written as [], while an empty notices list leaves the
// member out. The reader therefore has to accept a report with no notices member.
TEST(RecoveryReportWriter, EmptyListsStayButNoNoticesMember) {
    RustRecoveryReport report;
    report.project = "p";
    report.root_id = "p";
    EXPECT_EQ(to_json_text(report),
              "{\n  \"type\": \"vfg_rust_recovery\",\n  \"project\": \"p\",\n  \"root_id\": \"p\",\n"
              "  \"source_files\": [],\n  \"facts\": []\n}");
}

// Round trip both ways: the sample text reads back equal to sample_report. A bare report, holding
// only a project, survives write-then-read unchanged.
TEST(RecoveryReportReader, ReadsWhatTheWriterWrites) {
    auto read = read_recovery_report(kSampleText);
    // The streamed message is only built and printed when the assertion fails.
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(*read, sample_report());
    RustRecoveryReport bare;
    bare.project = "p";
    auto again = read_recovery_report(to_json_text(bare));
    ASSERT_TRUE(again.ok()) << again.error().message();
    EXPECT_EQ(*again, bare);
}

// The reader ignores unknown members anywhere, even when one repeats ("extra" appears twice). It
// skips nested values without reading them, so the inner "facts" is not taken as the report's own.
// It takes null as absent for optional members, keeps any "type" string, and allows white space
// around the whole value.
TEST(RecoveryReportReader, LenientWhereTheFormAllows) {
    const std::string text =
        "  {\"extra\": {\"nested\": [1, {\"facts\": 2}]}, \"type\": \"anything else\", \"project\": \"p\","
        " \"root_id\": \"r\", \"source_files\": [\"a.rs\"], \"extra\": 3,"
        " \"facts\": [{\"kind\": \"struct\", \"id\": \"s\", \"rust_path\": \"a::S\", \"source\": \"a.rs\","
        " \"source_span\": null, \"subject\": null, \"object\": null, \"note\": \"skipped\"}],"
        " \"notices\": [{\"code\": \"RUST-R004\", \"message\": \"m\", \"rust_path\": null}]}\n\t \r\n";
    auto read = read_recovery_report(text);
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read->type, "anything else");
    ASSERT_EQ(read->facts.size(), 1u);
    // The lowercase name "struct" maps to RustFactKind::Struct. The KindInCapitals case shows that
    // "Struct" is refused.
    EXPECT_EQ(read->facts[0].kind, RustFactKind::Struct);
    // A null span, subject, object or notice rust_path reads the same as a missing member.
    EXPECT_FALSE(read->facts[0].source_span);
    EXPECT_FALSE(read->facts[0].subject);
    ASSERT_EQ(read->notices.size(), 1u);
    EXPECT_FALSE(read->notices[0].rust_path);
}

TEST(RecoveryReportReader, EveryFactKindByName) {
    const char* names[] = {"workspace",    "crate", "module",         "struct",
                           "enum",         "trait", "trait_function", "trait_implementation",
                           "free_function"};
    // The loop bound matches the nine names. The cast on the enum relies on RustFactKind declaring
    // its kinds in exactly this order, starting at zero.
    for (int i = 0; i < 9; ++i) {
        const std::string text = std::string(R"({"type":"t","project":"p","root_id":"r","source_files":[],)") +
                                 R"("facts":[{"kind":")" + names[i] + R"(","id":"i","rust_path":"x","source":"s"}]})";
        auto read = read_recovery_report(text);
        ASSERT_TRUE(read.ok()) << read.error().message();
        EXPECT_EQ(read->facts[0].kind, static_cast<RustFactKind>(i));
        // fact_kind_name reverses the reader's mapping, so each kind's written name is the name
        // that reads back as it.
        EXPECT_EQ(fact_kind_name(read->facts[0].kind), names[i]);
    }
}

// Each case: a report text and the reader's whole message.
struct ReaderCase {
    const char* name;
    std::string text;
    std::string message;
};

// A report head to which a fact list is added.
std::string with_facts(const std::string& facts) {
    // The prefix before the fact list is 67 bytes, so the first fact starts at column 68. For
    // example, FactAsText's "f" takes up columns 68 to 70, and its error names column 70, the
    // closing quote. KindAsNumber's 3 is at column 76. Without "project", the same head minus
    // `"project":"p",` ends its closing brace at column 44, the column that case reports.
    return R"({"type":"t","project":"p","root_id":"r","source_files":[],"facts":[)" + facts + "]}";
}
// A fact with `span` as its span member.
std::string with_span(const std::string& span) {
    // Adds 69 bytes of fact before the span, so the span value starts at column 137. "5:1"
    // therefore ends at 141, and in {"start_line":-1} the digit 1 falls on column 152, as the
    // messages say.
    return with_facts(R"({"kind":"struct","id":"i","rust_path":"x","source":"s","source_span":)" + span + "}");
}

// The same nine names, in the same order as EveryFactKindByName. An unknown-variant message quotes
// this list in full.
const std::string kExpectedKinds =
    "one of `workspace`, `crate`, `module`, `struct`, `enum`, `trait`, `trait_function`, "
    "`trait_implementation`, `free_function`";

class RecoveryReportReaderErrors : public ::testing::TestWithParam<ReaderCase> {};

// Each case must fail, and the whole message is compared, not a prefix. The position text is part
// of that message.
TEST_P(RecoveryReportReaderErrors, FailsWithItsPositionedMessage) {
    auto read = read_recovery_report(GetParam().text);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(), GetParam().message);
    // The reader reports one flat error with no chained causes.
    EXPECT_TRUE(read.error().causes().empty());
}

// Columns count bytes from 1 and name the byte where reading stopped: the end
// of the value concerned, the closing brace of a record missing a member, the
// closing quote of a repeated key.
INSTANTIATE_TEST_SUITE_P(
    Messages, RecoveryReportReaderErrors,
    ::testing::Values(
        ReaderCase{"MissingProjectNamedBeforeFacts", R"({"type":"t","root_id":"r","source_files":[]})",
                   "missing field `project` at line 1 column 44"},
        ReaderCase{"FactsTwice", R"({"type":"t","project":"p","root_id":"r","source_files":[],"facts":[],"facts":[]})",
                   "duplicate field `facts` at line 1 column 76"},
        ReaderCase{"TypeTwiceOnLaterLine", "{\"type\": \"t\",\n  \"type\": \"u\"}",
                   "duplicate field `type` at line 2 column 8"},
        ReaderCase{"KindInCapitals", with_facts(R"({"kind":"Struct","id":"i","rust_path":"x","source":"s"})"),
                   "unknown variant `Struct`, expected " + kExpectedKinds + " at line 1 column 83"},
        ReaderCase{"KindAsNumber", with_facts(R"({"kind":3})"),
                   "invalid type: integer `3`, expected enum RustFactKind at line 1 column 76"},
        ReaderCase{"KindAsObject", with_facts(R"({"kind":{"struct":null}})"),
                   "invalid type: map, expected enum RustFactKind at line 1 column 90"},
        ReaderCase{"NegativeLine", with_span(R"({"start_line":-1})"),
                   "invalid value: integer `-1`, expected u64 at line 1 column 152"},
        ReaderCase{"FractionalLine", with_span(R"({"start_line":1.5})"),
                   "invalid type: floating point `1.5`, expected u64 at line 1 column 153"},
        ReaderCase{"LineAsString", with_span(R"({"start_line":"5"})"),
                   "invalid type: string \"5\", expected u64 at line 1 column 153"},
        ReaderCase{"SpanWithoutEndColumn", with_span(R"({"start_line":5,"start_column":1,"end_line":5})"),
                   "missing field `end_column` at line 1 column 182"},
        ReaderCase{"SpanAsText", with_span(R"("5:1")"),
                   "invalid type: string \"5:1\", expected struct RustSourceSpan at line 1 column 141"},
        ReaderCase{"FactAsText", with_facts(R"("f")"),
                   "invalid type: string \"f\", expected struct RustFact at line 1 column 70"},
        ReaderCase{"FactMissingSource", with_facts(R"({"kind":"enum","id":"i","rust_path":"x"})"),
                   "missing field `source` at line 1 column 107"},
        ReaderCase{"NoticeAsNumber",
                   R"({"type":"t","project":"p","root_id":"r","source_files":[],"facts":[],"notices":[7]})",
                   "invalid type: integer `7`, expected struct RecoveryNotice at line 1 column 81"},
        ReaderCase{"NoticeWithoutMessage",
                   R"({"type":"t","project":"p","root_id":"r","source_files":[],"facts":[],"notices":[{"code":"c"}]})",
                   "missing field `message` at line 1 column 92"},
        ReaderCase{"SourceFilesAsText", R"({"type":"t","project":"p","root_id":"r","source_files":"a.rs"})",
                   "invalid type: string \"a.rs\", expected a sequence at line 1 column 61"},
        ReaderCase{"SourceFileAsNumber", R"({"type":"t","project":"p","root_id":"r","source_files":[1]})",
                   "invalid type: integer `1`, expected a string at line 1 column 57"},
        ReaderCase{"TypeAsNumber", R"({"type":3})", "invalid type: integer `3`, expected a string at line 1 column 9"},
        ReaderCase{"NullProject", R"({"type":"t","project":null})",
                   "invalid type: null, expected a string at line 1 column 26"},
        ReaderCase{"ReportAsArray", "[]",
                   "invalid type: sequence, expected struct RustRecoveryReport at line 1 column 2"},
        ReaderCase{"TrailingText",
                   "{\"type\":\"t\",\"project\":\"p\",\"root_id\":\"r\",\"source_files\":[],\"facts\":[]}\n x",
                   "trailing characters at line 2 column 2"},
        ReaderCase{"SecondValue", R"({"type":"t","project":"p","root_id":"r","source_files":[],"facts":[]}{})",
                   "trailing characters at line 1 column 70"},
        ReaderCase{"EmptyText", "", "EOF while parsing a value at line 1 column 0"},
        ReaderCase{"MissingColon", R"({"type" "t"})", "expected `:` at line 1 column 9"},
        ReaderCase{"TrailingComma", R"({"type":"t",})", "trailing comma at line 1 column 13"},
        ReaderCase{"UnclosedObject", "{\"type\":\"t\"", "EOF while parsing an object at line 1 column 11"},
        ReaderCase{"BadSkippedMember", R"({"other":[1,}])", "expected value at line 1 column 13"}),
    vf::testing::CaseName{});

}  // namespace
}  // namespace vf::recovery
