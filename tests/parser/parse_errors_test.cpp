// Every message of the narrative parser, with the line it names.
#include <gtest/gtest.h>

#include <string>

#include "parser/parser.hpp"

namespace vf::parser {
namespace {

// Lines 1 to 5: a valid title block and cover; the text after it starts at line 6.
std::string with_cover(const std::string& rest) { return "Title\n\n  Author: Ann\n  Version: v2024.01.05\n\n" + rest; }

// Each case pairs one input with the exact full message its parse must fail with; `name` is
// streamed into every assertion so a failure inside the shared loop shows which case broke.
struct ErrorCase {
    const char* name;
    std::string text;
    std::string message;
};

// For each case the helper parses the text, requires failure, compares the whole message string,
// and requires an empty cause list. ASSERT_FALSE returns from this helper, so the first case that
// unexpectedly parses skips all the cases after it.
void expect_errors(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases) {
        const auto result = parse_text(c.text);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().message(), c.message) << c.name;
        // An empty cause list means each message carries everything by itself, with no nested
        // chain of errors beneath it.
        EXPECT_TRUE(result.error().causes().empty()) << c.name;
    }
}

TEST(ParseErrors, LineRules) {
    // 10001 characters, one more than the 10_000 limit.
    const std::string long_ascii(10001, 'a');
    std::string long_multibyte;
    for (int i = 0; i < 10001; ++i) long_multibyte += "\xC3\xA9";  // é
    expect_errors({
        {"tab", "Title\n\nab\tc\n", "Line 3: Tab character is forbidden (spaces only)."},
        {"tab before trailing space on one line", "Title\n\nab\tc \n",
         "Line 3: Tab character is forbidden (spaces only)."},
        {"carriage return", "Title\r\n\n", "Line 1: Windows-style CR characters are forbidden."},
        {"carriage return before trailing space", "a\n b \r\n", "Line 2: Windows-style CR characters are forbidden."},
        {"trailing space", "Title \n", "Line 1: Trailing whitespace is forbidden."},
        {"line of spaces", "Title\n   \n", "Line 2: Trailing whitespace is forbidden."},
        {"too long", "Title\n" + long_ascii + "\n", "Line 2: Maximum line length is 10_000 characters."},
        {"too long in code points", "Title\n\n" + long_multibyte, "Line 3: Maximum line length is 10_000 characters."},
        {"earlier line wins", "Title\n" + long_ascii + "\n\n\n\n\n\n\na\tb\n",
         "Line 2: Maximum line length is 10_000 characters."},
        {"rules come before the title", "  Title\n\nx \n", "Line 3: Trailing whitespace is forbidden."},
        {"inside a section", with_cover("1. A\n\ntext\t\n"), "Line 8: Tab character is forbidden (spaces only)."},
    });
}

TEST(ParseErrors, TitleBlock) {
    // A heading-shaped first paragraph does not count as a title. An indented metadata line
    // written directly under the title, with no blank line, joins the title paragraph and trips
    // the whitespace rule. A third unblanked line breaks the two-line maximum.
    expect_errors({
        {"empty text", "", "Line 1: Missing Title Paragraph (line 1 must be Title)."},
        {"blank text", "\n\n\n", "Line 1: Missing Title Paragraph (line 1 must be Title)."},
        {"heading first", "1. Intro\n\ntext\n", "Line 1: Missing Title Paragraph (line 1 must be Title)."},
        {"indented title", "\n\n  Title\n", "Line 1: Title Paragraph lines must not start with whitespace."},
        {"metadata right under the title", "Title\n  Author: Ann\n\n1. A\n\n",
         "Line 1: Title Paragraph lines must not start with whitespace."},
        {"three title lines", "\nTitle\nSub\nMore\n\n1. A\n\n",
         "Line 1: Title Paragraph may contain maximum 2 lines (title + optional subtitle)."},
    });
}

