/*
 * Turns a whole narrative text into a document. It rejects invalid UTF-8 and applies the per-line
 * rules, then reads the front matter before the first heading and hands the rest to the section
 * parser. The front matter is read in a fixed order: a title paragraph of one or two lines, an
 * optional unindented description, then the indented cover block of metadata and comment lines.
 * The cover is validated before any section is parsed. Lines are views into the input text, so the
 * text must outlive the parse.
 */
#include <array>
#include <cstring>
#include <optional>

#include "parser/lines.hpp"
#include "parser/messages.hpp"
#include "parser/parser.hpp"
#include "parser/sections.hpp"
#include "support/utf8.hpp"

namespace vf::parser {

namespace {

constexpr std::size_t kMaxLineCodePoints = 10000;

// A cover metadata key: recognised by its lower-case form, stored under its
// canonical form.
struct MetadataKey {
    std::string_view lower;
    std::string_view canonical;
};
constexpr std::array<MetadataKey, 5> kMetadataKeys = {{
    {"author", "Author"},
    {"version", "Version"},
    {"language", "Language"},
    {"comments", "Comments"},
    {"status", "Status"},
}};
constexpr std::string_view kCommentsKey = "_comments";

// Matching ignores ASCII case, so "STATUS" and "status" both map to "Status". Any key outside the
// five gives nullopt, which read_cover turns into UnknownMetadataKey.
std::optional<std::string_view> canonical_key(std::string_view key) {
    const std::string lower = utf8::ascii_lower(key);
    for (const auto& known : kMetadataKeys) {
        if (known.lower == lower) return known.canonical;
    }
    return std::nullopt;
}

bool contains_byte(std::string_view text, char byte) {
    return !text.empty() && std::memchr(text.data(), byte, text.size()) != nullptr;
}

// Tab, carriage return, trailing space and length, line by line; within a
// line the tests run in that order.
Status check_line_rules(std::string_view text, const Lines& lines) {
    // Most texts hold neither a tab nor a carriage return: skip those tests then.
    const bool has_tab = contains_byte(text, '\t');
    const bool has_cr = contains_byte(text, '\r');
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        if (line.empty()) continue;
        if (has_tab && contains_byte(line, '\t')) return line_error(Message::TabCharacter, k + 1);
        if (has_cr && contains_byte(line, '\r')) return line_error(Message::CarriageReturn, k + 1);
        // Only a space counts here; a line that ends in a carriage return has already failed the
        // test above.
        if (line.back() == ' ') return line_error(Message::TrailingWhitespace, k + 1);
        // The byte length bounds the code-point count from above, so lines of at most 10000 bytes
        // skip the count. A longer line fails only if it holds more than 10000 code points.
        if (line.size() > kMaxLineCodePoints && utf8::count_code_points(line) > kMaxLineCodePoints) {
            return line_error(Message::LineTooLong, k + 1);
        }
    }
    return {};
}

std::size_t skip_blank(const Lines& lines, std::size_t i, std::size_t end) {
    while (i < end && is_blank(lines[i])) ++i;
    return i;
}

// The cover block: every non-blank line is indented and is either a metadata
// line or a comment line. Metadata goes into `metadata`; the comment lines,
// without their leading spaces, are returned in source order.
Result<std::vector<std::string_view>> read_cover(const Lines& lines, std::size_t i, std::size_t end,
                                                 const Patterns& patterns, narrative::TextMap& metadata) {
    std::vector<std::string_view> comments;
    std::array<std::string_view, 3> groups;
    for (; i < end; ++i) {
        const std::string_view line = lines[i];
        if (is_blank(line)) continue;
        // Blank lines may appear anywhere in the block, but any other unindented line before the
        // first heading ends the parse here.
        if (!starts_with_space(line)) return line_error(Message::CoverLineIndent, i + 1);
        const auto first = line.find_first_not_of(' ');
        const std::string_view content = first == std::string_view::npos ? std::string_view() : line.substr(first);
        // A line the metadata pattern rejects becomes a comment, kept without its leading spaces;
        // for example "  Draft notes follow" has no key and colon, so it is a comment.
        if (!patterns.metadata.match(content, groups, Regex::Subject::known_valid)) {
            comments.push_back(content);
            continue;
        }
        const std::string_view key = utf8::trim(groups[1]);
        const std::string_view value = utf8::trim(groups[2]);
        // Key and value are trimmed first. So "  STATUS:  draft" stores "draft" under "Status",
        // while "  Status:" fails with an empty value.
        if (value.empty()) return line_error(Message::MetadataEmptyValue, i + 1, {key});
        const auto canonical = canonical_key(key);
        if (!canonical) return line_error(Message::UnknownMetadataKey, i + 1, {key});
        // Duplicates are found by canonical key, so "author" after "Author" is rejected, and the
        // message names the canonical form.
        if (!metadata.try_emplace(std::string(*canonical), value).second) {
            return line_error(Message::DuplicateMetadataKey, i + 1, {*canonical});
        }
    }
    return comments;
}

std::optional<std::string_view> trimmed_value(const narrative::TextMap& metadata, std::string_view key) {
    const auto found = metadata.find(std::string(key));
    if (found == metadata.end()) return std::nullopt;
    return utf8::trim(found->second);
}

// Checks run in a fixed order and stop at the first failure: Author present, Version present,
// Version shape, then Language shape only when Language is given. Comments and Status are accepted
// with any value.
Status validate_cover(const narrative::TextMap& metadata, const Patterns& patterns) {
    const auto author = trimmed_value(metadata, "Author");
    if (!author || author->empty()) return parse_error(Message::MissingAuthor);
    const auto version = trimmed_value(metadata, "Version");
    if (!version || version->empty()) return parse_error(Message::MissingVersion);
    if (!patterns.version.matches(*version, Regex::Subject::known_valid)) return parse_error(Message::VersionShape);
    const auto language = trimmed_value(metadata, "Language");
    if (language && !patterns.language.matches(*language, Regex::Subject::known_valid))
        return parse_error(Message::LanguageShape);
    return {};
}

}  // namespace

