#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace vf::parser {

// Every message of the narrative parser. Each is one sentence; "{}" places are
// filled in order (the source line first where the message names one).
enum class Message : std::uint8_t {
    // Line rules.
    TabCharacter,
    CarriageReturn,
    TrailingWhitespace,
    LineTooLong,
    // Title block and cover.
    MissingTitle,
    TitleWhitespace,
    TitleTooManyLines,
    CoverLineIndent,
    MetadataEmptyValue,
    UnknownMetadataKey,
    DuplicateMetadataKey,
    MissingAuthor,
    MissingVersion,
    VersionShape,
    LanguageShape,
    // Sections, paragraphs and lists.
    ParagraphWhitespace,
    ContentOutsideSections,
    SectionNestingTooDeep,
    DuplicateSectionNumber,
    MissingParentSection,
    SectionNumberingJump,
    FirstRootSection,
    FirstSubsection,
    OrderedListColumn,
    OrderedListSequence,
    BulletIndentStep,
    BulletDepth,
    BulletLevelJump,
    InvalidBulletStructure,
    // Reading a decimal number piece (no line).
    EmptyNumber,
    InvalidDigit,
    NumberTooLarge,
};

struct MessageFormat {
    Message id;
    std::string_view format;
};

inline constexpr MessageFormat kMessages[] = {
    {Message::TabCharacter, "Line {}: Tab character is forbidden (spaces only)."},
    {Message::CarriageReturn, "Line {}: Windows-style CR characters are forbidden."},
    {Message::TrailingWhitespace, "Line {}: Trailing whitespace is forbidden."},
    {Message::LineTooLong, "Line {}: Maximum line length is 10_000 characters."},
    {Message::MissingTitle, "Line 1: Missing Title Paragraph (line 1 must be Title)."},
    {Message::TitleWhitespace, "Line 1: Title Paragraph lines must not start with whitespace."},
    {Message::TitleTooManyLines, "Line 1: Title Paragraph may contain maximum 2 lines (title + optional subtitle)."},
    {Message::CoverLineIndent, "Line {}: Cover Meta / Comment lines must start with at least one leading space."},
    {Message::MetadataEmptyValue, "Line {}: Metadata '{}' must have a non-empty value."},
    {Message::UnknownMetadataKey, "Line {}: Unknown metadata key '{}' is forbidden in v1."},
    {Message::DuplicateMetadataKey, "Line {}: Duplicate metadata key '{}' is forbidden."},
    {Message::MissingAuthor, "Cover validation error: missing mandatory metadata field 'Author'."},
    {Message::MissingVersion, "Cover validation error: missing mandatory metadata field 'Version'."},
    {Message::VersionShape, "Cover validation error: 'Version' must match vYYYY.MM.DD or vYYYY.MM.DD-XXX."},
    {Message::LanguageShape, "Cover validation error: 'Language' should be a short lowercase code like 'en' or 'hu'."},
    {Message::ParagraphWhitespace, "Line {}: Paragraphs must not start with whitespace."},
    {Message::ContentOutsideSections, "Line {}: Content outside sections is not allowed."},
    {Message::SectionNestingTooDeep, "Line {}: Section nesting too deep."},
    {Message::DuplicateSectionNumber, "Line {}: Duplicate section number '{}' is forbidden."},
    {Message::MissingParentSection, "Line {}: Invalid hierarchy: parent section '{}' is missing."},
    {Message::SectionNumberingJump, "Line {}: Section numbering jump: expected {}, got {}."},
    {Message::FirstRootSection, "Line {}: First section under ROOT must start with 0 or 1."},
    {Message::FirstSubsection, "Line {}: First subsection must start with 1."},
    {Message::OrderedListColumn, "Line {}: Ordered list items must start at column 0."},
    {Message::OrderedListSequence, "Line {}: Numbered list must be sequential: expected {}, got {}."},
    {Message::BulletIndentStep, "Line {}: Nested bullet indentation must use exact 2-space steps."},
    {Message::BulletDepth, "Line {}: Nested bullet list maximum depth is 3 levels (0..2 indentation levels)."},
    {Message::BulletLevelJump, "Line {}: Nested bullet list level jump is not allowed."},
    {Message::InvalidBulletStructure, "Line {}: Invalid nested bullet structure."},
    {Message::EmptyNumber, "cannot parse integer from empty string"},
    {Message::InvalidDigit, "invalid digit found in string"},
    {Message::NumberTooLarge, "number too large to fit in target type"},
};

// The message text with its places filled.
std::string format_message(Message id, std::initializer_list<std::string_view> args = {});

// An error carrying one message and no cause.
inline Error parse_error(Message id, std::initializer_list<std::string_view> args = {}) {
    return Error(format_message(id, args));
}

// An error whose message names a 1-based source line as its first place.
Error line_error(Message id, std::uint64_t line, std::initializer_list<std::string_view> args = {});

}  // namespace vf::parser
