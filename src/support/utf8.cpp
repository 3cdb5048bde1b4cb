/*
 * Checks, decodes and encodes UTF-8 and trims Unicode white space. sequence_length holds the one
 * validity rule. is_valid runs it after skipping ASCII runs, and lossy runs it byte by byte to
 * replace bad bytes with U+FFFD. decode and count_code_points assume valid text and check nothing.
 * trim_start decodes forward from the front, and trim_end steps back over continuation bytes to
 * each lead byte before decoding.
 */
#include "support/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace vf::utf8 {

std::size_t sequence_length(std::string_view text, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    // lo and hi bound the second byte only. They narrow for lead E0 (no overlongs below U+0800),
    // ED (no surrogates U+D800..U+DFFF), F0 (no overlongs below U+10000) and F4 (nothing above
    // U+10FFFF).
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only start overlong two-byte forms of ASCII, so two-byte leads start at C2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // A continuation byte (80..BF), C0, C1 or F5..FF starts no sequence.
        return 0;
    }
    // This is checked before any byte past the lead is read, so a sequence cut off by the end of
    // the text is rejected instead of read out of bounds.
    if (pos + len > text.size()) return 0;
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    if (b1 < lo || b1 > hi) return 0;
    // The third and fourth bytes only need to be continuation bytes. The narrowed range applies to
    // the second byte alone.
    for (std::size_t i = 2; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return len;
}

bool is_valid(std::string_view text) {
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        // Fast path over ASCII runs, eight bytes at a time.
        while (pos + 8 <= n) {
            // memcpy reads eight unaligned bytes. Any set high bit ends the fast path, and the
            // byte loop below finds the exact byte.
            std::uint64_t word;
            std::memcpy(&word, text.data() + pos, sizeof word);
            if (word & 0x8080808080808080u) break;
            pos += 8;
        }
        while (pos < n && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
        // The text ended inside an ASCII run.
        if (pos >= n) break;
        const std::size_t len = sequence_length(text, pos);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

char32_t decode(std::string_view text, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // The lead byte's high bits give the length. A sequence cut short by the end of the text is
    // shortened so no byte past the end is read. Example: E2 82 AC gives len 3 and cp 0x2, then
    // (0x2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
    std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    if (pos + len > text.size()) len = text.size() - pos;
    char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    pos += len;
    return cp;
}

std::string lossy(std::string_view text) {
    // Valid text is copied whole. The byte loop below runs only when something is malformed.
    if (is_valid(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = sequence_length(text, pos);
        // Each byte that starts no sequence becomes one EF BF BD, and the scan resumes at the very
        // next byte. So F0 9F 98 followed by 'A' gives three replacements and then 'A'.
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
        } else {
            out.append(text, pos, len);
            pos += len;
        }
    }
    return out;
}

void append(std::string& out, char32_t cp) {
    // Each bound is the first code point that needs one more byte. U+20AC takes the three-byte
    // branch and gives E2 82 AC.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    // Every byte that is not a continuation byte (10xxxxxx) is counted, which is one per code
    // point in valid text.
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool is_white_space(char32_t cp) {
    // Up to U+0020, only tab through carriage return and space qualify. Nothing else below U+0085
    // does.
    if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
    if (cp < 0x85) return false;
    return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string_view trim_start(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        // decode advances a copy, so pos moves only past white space and the first other character
        // is kept.
        if (!is_white_space(decode(text, next))) break;
        pos = next;
    }
    return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        // Continuation bytes are skipped back to the lead byte of the last code point. start stops
        // at 0, so it never goes before the text.
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        if (!is_white_space(decode(text, probe))) break;
        end = start;
    }
    return text.substr(0, end);
}

// trim_end works on what trim_start left.
std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

// Only bytes A-Z change. Every byte of a multi-byte sequence is 0x80 or above, so such sequences
// pass through unchanged.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace vf::utf8
