// Reads every .rs file of a real crate from the Debian registry (installed by
// scripts/setup.sh) and checks each item's span against the file text.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "recovery/rust_source.hpp"
#include "support/file_io.hpp"

namespace vf::recovery {
namespace {

namespace fs = std::filesystem;

// The directory where the distribution's packaged crate sources are installed.
constexpr const char* kRegistry = "/usr/share/cargo/registry";

// The loop runs while pos <= size, so text ending in '\n' yields a final empty line, and empty
// text yields one empty line. For example, "a\nb\n" gives {"a", "b", ""}. This keeps line n at
// lines[n - 1] for every span line.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        lines.emplace_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

// Byte offset of a 1-based character column in a line.
std::size_t byte_of_column(std::string_view line, std::uint64_t column) {
    // Steps one character at a time by skipping UTF-8 continuation bytes (10xxxxxx). For example,
    // in "é=" (bytes C3 A9 3D) column 2 is at byte 2. Column 1 is byte 0, and a column past the
    // end gives the line's size.
    std::size_t pos = 0;
    for (std::uint64_t c = 1; c < column && pos < line.size(); ++c) {
        ++pos;
        while (pos < line.size() && (static_cast<unsigned char>(line[pos]) & 0xC0) == 0x80) ++pos;
    }
    return pos;
}

bool starts_item(std::string_view at) {
    static const std::string_view starts[] = {"#[",    "///",    "/**",   "pub",    "struct",       "enum",   "fn",
                                              "impl",  "mod",    "trait", "const",  "static",       "type",   "use",
                                              "union", "unsafe", "async", "extern", "macro_rules!", "default"};
    for (std::string_view s : starts) {
        if (at.substr(0, s.size()) == s) return true;
    }
    // A macro invocation at item level: a path followed by `!`.
    std::size_t bang = at.find('!');
    // The fallback accepts text up to the first '!' if it is non-empty and made only of letters,
    // digits, '_' and ':'. For example, "thread_local!{" matches, and so does a qualified macro
    // path such as "std::thread_local!{".
    return bang != std::string_view::npos && bang > 0 &&
           std::all_of(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(bang),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'; });
}

TEST(DebianCrate, EveryFileParsesAndSpansPointAtTheItems) {
    std::vector<fs::path> crates;
    // A missing registry leaves crates empty, which fails the next assertion with a hint. The
    // order of directory_iterator is unspecified, so with several versions installed, any one of
    // them may be read.
    if (fs::is_directory(kRegistry)) {
        for (const auto& entry : fs::directory_iterator(kRegistry)) {
            if (entry.path().filename().string().rfind("itertools-", 0) == 0) crates.push_back(entry.path());
        }
    }
    ASSERT_FALSE(crates.empty()) << "no itertools crate under " << kRegistry << "; run scripts/setup.sh";
    std::size_t files = 0;
    std::size_t items = 0;
    for (const auto& entry : fs::recursive_directory_iterator(crates.front())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".rs") continue;
        const std::string path = entry.path().string();
        auto text = read_text_file(path);
        ASSERT_TRUE(text.ok()) << path;
        auto file = parse_rust_source(*text);
        ASSERT_TRUE(file.ok()) << path << ": " << file.error().message();
        ++files;
        const std::vector<std::string> lines = split_lines(*text);
        for (const RustItem& item : file->items) {
            ++items;
            const RustSourceSpan& s = item.span;
            ASSERT_GE(s.start_line, 1u);
            ASSERT_LE(s.end_line, lines.size()) << path;
            ASSERT_LE(s.start_line, s.end_line) << path;
            // The assertions just above make start_line - 1 and end_line - 1 valid indexes into
            // lines.
            std::string_view first = lines[s.start_line - 1];
            std::string_view at = first.substr(byte_of_column(first, s.start_column));
            EXPECT_TRUE(starts_item(at)) << path << ":" << s.start_line << ":" << s.start_column << ": " << at;
            // The character before the start is blank (or an opening brace of
            // the enclosing body).
            std::string_view before = first.substr(0, byte_of_column(first, s.start_column));
            EXPECT_TRUE(before.empty() || before.back() == ' ' || before.back() == '\t' || before.back() == '{')
                << path << ":" << s.start_line;
            // The item ends with `}`, `;` or a macro's closing bracket.
            std::string_view last = lines[s.end_line - 1];
            // The end column is the one after the item's last character, so the byte just before
            // its offset is that last character. ASSERT_GT keeps end - 1 from underflowing when
            // the end column is 1.
            std::size_t end = byte_of_column(last, s.end_column);
            ASSERT_GT(end, 0u) << path << ":" << s.end_line;
            char c = last[end - 1];
            EXPECT_TRUE(c == '}' || c == ';' || c == ')' || c == ']') << path << ":" << s.end_line << ": " << last;
            if (!item.name.empty()) {
                // The name is written inside the span (after its attributes).
                bool named = false;
                // Searches each line of the span for the name as a plain substring, stopping at
                // the first line that contains it.
                for (std::uint64_t l = s.start_line; l <= s.end_line && !named; ++l) {
                    named = lines[l - 1].find(item.name) != std::string::npos;
                }
                EXPECT_TRUE(named) << path << ":" << s.start_line << ": " << item.name;
            }
        }
    }
    // The lower bounds catch a walk that silently found too few files or items to mean anything.
    EXPECT_GT(files, 20u);
    EXPECT_GT(items, 500u);
}

}  // namespace
}  // namespace vf::recovery
