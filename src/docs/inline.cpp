/*
 * Renders running text to escaped HTML and turns addresses into links. append_inline_text walks
 * the text; at a scheme prefix it links the whole whitespace-delimited token, and at a letter or
 * digit it measures the token and copies it escaped in one piece when it holds neither "." nor
 * ":". Otherwise each start position in the token is tried as a bare domain through
 * TokenCandidates. That class answers its tests from NextFinder scans that only move forward, plus
 * small caches per opener set, so trying every position stays linear. looks_like_bare_domain
 * applies tests of the same kind to a single string, without the shared scans.
 */
#include "docs/inline.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "support/utf8.hpp"

namespace vf::docs {

namespace {

// The fixed parts of every generated link; the target is escaped text placed between the first two
// pieces and repeated as the visible label.
constexpr std::string_view kLinkOpen = "<a href=\"";
constexpr std::string_view kLinkMiddle = "\" target=\"_blank\" rel=\"noopener noreferrer\">";
constexpr std::string_view kLinkClose = "</a>";
// Sentinel for "no index yet", used by the caches and finders below.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_trailing_punctuation(char c) { return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?'; }
// Matching opener and closer share a bit (( ) 1, [ ] 2, { } 4), so trimmed_end can test whether a
// closer's opener is present with one AND.
int opener_bit(char c) { return c == '(' ? 1 : c == '[' ? 2 : c == '{' ? 4 : 0; }
int closer_bit(char c) { return c == ')' ? 1 : c == ']' ? 2 : c == '}' ? 4 : 0; }

// Length of the token delimiter at `pos`, or 0 when the character there is
// none: white space and the characters " ' < >.
std::size_t delimiter_length(std::string_view text, std::size_t pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        // The ASCII range '\t'..'\r' covers tab, line feed, vertical tab, form feed and carriage
        // return.
        return (c == ' ' || (c >= '\t' && c <= '\r') || c == '"' || c == '\'' || c == '<' || c == '>') ? 1 : 0;
    }
    std::size_t next = pos;
    // decode moves next past the sequence, so next - pos is the byte length of a white-space
    // character.
    const char32_t cp = utf8::decode(text, next);
    return utf8::is_white_space(cp) ? next - pos : 0;
}

std::size_t char_length(std::string_view text, std::size_t pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    // The byte length comes from the lead byte alone and is clipped at the end of the text, so a
    // truncated sequence never reads past it.
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, text.size() - pos);
}

// End of the trimmed head of [start, end) when its openers are `openers`
// (bits of ( [ {); never below `start`.
std::size_t trimmed_end(std::string_view text, std::size_t start, std::size_t end, int openers) {
    // Example: with no "(" among the openers, "example.com)." loses "." and then ")", ending at
    // "example.com". With "(" present, the ")" stops the trim.
    while (end > start) {
        const char c = text[end - 1];
        if (is_trailing_punctuation(c)) {
            --end;
        } else if (const int bit = closer_bit(c); bit != 0 && (openers & bit) == 0) {
            --end;
        } else {
            break;
        }
    }
    return end;
}

void append_link(std::string& out, std::string_view target_prefix, std::string_view head) {
    out += kLinkOpen;
    out += target_prefix;
    append_escaped(out, head);
    out += kLinkMiddle;
    append_escaped(out, head);
    out += kLinkClose;
}

// The first index at or after a query that satisfies a test, for queries that
// never decrease: the scan only moves forward, so a whole run costs one pass.
struct NextFinder {
    std::size_t pos = kNone;

    template <class Pred>
    std::size_t next(std::size_t q, std::size_t end, Pred pred) {
        // A cached answer stays valid for any query up to it, because the predicate failed at
        // every index between the earlier query and pos. This holds only while queries do not
        // decrease and end and pred stay the same for a given finder.
        if (pos != kNone && q <= pos) return pos;
        std::size_t j = q;
        while (j < end && !pred(j)) ++j;
        pos = j;
        return pos;
    }
};

