#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/diagnostics.hpp"
#include "support/error.hpp"

namespace vf::parser {

// Every message of the narrative parser: its name and its template. Each is
// one sentence; "{}" places are filled in order (the source line first where
// the message names one).
// clang-format off
#define VF_PARSER_MESSAGES(CODE, X) \
    /* Line rules. */ \
    X(TabCharacter, "Line {}: Tab character is forbidden (spaces only).") \
    X(CarriageReturn, "Line {}: Windows-style CR characters are forbidden.") \
    X(TrailingWhitespace, "Line {}: Trailing whitespace is forbidden.") \
    X(LineTooLong, "Line {}: Maximum line length is 10_000 characters.") \
    /* Title block and cover. */ \
    X(MissingTitle, "Line 1: Missing Title Paragraph (line 1 must be Title).") \
    X(TitleWhitespace, "Line 1: Title Paragraph lines must not start with whitespace.") \
    X(TitleTooManyLines, "Line 1: Title Paragraph may contain maximum 2 lines (title + optional subtitle).") \
    X(CoverLineIndent, "Line {}: Cover Meta / Comment lines must start with at least one leading space.") \
    X(MetadataEmptyValue, "Line {}: Metadata '{}' must have a non-empty value.") \
    X(UnknownMetadataKey, "Line {}: Unknown metadata key '{}' is forbidden in v1.") \
    X(DuplicateMetadataKey, "Line {}: Duplicate metadata key '{}' is forbidden.") \
    X(MissingAuthor, "Cover validation error: missing mandatory metadata field 'Author'.") \
    X(MissingVersion, "Cover validation error: missing mandatory metadata field 'Version'.") \
    X(VersionShape, "Cover validation error: 'Version' must match vYYYY.MM.DD or vYYYY.MM.DD-XXX.") \
    X(LanguageShape, "Cover validation error: 'Language' should be a short lowercase code like 'en' or 'hu'.") \
    /* Sections, paragraphs and lists. */ \
    X(ParagraphWhitespace, "Line {}: Paragraphs must not start with whitespace.") \
    X(ContentOutsideSections, "Line {}: Content outside sections is not allowed.") \
    X(SectionNestingTooDeep, "Line {}: Section nesting too deep.") \
    X(DuplicateSectionNumber, "Line {}: Duplicate section number '{}' is forbidden.") \
    X(MissingParentSection, "Line {}: Invalid hierarchy: parent section '{}' is missing.") \
    X(SectionNumberingJump, "Line {}: Section numbering jump: expected {}, got {}.") \
    X(FirstRootSection, "Line {}: First section under ROOT must start with 0 or 1.") \
    X(FirstSubsection, "Line {}: First subsection must start with 1.") \
    X(OrderedListColumn, "Line {}: Ordered list items must start at column 0.") \
    X(OrderedListSequence, "Line {}: Numbered list must be sequential: expected {}, got {}.") \
    X(BulletIndentStep, "Line {}: Nested bullet indentation must use exact 2-space steps.") \
    X(BulletDepth, "Line {}: Nested bullet list maximum depth is 3 levels (0..2 indentation levels).") \
    X(BulletLevelJump, "Line {}: Nested bullet list level jump is not allowed.") \
    X(InvalidBulletStructure, "Line {}: Invalid nested bullet structure.") \
    /* Reading a decimal number piece (no line). */ \
    X(EmptyNumber, "cannot parse integer from empty string") \
    X(InvalidDigit, "invalid digit found in string") \
    X(NumberTooLarge, "number too large to fit in target type")
// clang-format on

// The id enum, one constant per message typed with its number of places, and
// the table of templates.
VF_MESSAGE_FAMILY(VF_PARSER_MESSAGES, MessageId, std::uint8_t, Message, kMessages);

// The message text with its places filled.
template <std::size_t N>
std::string format_message(MessageRef<MessageId, N> id, const MessageArgs<N>& args = {}) {
    return kMessages.format(id, args);
}

// An error carrying one message and no cause.
template <std::size_t N>
Error parse_error(MessageRef<MessageId, N> id, const MessageArgs<N>& args = {}) {
    return Error(format_message(id, args));
}

// An error whose message names a 1-based source line as its first place.
Error line_error(MessageId id, std::uint64_t line, std::span<const std::string_view> args);

template <std::size_t N>
requires(N >= 1) Error
    line_error(MessageRef<MessageId, N> id, std::uint64_t line, const MessageArgs<N - 1>& args = {}) {
    return line_error(id.id, line, args.values());
}

}  // namespace vf::parser