// After the title, one unindented paragraph is taken as the description, and every later cover
// line must be indented. Keys are matched without regard to case and reported in a fixed
// capitalization ('Status', 'Author'), while unknown keys keep their trimmed spelling.
TEST(ParseErrors, CoverLines) {
    expect_errors({
        {"second unindented paragraph", "Title\n\nDescription\n\nAnother\n\n  Author: Ann\n",
         "Line 5: Cover Meta / Comment lines must start with at least one leading space."},
        {"unindented line inside the cover", "Title\n\n  Author: Ann\nVersion: v2024.01.05\n",
         "Line 4: Cover Meta / Comment lines must start with at least one leading space."},
        {"empty value", "Title\n\n  Author:\n", "Line 3: Metadata 'Author' must have a non-empty value."},
        {"empty value of an unknown key", "Title\n\n  Owner:\n",
         "Line 3: Metadata 'Owner' must have a non-empty value."},
        {"values and keys are trimmed", "Title\n\n   status :\xC2\xA0\xC2\xA0x\n\n  STATUS: y\n",
         "Line 5: Duplicate metadata key 'Status' is forbidden."},
        {"unknown key", "Title\n\n  Owner: Ann\n", "Line 3: Unknown metadata key 'Owner' is forbidden in v1."},
        {"comment that reads as metadata", "Title\n\n  Note that: this fails\n",
         "Line 3: Unknown metadata key 'Note that' is forbidden in v1."},
        {"key with a digit", "Title\n\n  Author2: Ann\n", "Line 3: Unknown metadata key 'Author2' is forbidden in v1."},
        {"key with a hyphen", "Title\n\n  Au-thor: Ann\n",
         "Line 3: Unknown metadata key 'Au-thor' is forbidden in v1."},
        {"key with an inner space", "Title\n\n  Auth or: Ann\n",
         "Line 3: Unknown metadata key 'Auth or' is forbidden in v1."},
        {"trimmed key", "Title\n\n  Owner : Ann\n", "Line 3: Unknown metadata key 'Owner' is forbidden in v1."},
        {"duplicate across letter case", "Title\n\n  author: Ann\n  AUTHOR: Bob\n",
         "Line 4: Duplicate metadata key 'Author' is forbidden."},
    });
}

// These messages carry no line number because they check the collected metadata as a whole after
// the cover is read. Author is checked before Version, so a lone bad Version still reports the
// missing Author. A heading straight after the title leaves no cover at all.
TEST(ParseErrors, CoverValidation) {
    expect_errors({
        {"no cover", "Title\n\n1. A\n\n", "Cover validation error: missing mandatory metadata field 'Author'."},
        {"no author", "Title\n\n  Version: v2024.01.05\n",
         "Cover validation error: missing mandatory metadata field 'Author'."},
        {"no version", "Title\n\n  Author: Ann\n",
         "Cover validation error: missing mandatory metadata field 'Version'."},
        {"version without padding", "Title\n\n  Author: Ann\n  Version: v2024.1.5\n",
         "Cover validation error: 'Version' must match vYYYY.MM.DD or vYYYY.MM.DD-XXX."},
        {"version with a text suffix", "Title\n\n  Author: Ann\n  Version: v2024.01.05-rc\n",
         "Cover validation error: 'Version' must match vYYYY.MM.DD or vYYYY.MM.DD-XXX."},
        {"upper-case language", "Title\n\n  Author: Ann\n  Version: v2024.01.05\n  Language: EN\n",
         "Cover validation error: 'Language' should be a short lowercase code like 'en' or 'hu'."},
        {"language too long", "Title\n\n  Author: Ann\n  Version: v2024.01.05\n  Language: abcdefghi\n",
         "Cover validation error: 'Language' should be a short lowercase code like 'en' or 'hu'."},
        {"author before version", "Title\n\n  Version: bad\n",
         "Cover validation error: missing mandatory metadata field 'Author'."},
        {"description takes an unseparated metadata line",
         "Title\n\nDescription\n  Author: Ann\n  Version: v2024.01.05\n",
         "Cover validation error: missing mandatory metadata field 'Author'."},
        {"cover lines come before sections", "Title\n\n  Owner: x\n\n1. A\n\n  indented\n",
         "Line 3: Unknown metadata key 'Owner' is forbidden in v1."},
    });
}

TEST(ParseErrors, OutsideSections) {
    expect_errors({
        {"no section heading", "\nTitle\n\n  Author: Ann\n  Version: v2024.01.05\n",
         "Line 2: Content outside sections is not allowed."},
        {"heading without a blank line after it is cover content", with_cover("1. A\ntext\n"),
         "Line 6: Cover Meta / Comment lines must start with at least one leading space."},
        {"heading-shaped last line is cover content", with_cover("1. A"),
         "Line 6: Cover Meta / Comment lines must start with at least one leading space."},
    });
}