// The bare-domain candidates of one token. A rejected candidate moves the scan
// on by one character, so every position of a long word is a candidate; the
// tests below answer each in constant time on average by sharing one forward
// scan per kind of character over the whole token.
class TokenCandidates {
public:
    TokenCandidates(std::string_view text, std::size_t start, std::size_t end) : t_(text), s_(start), e_(end) {
        // Only the last opener of each kind matters: accept needs just whether one lies at or
        // after the candidate start.
        last_opener_.fill(kNone);
        for (std::size_t j = start; j < end; ++j) {
            const int bit = opener_bit(text[j]);
            if (bit != 0) last_opener_[bit == 1 ? 0 : bit == 2 ? 1 : 2] = j;
        }
        trimmed_.fill(kNone);
        stripped_.fill(kNone);
    }

    std::size_t end() const { return e_; }

    // The end of the accepted head when the candidate at `p` is a bare domain.
    std::optional<std::size_t> accept(std::size_t p) {
        int openers = 0;
        // The opener set of a candidate is the set of opener kinds found in [p, end). With three
        // kinds there are 8 possible sets, which sizes the trimmed_ and stripped_ caches.
        for (int k = 0; k < 3; ++k) {
            if (last_opener_[k] != kNone && last_opener_[k] >= p) openers |= 1 << k;
        }
        // The trimmed end depends only on the opener set, because the token bounds are fixed, so
        // it is computed at most once per set.
        if (trimmed_[openers] == kNone) trimmed_[openers] = trimmed_end(t_, s_, e_, openers);
        const std::size_t h = std::max(p, trimmed_[openers]);
        if (h == p) return std::nullopt;
        // No "@" and no "://" in the candidate.
        if (at_.next(p, e_, [this](std::size_t j) { return t_[j] == '@'; }) < h) return std::nullopt;
        // A "://" rejects only when all three of its characters lie in the head. With no match the
        // finder returns e_, and e_ + 3 never fits.
        if (scheme_.next(p, e_, [this](std::size_t j) { return t_.substr(j, 3) == "://"; }) + 3 <= h) {
            return std::nullopt;
        }
        // Trailing slashes off (the head starts with a letter or digit).
        if (stripped_[openers] == kNone) {
            std::size_t k = trimmed_[openers];
            while (k > s_ && t_[k - 1] == '/') --k;
            stripped_[openers] = k;
        }
        const std::size_t h2 = std::max(p, stripped_[openers]);
        if (h2 == p) return std::nullopt;
        // Dotted version numbers stay text.
        const std::size_t q = (t_[p] == 'v' || t_[p] == 'V') ? p + 1 : p;
        if (version_dot_.next(q, e_, [this](std::size_t j) { return t_[j] == '.'; }) < h2 &&
            version_other_.next(q, e_, [this](std::size_t j) { return !is_ascii_digit(t_[j]) && t_[j] != '.'; }) >=
                h2) {
            return std::nullopt;
        }
        // The host holds two or more labels.
        const std::size_t first_dot = dot_.next(p, e_, [this](std::size_t j) { return t_[j] == '.'; });
        const std::size_t slash = slash_.next(p, e_, [this](std::size_t j) { return t_[j] == '/'; });
        const std::size_t host_end = std::min(slash, h2);
        if (first_dot >= host_end) return std::nullopt;
        // Letters, digits, "-" and "." only (the cheap test first); no empty
        // label, no label that begins or ends with "-".
        if (bad_.next(p, e_, [this](std::size_t j) { return !is_ascii_alnum(t_[j]) && t_[j] != '-' && t_[j] != '.'; }) <
            host_end) {
            return std::nullopt;
        }
        const char last = t_[host_end - 1];
        if (last == '.' || last == '-') return std::nullopt;
        // A ".." or ".-" or "-." pair whose second character lies inside the host means an empty
        // label, or a label that starts or ends with "-".
        if (pair_.next(p, e_,
                       [this](std::size_t j) {
                           if (j + 1 >= e_) return false;
                           const char a = t_[j];
                           const char b = t_[j + 1];
                           return (a == '.' && (b == '.' || b == '-')) || (a == '-' && b == '.');
                       }) +
                1 <
            host_end) {
            return std::nullopt;
        }
        // The last label is two or more lower-case letters.
        const std::size_t last_dot = last_dot_before(host_end, p);
        if (!last_label_ok(last_dot + 1, host_end)) return std::nullopt;
        // The first label holds a letter.
        if (letter_.next(p, e_, [this](std::size_t j) { return is_ascii_letter(t_[j]); }) >= first_dot) {
            return std::nullopt;
        }
        // The returned end is h, before the trailing slashes were stripped, so the link keeps
        // them. For "example.com/," the link text is "example.com/" and "," follows as plain text.
        return h;
    }

private:
    // The last "." in [p, x); one exists (the host holds a dot). Results are
    // kept per end, so each stretch is scanned once.
    std::size_t last_dot_before(std::size_t x, std::size_t p) {
        // An entry is reused only when its dot still lies inside the current candidate; otherwise
        // the stretch is scanned again and stored in the next slot of the 8-entry ring.
        for (auto& [end, dot] : dot_cache_) {
            if (end == x && dot != kNone && dot >= p) return dot;
        }
        std::size_t j = x;
        while (j > p && t_[j - 1] != '.') --j;
        const std::size_t dot = j - 1;
        dot_cache_[dot_next_] = {x, dot};
        dot_next_ = (dot_next_ + 1) % dot_cache_.size();
        return dot;
    }

