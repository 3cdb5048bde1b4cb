// Inline text: escaping, line breaks, scheme links and bare domains.

#include "docs/inline.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vf::docs {
namespace {

// The anchor that every link renders to; `target` and `text` are passed already escaped.
std::string link(const std::string& target, const std::string& text) {
    return "<a href=\"" + target + "\" target=\"_blank\" rel=\"noopener noreferrer\">" + text + "</a>";
}

// "&amp;" becomes "&amp;amp;": existing entities are escaped again, never kept. Non-ASCII bytes
// and newlines pass through unchanged.
TEST(EscapeHtml, AmpersandFirst) {
    EXPECT_EQ(escape_html(""), "");
    EXPECT_EQ(escape_html("a<b & c"), "a&lt;b &amp; c");
    EXPECT_EQ(escape_html("'\"<>"), "&#39;&quot;&lt;&gt;");
    EXPECT_EQ(escape_html("&amp;"), "&amp;amp;");
    EXPECT_EQ(escape_html("ü\n"), "ü\n");
}

struct InlineCase {
    const char* input;
    std::string expected;
};

TEST(RenderInlineText, Cases) {
    const InlineCase cases[] = {
        {"", ""},
        {"Line one\nLine two", "Line one<br/>\nLine two"},
        {"a\r\nb", "a\r<br/>\nb"},
        {"see https://example.com/a.", "see " + link("https://example.com/a", "https://example.com/a") + "."},
        {"(https://example.com/x)", "(" + link("https://example.com/x", "https://example.com/x") + ")"},
        {"https://en.wiki.org/A_(b)", link("https://en.wiki.org/A_(b)", "https://en.wiki.org/A_(b)")},
        {"\"http://a.io/x\"", "&quot;" + link("http://a.io/x", "http://a.io/x") + "&quot;"},
        {"<https://a.io>", "&lt;" + link("https://a.io", "https://a.io") + "&gt;"},
        {"https://a.io/?a=1&b=2", link("https://a.io/?a=1&amp;b=2", "https://a.io/?a=1&amp;b=2")},
        {"mailto:ann@example.com,", link("mailto:ann@example.com", "mailto:ann@example.com") + ","},
        {"visit example.com today", "visit " + link("https://example.com", "example.com") + " today"},
        {"docs.rs/serde/", link("https://docs.rs/serde/", "docs.rs/serde/")},
        {"v1.2.3 and 3.14 and V2.0", "v1.2.3 and 3.14 and V2.0"},
        {"e.g. this", "e.g. this"},
        {"Example.COM a.b2", "Example.COM a.b2"},
        {"readme.md", link("https://readme.md", "readme.md")},
        {"a-.com -a.com", "a-.com -" + link("https://a.com", "a.com")},
        {"HTTPS://x.org", "HTTPS://" + link("https://x.org", "x.org")},
        {"ann@example.com", "ann@" + link("https://example.com", "example.com")},
        {"1.2.io", "1.2.io"},
        {"a1.2.io", link("https://a1.2.io", "a1.2.io")},
        {"123.456.io", "123.456.io"},
        {"x..y.com", "x.." + link("https://y.com", "y.com")},
        {"tail.com?!", link("https://tail.com", "tail.com") + "?!"},
        {"a\u00a0b.com", "a\u00a0" + link("https://b.com", "b.com")},
        {"ftp://host.org/f", "ftp://" + link("https://host.org/f", "host.org/f")},
    };
    for (const auto& c : cases) EXPECT_EQ(render_inline_text(c.input), c.expected) << c.input;
}

// The result pairs the kept head with the trimmed tail. ")." is dropped from "a.com)." because it
// has no "(", while "f(a.com)" keeps its balanced ")". All punctuation leaves an empty head.
TEST(TrimTrailingUrlPunctuation, Cases) {
    EXPECT_EQ(trim_trailing_url_punctuation("a.com).").first, "a.com");
    EXPECT_EQ(trim_trailing_url_punctuation("a.com).").second, ").");
    EXPECT_EQ(trim_trailing_url_punctuation("f(a.com)").first, "f(a.com)");
    EXPECT_EQ(trim_trailing_url_punctuation("x]}").first, "x");
    EXPECT_EQ(trim_trailing_url_punctuation("...").first, "");
}

// Each false case breaks one rule: no dot, a one-letter ending (a.c), a leading all-digit label
// (123.com, 1.2.3), a digit ending (v1.2), an empty label, a label starting with '-', an
// underscore, '@' or '://'.
TEST(LooksLikeBareDomain, Cases) {
    EXPECT_TRUE(looks_like_bare_domain("example.com"));
    EXPECT_TRUE(looks_like_bare_domain("a-b.example.org/path/"));
    EXPECT_FALSE(looks_like_bare_domain("1.2.3"));
    EXPECT_FALSE(looks_like_bare_domain("v1.2"));
    EXPECT_FALSE(looks_like_bare_domain("a@b.com"));
    EXPECT_FALSE(looks_like_bare_domain("x://y.com"));
    EXPECT_FALSE(looks_like_bare_domain("example"));
    EXPECT_FALSE(looks_like_bare_domain("a.c"));
    EXPECT_FALSE(looks_like_bare_domain("123.com"));
    EXPECT_FALSE(looks_like_bare_domain("a..com"));
    EXPECT_FALSE(looks_like_bare_domain("a.-b.com"));
    EXPECT_FALSE(looks_like_bare_domain("a_b.com"));
}

// The straightforward reading of the rules, position by position, as the
// reference for the shared-scan implementation.
std::string reference_inline(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    // Delimiters are space, \t through \r, both quote marks, '<', '>' and the two-byte UTF-8 NBSP
    // (C2 A0); `len` gives the delimiter's byte length.
    auto is_delim = [&text](std::size_t j, std::size_t& len) {
        const auto c = static_cast<unsigned char>(text[j]);
        len = 1;
        if (c == 0xC2 && j + 1 < text.size() && (static_cast<unsigned char>(text[j + 1]) == 0xA0)) {
            len = 2;
            return true;
        }
        return c == ' ' || (c >= '\t' && c <= '\r') || c == '"' || c == '\'' || c == '<' || c == '>';
    };
    // The byte at `from` is never tested, so a token is at least one byte long and runs up to the
    // next delimiter or the end of the text.
    auto token_end = [&](std::size_t from) {
        std::size_t j = from + 1, len = 1;
        while (j < text.size() && !is_delim(j, len)) ++j;
        return j;
    };
    auto emit_link = [&out](const std::string& prefix, std::string_view head) {
        out += "<a href=\"" + prefix + escape_html(head) + "\" target=\"_blank\" rel=\"noopener noreferrer\">" +
               escape_html(head) + "</a>";
    };
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        // Scheme prefixes are matched case-sensitively at any position, even in the middle of a
        // word.
        if (rest.starts_with("https://") || rest.starts_with("http://") || rest.starts_with("mailto:")) {
            const std::size_t e = token_end(i);
            auto [head, tail] = trim_trailing_url_punctuation(text.substr(i, e - i));
            emit_link("", head);
            out += escape_html(tail);
            i = e;
            continue;
        }
        const char c = text[i];
        // Only a token starting with an ASCII letter or digit may be a bare domain. Otherwise a
        // single character is emitted and the scan advances one byte, so later positions in the
        // same word are tried again: "-a.com" still links "a.com".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            const std::size_t e = token_end(i);
            auto [head, tail] = trim_trailing_url_punctuation(text.substr(i, e - i));
            if (looks_like_bare_domain(head)) {
                emit_link("https://", head);
                out += escape_html(tail);
                i = e;
                continue;
            }
        }
        // A newline keeps itself after the <br/>; a \r passes through as an ordinary character.
        if (c == '\n') {
            out += "<br/>\n";
        } else {
            out += escape_html(text.substr(i, 1));
        }
        ++i;
    }
    return out;
}

