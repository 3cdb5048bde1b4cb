/*
 * Makes model text fit for XML and for id fragments with one byte walk. The walk tells ASCII bytes
 * from longer well-formed characters and turns each byte that starts no well-formed sequence into
 * U+FFFD. append_xml_escaped escapes into the caller's string, and xml_escape wraps it with a
 * fresh one. svg_id keeps a small ASCII set and maps the rest to underscores, and lossy_utf8
 * forwards to utf8::lossy.
 */
#include "graph/svg_text.hpp"

#include <cstddef>

#include "support/utf8.hpp"

namespace vf::graph {

namespace {

constexpr std::string_view kReplacement = "\uFFFD";

// Calls `ascii(c)` for each ASCII byte, `other(sequence)` for each other
// well-formed character and `other(U+FFFD)` for each byte that starts none.
template <class Ascii, class Other>
void for_each_character(std::string_view text, Ascii&& ascii, Other&& other) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            ascii(static_cast<char>(lead));
            ++pos;
            continue;
        }
        const std::size_t length = utf8::sequence_length(text, pos);
        if (length == 0) {
            other(kReplacement);
            // Only one byte is skipped when sequence_length rejects a lead, so the byte after it
            // is read again on its own: a stray lead byte before 'a' gives U+FFFD, then 'a'.
            ++pos;
        } else {
            other(text.substr(pos, length));
            pos += length;
        }
    }
}

}  // namespace

std::string lossy_utf8(std::string_view text) { return utf8::lossy(text); }

void append_xml_escaped(std::string& out, std::string_view text) {
    for_each_character(
        text,
        [&](char c) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                // Tab, line feed and carriage return are the only control characters XML 1.0
                // accepts, so they pass through unchanged.
                case '\t':
                case '\n':
                case '\r':
                    out += c;
                    break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        out += kReplacement;
                    } else {
                        out += c;
                    }
            }
        },
        [&](std::string_view sequence) {
            // U+FFFE and U+FFFF are no XML characters either.
            if (sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF") {
                out += kReplacement;
            } else {
                out += sequence;
            }
        });
}

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_xml_escaped(out, text);
    return out;
}

std::string svg_id(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_character(
        text,
        [&](char c) {
            const bool keep =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
            out += keep ? c : '_';
        },
        [&](std::string_view) { out += '_'; });
    return out;
}

}  // namespace vf::graph