    bool last_label_ok(std::size_t from, std::size_t to) {
        // A one-entry memo: consecutive candidates of one token usually share the same last label.
        if (from == label_from_ && to == label_to_) return label_ok_;
        label_from_ = from;
        label_to_ = to;
        label_ok_ = to - from >= 2 && std::all_of(t_.begin() + static_cast<std::ptrdiff_t>(from),
                                                  t_.begin() + static_cast<std::ptrdiff_t>(to), is_lower);
        return label_ok_;
    }

    std::string_view t_;
    std::size_t s_;
    std::size_t e_;
    std::array<std::size_t, 3> last_opener_{};
    std::array<std::size_t, 8> trimmed_{};
    std::array<std::size_t, 8> stripped_{};
    NextFinder at_, scheme_, version_dot_, version_other_, dot_, slash_, bad_, pair_, letter_;
    std::array<std::pair<std::size_t, std::size_t>, 8> dot_cache_{};
    std::size_t dot_next_ = 0;
    std::size_t label_from_ = kNone;
    std::size_t label_to_ = kNone;
    bool label_ok_ = false;
};

}  // namespace

// Runs of unchanged bytes are copied with one append each. Only five ASCII bytes are replaced, so
// bytes of multi-byte UTF-8 characters always pass through. Example: "a<b" becomes "a&lt;b".
void append_escaped(std::string& out, std::string_view text) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '"':
                entity = "&quot;";
                break;
            case '\'':
                entity = "&#39;";
                break;
            default:
                continue;
        }
        out.append(text.substr(plain, i - plain));
        out += entity;
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

std::pair<std::string_view, std::string_view> trim_trailing_url_punctuation(std::string_view candidate) {
    int openers = 0;
    for (const char c : candidate) openers |= opener_bit(c);
    const std::size_t end = trimmed_end(candidate, 0, candidate.size(), openers);
    return {candidate.substr(0, end), candidate.substr(end)};
}