// The fixed seed makes the 20000 texts reproducible. Each text is up to 39 draws, and one draw in
// six is a piece, chosen to hit scheme prefixes, endings, version strings, NBSP bytes and empty
// labels. ASSERT stops at the first mismatch and prints its text.
TEST(RenderInlineText, AgreesWithThePlainReadingOnRandomText) {
    const std::string alphabet = "abcvV019.-/:@()[]{},;!? \n\"'<>&_hmtps";
    const char* pieces[] = {"https://", "http://", "mailto:", ".com", ".io", "://", "v1.2", "\xc2\xa0", "..", "-."};
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(rng() % 40);
        for (int k = 0; k < length; ++k) {
            if (rng() % 6 == 0) {
                text += pieces[rng() % std::size(pieces)];
            } else {
                text += alphabet[rng() % alphabet.size()];
            }
        }
        ASSERT_EQ(render_inline_text(text), reference_inline(text)) << text;
    }
}

TEST(RenderInlineText, LongWordsStayLinear) {
    // One word of 4 MB whose every position is a candidate: quadratic work
    // would take minutes here.
    std::string word;
    // 400000 copies of this 10-byte unit make 4,000,000 bytes with no delimiter, so the whole
    // input is one word. None of its characters is escaped and it never forms a link, so the
    // output must equal the input.
    for (int k = 0; k < 400000; ++k) word += "ab.cd.e1(x";
    const std::string html = render_inline_text(word);
    EXPECT_EQ(html, word);
    // Two million slashes precede "b.com", which is still found and linked, while everything
    // before it stays plain text.
    std::string slashes = "a" + std::string(2000000, '/') + "b.com";
    EXPECT_EQ(render_inline_text(slashes), "a" + std::string(2000000, '/') + link("https://b.com", "b.com"));
}

}  // namespace
}  // namespace vf::docs