Result<narrative::Document> parse_text(std::string_view text) {
    // Every line and value below is matched as known-valid UTF-8.
    if (!utf8::is_valid(text)) return Error(std::string(utf8::kInvalidUtf8Message));
    const Lines lines = split_lines(text);
    if (auto checked = check_line_rules(text, lines); !checked) return std::move(checked).error();

    auto compiled = compiled_patterns();
    if (!compiled) return std::move(compiled).error();
    const Patterns& patterns = **compiled;
    const std::size_t count = lines.size();

    // The front matter ends where the first section heading stands.
    std::size_t section_start = 0;
    std::size_t front_end = count;
    for (std::size_t i = 0; i < count; ++i) {
        if (is_heading_line(lines, i, 0, patterns.structure.heading)) {
            section_start = i;
            front_end = i;
            break;
        }
    }

    // Title paragraph: the title and an optional subtitle.
    const std::size_t title_start = skip_blank(lines, 0, front_end);
    // consume_paragraph_lines ends the title no later than the next blank line or front_end. A
    // front matter of only blank lines leaves title_end equal to title_start, which gives
    // MissingTitle.
    const std::size_t title_end =
        title_start < front_end ? consume_paragraph_lines(lines, front_end, title_start) : title_start;
    if (title_end == title_start) return parse_error(Message::MissingTitle);
    for (std::size_t i = title_start; i < title_end; ++i) {
        if (starts_with_space(lines[i])) return parse_error(Message::TitleWhitespace);
    }
    // The whitespace test runs first, so a three-line title whose second line is indented reports
    // TitleWhitespace.
    if (title_end - title_start > 2) return parse_error(Message::TitleTooManyLines);

    narrative::Document document;
    document.title = std::string(lines[title_start]);
    if (title_end - title_start == 2) document.subtitle = std::string(lines[title_start + 1]);

    // Description paragraph: optional, unindented.
    std::size_t i = skip_blank(lines, title_end, front_end);
    // An indented line here is not a description but the start of the cover block, which
    // read_cover takes from this same position.
    if (i < front_end && !starts_with_space(lines[i])) {
        const std::size_t end = consume_paragraph_lines(lines, front_end, i);
        document.description = join_lines(lines, i, end);
        i = end;
    }

    // Cover block and its validation.
    auto comments = read_cover(lines, skip_blank(lines, i, front_end), front_end, patterns, document.metadata);
    if (!comments) return std::move(comments).error();
    if (auto valid = validate_cover(document.metadata, patterns); !valid) return std::move(valid).error();
    // Comments are joined with line feeds and added only after validation. The metadata pattern
    // needs a leading letter and canonical_key knows only five keys, so "_comments" cannot collide
    // with a key read from the cover.
    if (!comments->empty()) document.metadata.emplace(kCommentsKey, join_lines(*comments, 0, comments->size()));

    auto sections = parse_sections(lines, section_start, patterns.structure);
    if (!sections) return std::move(sections).error();

    document.type = "document";
    // The cover is built after "_comments" is added, so its metadata copy includes the joined
    // comment lines; an absent subtitle or description becomes an empty string here.
    document.cover = narrative::DocumentCover{
        "cover",
        document.title,
        document.subtitle.value_or(std::string()),
        document.description.value_or(std::string()),
        document.metadata,
    };
    document.children = std::move(sections).value();
    document.node_id = "doc";
    return document;
}

}  // namespace vf::parser
