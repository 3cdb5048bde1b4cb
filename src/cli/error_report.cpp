/*
 * Renders an Error as the report text, with the top message first and then each cause. Multi-line
 * causes keep their continuation lines aligned under the first line.
 */
#include "cli/error_report.hpp"

#include <cstdio>

namespace vf::cli {

namespace {

// Appends `text`, putting `indent` after every line break.
void append_indented(std::string& out, const std::string& text, const std::string& indent) {
    for (char c : text) {
        out.push_back(c);
        // A trailing newline in a cause also gets an indent, which comes before the newline added
        // afterwards.
        if (c == '\n') out += indent;
    }
}

}  // namespace

std::string format_error_report(const Error& error) {
    std::string out = "Error: " + error.message() + "\n";
    const auto& causes = error.causes();
    if (causes.empty()) return out;
    out += "\nCaused by:\n";
    if (causes.size() == 1) {
        out += "    ";
        append_indented(out, causes[0], "    ");
        out += "\n";
        return out;
    }
    for (std::size_t i = 0; i < causes.size(); ++i) {
        char index[32];
        // The index is right-aligned in five characters; cause 3 gives "    3: ", seven
        // characters, which matches the seven-space continuation indent.
        std::snprintf(index, sizeof index, "%5zu: ", i);
        out += index;
        append_indented(out, causes[i], "       ");
        out += "\n";
    }
    return out;
}

}  // namespace vf::cli
