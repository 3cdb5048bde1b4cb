#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vf {

// The double-quoted string forms of JSON and of TOML basic strings. Both write
// \" \\ \b \t \n \f \r and every other control character as \u00XX; a TOML
// basic string also escapes DEL, which TOML does not allow as written, and
// takes upper-case hex digits.
enum class QuotedForm { JsonString, TomlBasicString };

// Appends `text` to `out` between double quotes, escaped in `Form`.
template <QuotedForm Form>
void append_quoted(std::string& out, std::string_view text) {
    static constexpr std::string_view kHex = Form == QuotedForm::JsonString ? "0123456789abcdef" : "0123456789ABCDEF";
    static constexpr auto kEscaped = [] {
        std::array<bool, 256> table{};
        for (std::size_t c = 0; c < 0x20; ++c) table[c] = true;
        table['"'] = true;
        table['\\'] = true;
        if (Form == QuotedForm::TomlBasicString) table[0x7f] = true;
        return table;
    }();
    out.push_back('"');
    // Runs of bytes that need no escape are copied whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!kEscaped[c]) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

}  // namespace vf
