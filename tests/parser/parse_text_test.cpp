// Title block, description and cover of parse_text.
#include <gtest/gtest.h>

#include <string>

#include "parser/parser.hpp"

namespace vf::parser {
namespace {

using narrative::Document;
using narrative::SectionNode;

// A failed parse records its message and returns an empty Document, so the test's field checks
// fail instead of calling value() on an error.
Document parse_ok(const std::string& text) {
    auto result = parse_text(text);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message());
    return result.ok() ? std::move(result).value() : Document{};
}

TEST(ParseText, TitleSubtitleDescriptionAndCover) {
    const Document d = parse_ok(
        "\n\nOrder Service\nDesign notes\n\nHow orders flow\nthrough the system.\n\n"
        "  Comments: reviewed\n  status: draft\n\n  a free comment\n  LANGUAGE: deu\n   (reviewed by: Bob)\n"
        "  Author: Ann Lee\n  Version: v2024.01.05-2\n\n1. Scope\n\n");
    EXPECT_EQ(d.type, "document");
    EXPECT_EQ(d.node_id, "doc");
    EXPECT_EQ(d.title, "Order Service");
    EXPECT_EQ(d.subtitle, "Design notes");
    EXPECT_EQ(d.description, "How orders flow\nthrough the system.");
    const narrative::TextMap expected = {
        {"Author", "Ann Lee"}, {"Comments", "reviewed"},     {"Language", "deu"},
        {"Status", "draft"},   {"Version", "v2024.01.05-2"}, {"_comments", "a free comment\n(reviewed by: Bob)"},
    };
    EXPECT_EQ(d.metadata, expected);
    // The cover repeats the document's title, subtitle, description and metadata.
    ASSERT_TRUE(d.cover.has_value());
    EXPECT_EQ(d.cover->type, "cover");
    EXPECT_EQ(d.cover->title, "Order Service");
    EXPECT_EQ(d.cover->subtitle, "Design notes");
    EXPECT_EQ(d.cover->description, "How orders flow\nthrough the system.");
    EXPECT_EQ(d.cover->metadata, expected);
    ASSERT_EQ(d.children.size(), 1u);
    EXPECT_EQ(d.children[0].as<SectionNode>().source->line, 18u);
}

// With no subtitle or description, the document holds empty optionals while the cover holds empty
// strings. The JSON output omits both from the cover and emits type, cover, title, metadata in
// that order. "AUTHOR" and "version" also show that key lookup ignores case.
TEST(ParseText, WithoutSubtitleDescriptionOrComments) {
    const Document d = parse_ok("Title\n\n  AUTHOR: Ann\n  version: v2024.01.05\n\n1. A\n\n");
    EXPECT_FALSE(d.subtitle.has_value());
    EXPECT_FALSE(d.description.has_value());
    EXPECT_EQ(d.metadata, (narrative::TextMap{{"Author", "Ann"}, {"Version", "v2024.01.05"}}));
    EXPECT_EQ(d.cover->subtitle, "");
    EXPECT_EQ(d.cover->description, "");
    const std::string expected_start = R"({
  "type": "document",
  "cover": {
    "type": "cover",
    "title": "Title",
    "metadata": {
      "Author": "Ann",
      "Version": "v2024.01.05"
    }
  },
  "title": "Title",
  "metadata": {)";
    // Only the prefix is compared, so members written after "metadata" do not affect this test.
    EXPECT_EQ(narrative::to_json_text(d).substr(0, expected_start.size()), expected_start);
}

// Title lines are neither trimmed nor collapsed. A subtitle starting with a non-space character is
// not indentation, so it does not trip the title whitespace rule.
TEST(ParseText, TitleLinesAreKeptAsWritten) {
    const Document d =
        parse_ok("Title  with  spaces\n\xE3\x80\x80Sub\n\n  Author: A\n  Version: v2024.01.05\n\n1. A\n\n");
    EXPECT_EQ(d.title, "Title  with  spaces");
    EXPECT_EQ(d.subtitle, "\xE3\x80\x80Sub");  // an ideographic space is not a space character
}

// Values lose leading spaces and the trailing multibyte character but keep the inner double space.
// A value written right after the colon is also accepted.
TEST(ParseText, MetadataValuesAreTrimmed) {
    const Document d = parse_ok("T\n\n  Author:    Ann  B\xC2\xA0\n  Version:v2024.01.05\n\n1. A\n\n");
    EXPECT_EQ(d.metadata.at("Author"), "Ann  B");
    EXPECT_EQ(d.metadata.at("Version"), "v2024.01.05");
}

// All twelve version and language pairs must parse. The empty language string means the Language
// line is left out.
TEST(ParseText, AcceptedVersionsAndLanguages) {
    for (const char* version : {"v2024.01.05", "v2024.01.05-2", "v0000.99.99-0012"}) {
        for (const char* language : {"", "en", "deu", "abcdefgh"}) {
            std::string text = "T\n\n  Author: A\n  Version: " + std::string(version) + "\n";
            if (*language) text += "  Language: " + std::string(language) + "\n";
            text += "\n1. A\n\n";
            const auto result = parse_text(text);
            EXPECT_TRUE(result.ok()) << version << " " << language
                                     << (result.ok() ? "" : ": " + result.error().message());
        }
    }
}

TEST(ParseText, FinalLineFeedMakesAnEmptyLastLine) {
    // Without the final line feed the heading would be the last line, hence no heading.
    EXPECT_TRUE(parse_text("T\n\n  Author: A\n  Version: v2024.01.05\n\n1. A\n").ok());
    EXPECT_FALSE(parse_text("T\n\n  Author: A\n  Version: v2024.01.05\n\n1. A").ok());
}

// This is the passing twin of the too-long case: 10000 two-byte characters (20000 bytes) are
// accepted and the paragraph text is kept unchanged.
TEST(ParseText, LineOfExactlyTenThousandCodePointsPasses) {
    std::string line;
    for (int i = 0; i < 10000; ++i) line += "\xC3\xA9";
    const Document d = parse_ok("T\n\n  Author: A\n  Version: v2024.01.05\n\n1. A\n\n" + line + "\n");
    ASSERT_EQ(d.children.size(), 1u);
    EXPECT_EQ(d.children[0].as<SectionNode>().children[0].as<narrative::ParagraphNode>().text, line);
}

}  // namespace
}  // namespace vf::parser
