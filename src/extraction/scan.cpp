#include "extraction/scan.hpp"

#include <cstddef>

#include "extraction/messages.hpp"
#include "support/utf8.hpp"

namespace vf::extraction {

namespace {

constexpr std::string_view kEnvelope = "  ";
constexpr std::string_view kMixedBodyIndent = "    ";
constexpr std::string_view kStandaloneBodyIndent = "  ";

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Walks the lines of a text in place: cut at line feeds, a carriage return
// right before a line feed dropped with it, no empty line after a final line
// ending.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) { load(0); }

    bool at_end() const { return start_ >= text_.size(); }
    std::string_view line() const { return line_; }
    std::uint64_t number() const { return number_; }
    void advance() {
        ++number_;
        load(next_);
    }

    // Looks past the run of empty lines that starts at the current line:
    // returns the number of empty lines and whether a non-empty line follows
    // that begins with `indent`. Does not move.
    std::size_t empty_run(std::string_view indent, bool& continues) const {
        std::size_t count = 0;
        std::size_t pos = start_;
        for (;;) {
            if (pos >= text_.size()) {
                continues = false;
                return count;
            }
            const std::size_t end = line_end(pos);
            std::size_t content_end = end;
            if (content_end > pos && text_[content_end - 1] == '\r' && end < text_.size()) --content_end;
            if (content_end > pos) {
                continues = text_.substr(pos, content_end - pos).starts_with(indent);
                return count;
            }
            ++count;
            pos = end + 1;
        }
    }

private:
    std::size_t line_end(std::size_t pos) const {
        const std::size_t lf = text_.find('\n', pos);
        return lf == std::string_view::npos ? text_.size() : lf;
    }
    void load(std::size_t pos) {
        start_ = pos;
        if (pos >= text_.size()) {
            line_ = {};
            next_ = pos;
            return;
        }
        const std::size_t end = line_end(pos);
        std::size_t content_end = end;
        if (end < text_.size() && content_end > pos && text_[content_end - 1] == '\r') --content_end;
        line_ = text_.substr(pos, content_end - pos);
        next_ = end + 1;
    }

    std::string_view text_;
    std::size_t start_ = 0;
    std::size_t next_ = 0;
    std::uint64_t number_ = 1;
    std::string_view line_;
};

// Collects the region whose header is the cursor's line into `region`
// (`strip` characters removed from every line), leaving the cursor on the
// line that ended it. `on_blanked` runs once for every line taken.
template <class OnBlanked>
void collect_region(LineCursor& cursor, std::string_view body_indent, std::size_t strip, SemanticRegion& region,
                    OnBlanked&& on_blanked) {
    region.text.assign(cursor.line().substr(strip));
    region.start_line = cursor.number();
    std::uint64_t last = cursor.number();
    on_blanked();
    cursor.advance();
    while (!cursor.at_end()) {
        const std::string_view line = cursor.line();
        if (line.starts_with(body_indent)) {
            region.text.push_back('\n');
            region.text.append(line.substr(strip));
            last = cursor.number();
            on_blanked();
            cursor.advance();
            continue;
        }
        if (!line.empty()) break;
        // A run of empty lines stays in the region only when the next
        // non-empty line continues the body.
        bool continues = false;
        const std::size_t empties = cursor.empty_run(body_indent, continues);
        if (!continues) break;
        for (std::size_t k = 0; k < empties; ++k) {
            region.text.push_back('\n');
            on_blanked();
            cursor.advance();
        }
        last = cursor.number() - 1;
    }
    region.end_line = last;
}

}  // namespace

std::vector<std::string_view> split_source_lines(std::string_view source) {
    std::vector<std::string_view> lines;
    for (LineCursor cursor(source); !cursor.at_end(); cursor.advance()) lines.push_back(cursor.line());
    return lines;
}

bool is_declaration_header(std::string_view line, std::string_view prefix) {
    if (line.size() <= prefix.size() || !line.starts_with(prefix)) return false;
    if (line.back() != ':') return false;
    const std::string_view name = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (name.empty()) return false;
    // The first character must be a letter or an underscore, which also rules
    // out white space right after the prefix.
    if (!is_ascii_letter(name.front()) && name.front() != '_') return false;
    for (const char c : name) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_') return false;
    }
    return true;
}

bool is_numbered_heading(std::string_view line) {
    if (line.empty()) return false;
    std::size_t pos = 0;
    if (utf8::is_white_space(utf8::decode(line, pos))) return false;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    std::string_view number = line.substr(0, space);
    while (!number.empty() && number.back() == '.') number.remove_suffix(1);
    if (number.empty()) return false;
    bool piece_empty = true;
    for (const char c : number) {
        if (c == '.') {
            if (piece_empty) return false;
            piece_empty = true;
        } else if (is_ascii_digit(c)) {
            piece_empty = false;
        } else {
            return false;
        }
    }
    return !piece_empty;
}

Status for_each_mixed_region(std::string_view source, std::string* narrative, const RegionVisitor& on_region) {
    if (narrative != nullptr) {
        narrative->clear();
        narrative->reserve(source.size() + 1);
    }
    // Narrative lines are appended with a line feed before every line but the first.
    bool first_line = true;
    auto add_narrative = [&](std::string_view line) {
        if (narrative == nullptr) return;
        if (!first_line) narrative->push_back('\n');
        first_line = false;
        narrative->append(line);
    };

    // Declarations count only from the first numbered heading on.
    bool gate_passed = false;
    SemanticRegion region;
    LineCursor cursor(source);
    while (!cursor.at_end()) {
        const std::string_view line = cursor.line();
        if (!gate_passed) gate_passed = is_numbered_heading(line);
        if (!gate_passed || !is_declaration_header(line, kEnvelope)) {
            add_narrative(line);
            cursor.advance();
            continue;
        }
        collect_region(cursor, kMixedBodyIndent, kEnvelope.size(), region, [&] { add_narrative({}); });
        if (auto status = on_region(region); !status) return status;
    }
    if (narrative != nullptr && !source.empty() && source.back() == '\n') narrative->push_back('\n');
    return {};
}

MixedSourceScan scan_mixed_source(std::string_view source) {
    MixedSourceScan scan;
    const auto status = for_each_mixed_region(source, &scan.narrative, [&scan](const SemanticRegion& region) {
        scan.regions.push_back(region);
        return Status{};
    });
    (void)status;  // the visitor never fails
    return scan;
}

Status for_each_standalone_region(std::string_view source, const RegionVisitor& on_region) {
    SemanticRegion region;
    LineCursor cursor(source);
    while (!cursor.at_end()) {
        const std::string_view line = cursor.line();
        if (utf8::is_blank(line)) {
            cursor.advance();
            continue;
        }
        if (!is_declaration_header(line, {}))
            return Error(messages::format(messages::Message::ExpectedHeader, {std::to_string(cursor.number())}));
        collect_region(cursor, kStandaloneBodyIndent, 0, region, [] {});
        if (auto status = on_region(region); !status) return status;
    }
    return {};
}

}  // namespace vf::extraction