bool looks_like_bare_domain(std::string_view head) {
    if (head.find('@') != std::string_view::npos || head.find("://") != std::string_view::npos) return false;
    // Unlike TokenCandidates, this version also strips leading slashes.
    auto strip_slashes = [](std::string_view v) {
        while (!v.empty() && v.front() == '/') v.remove_prefix(1);
        while (!v.empty() && v.back() == '/') v.remove_suffix(1);
        return v;
    };
    const std::string_view stripped = strip_slashes(head);
    if (!stripped.empty()) {
        std::string_view rest = stripped;
        if (rest.front() == 'v' || rest.front() == 'V') rest.remove_prefix(1);
        if (rest.find('.') != std::string_view::npos &&
            std::all_of(rest.begin(), rest.end(), [](char c) { return is_ascii_digit(c) || c == '.'; })) {
            return false;
        }
    }
    if (stripped.empty() || stripped.find('.') == std::string_view::npos) return false;
    // Example: "docs.example.org/x" gives the host "docs.example.org" and the labels docs, example
    // and org.
    const std::string_view host = stripped.substr(0, stripped.find('/'));
    std::vector<std::string_view> labels;
    for (std::size_t from = 0;;) {
        const std::size_t dot = host.find('.', from);
        labels.push_back(host.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        if (dot == std::string_view::npos) break;
        from = dot + 1;
    }
    if (labels.size() < 2) return false;
    const std::string_view tld = labels.back();
    if (tld.size() < 2 || !std::all_of(tld.begin(), tld.end(), is_lower)) return false;
    if (std::none_of(labels.front().begin(), labels.front().end(), is_ascii_letter)) return false;
    for (const std::string_view label : labels) {
        if (label.empty() || label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(), [](char c) { return is_ascii_alnum(c) || c == '-'; })) {
            return false;
        }
    }
    return true;
}

void append_inline_text(std::string& out, std::string_view text) {
    const std::size_t n = text.size();
    // The token memo lets every position inside one token reuse a single measurement; positions at
    // or past token_end measure again.
    std::size_t token_end = 0;  // valid for positions before it
    bool token_plain = false;   // the token holds neither "." nor ":"
    auto end_of_token = [&](std::size_t i) {
        if (i < token_end) return token_end;
        bool plain = true;
        std::size_t j = i;
        // The do-while consumes at least one character, so a token never has zero length.
        do {
            const char cj = text[j];
            if (cj == '.' || cj == ':') plain = false;
            j += char_length(text, j);
        } while (j < n && delimiter_length(text, j) == 0);
        token_end = j;
        token_plain = plain;
        return j;
    };
    std::optional<TokenCandidates> candidates;
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        // A scheme token is linked as written after trimming, its trailing punctuation is escaped
        // after the link, and the scan resumes after the token.
        if ((c == 'h' || c == 'm') &&
            (text.substr(i, 8) == "https://" || text.substr(i, 7) == "http://" || text.substr(i, 7) == "mailto:")) {
            const std::size_t e = end_of_token(i);
            const auto [head, tail] = trim_trailing_url_punctuation(text.substr(i, e - i));
            append_link(out, "", head);
            append_escaped(out, tail);
            i = e;
            continue;
        }
        if (is_ascii_alnum(c)) {
            const std::size_t e = end_of_token(i);
            if (token_plain) {
                // Without "." no bare domain, without ":" no scheme link:
                // the rest of the token is plain text.
                append_escaped(out, text.substr(i, e - i));
                i = e;
                continue;
            }
            // One TokenCandidates serves every position of a token, so the finders see start
            // positions that only increase. A token with a different end gets a fresh instance.
            if (!candidates || candidates->end() != e) candidates.emplace(text, i, e);
            if (const auto h = candidates->accept(i)) {
                append_link(out, "https://", text.substr(i, *h - i));
                append_escaped(out, text.substr(*h, e - *h));
                i = e;
                continue;
            }
        }
        // Rejected candidates land here and advance by one character, so the next letter of the
        // same word is tried as a start. Non-ASCII characters are copied whole, without escaping.
        if (c == '\n') {
            out += "<br/>\n";
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x80) {
            append_escaped(out, text.substr(i, 1));
            ++i;
        } else {
            const std::size_t len = char_length(text, i);
            out.append(text.substr(i, len));
            i += len;
        }
    }
}

std::string render_inline_text(std::string_view text) {
    std::string out;
    // The extra eighth is headroom for entities and link markup.
    out.reserve(text.size() + text.size() / 8);
    append_inline_text(out, text);
    return out;
}

}  // namespace vf::docs