TEST(ParseErrors, SectionNumbering) {
    // The loop builds "1" plus 255 ".1" pieces, 256 numbers in total.
    std::string deep = "1";
    for (int i = 1; i < 256; ++i) deep += ".1";
    // Duplicates are compared by integer value: "01" repeats "1", and "1." repeats "1". The quoted
    // number is the new heading's digits without a trailing period. Parents are named by their
    // integers, so "01.02.1" asks for '1.2'. Sibling counting is per parent: 1.1.1 after 1.2 is
    // accepted and 1.3 then continues, but returning to 1.1 is a duplicate. Integer-conversion
    // messages have no line number. Overflow in the 257th piece is reported before the depth
    // limit, so every piece is converted before depth is checked.
    expect_errors({
        {"256 pieces", with_cover(deep + " Deep\n\n"), "Line 6: Section nesting too deep."},
        {"duplicate", with_cover("1. A\n\n1. B\n\n"), "Line 8: Duplicate section number '1' is forbidden."},
        {"duplicate with a leading zero", with_cover("1 A\n\n01 B\n\n"),
         "Line 8: Duplicate section number '01' is forbidden."},
        {"duplicate with a period", with_cover("1 A\n\n1. B\n\n"),
         "Line 8: Duplicate section number '1' is forbidden."},
        {"missing parent", with_cover("1 A\n\n1.1 B\n\n2.1 C\n\n"),
         "Line 10: Invalid hierarchy: parent section '2' is missing."},
        {"missing parent named by its integers", with_cover("1 A\n\n1.1 B\n\n01.02.1 C\n\n"),
         "Line 10: Invalid hierarchy: parent section '1.2' is missing."},
        {"jump", with_cover("1 A\n\n3 B\n\n"), "Line 8: Section numbering jump: expected 2, got 3."},
        {"jump back", with_cover("1 A\n\n1.1 B\n\n1.2 C\n\n1.1.1 D\n\n1.3 E\n\n1.1 F\n\n"),
         "Line 16: Duplicate section number '1.1' is forbidden."},
        {"subsection jump", with_cover("1 A\n\n1.1 B\n\n1.3 C\n\n"),
         "Line 10: Section numbering jump: expected 2, got 3."},
        {"first under root", with_cover("2. A\n\n"), "Line 6: First section under ROOT must start with 0 or 1."},
        {"first subsection", with_cover("1. A\n\n1.2 B\n\n"), "Line 8: First subsection must start with 1."},
        {"first subsection at zero", with_cover("1. A\n\n1.0 B\n\n"), "Line 8: First subsection must start with 1."},
        {"non-ASCII digit", with_cover("\xD9\xA1. A\n\n"), "invalid digit found in string"},
        {"beyond 64 bits", with_cover("18446744073709551616. A\n\n"), "number too large to fit in target type"},
        {"integer errors come first", with_cover(deep + ".99999999999999999999 Deep\n\n"),
         "number too large to fit in target type"},
    });
}

// An indented line after a bullet item is an indented paragraph, while after an ordered item it
// gets the ordered-list message. Ordered numbering starts at 1 in every list, and a blank line
// ends a list. Bullet indentation must grow in 2-space steps, one level at a time, to at most 4
// spaces, and a run must begin at column 0.
TEST(ParseErrors, SectionBodies) {
    expect_errors({
        {"indented paragraph", with_cover("1. A\n\n  text\n"), "Line 8: Paragraphs must not start with whitespace."},
        {"indented line after a list", with_cover("1. A\n\n- a\n  more\n"),
         "Line 9: Paragraphs must not start with whitespace."},
        {"indented line after an ordered item", with_cover("1. A\n\n1) a\n  more\n"),
         "Line 9: Ordered list items must start at column 0."},
        {"ordered jump", with_cover("1. A\n\n1) a\n3) c\n"),
         "Line 9: Numbered list must be sequential: expected 2, got 3."},
        {"ordered first item", with_cover("1. A\n\n2) b\n"),
         "Line 8: Numbered list must be sequential: expected 1, got 2."},
        {"ordered restarts after a blank line", with_cover("1. A\n\n1) a\n\n2) b\n"),
         "Line 10: Numbered list must be sequential: expected 1, got 2."},
        {"ordered non-ASCII digit", with_cover("1. A\n\n\xD9\xA1) a\n"), "invalid digit found in string"},
        {"ordered beyond 64 bits", with_cover("1. A\n\n99999999999999999999) a\n"),
         "number too large to fit in target type"},
        {"odd indentation", with_cover("1. A\n\n- a\n   - b\n"),
         "Line 9: Nested bullet indentation must use exact 2-space steps."},
        {"indentation of six", with_cover("1. A\n\n- a\n  - b\n    - c\n      - d\n"),
         "Line 11: Nested bullet list maximum depth is 3 levels (0..2 indentation levels)."},
        {"level jump", with_cover("1. A\n\n- a\n    - b\n"), "Line 9: Nested bullet list level jump is not allowed."},
        {"run starting indented", with_cover("1. A\n\n  - a\n- b\n"), "Line 8: Invalid nested bullet structure."},
        {"run starting two levels in", with_cover("1. A\n\n    - a\n"), "Line 8: Invalid nested bullet structure."},
    });
}

}  // namespace
}  // namespace vf::parser
