// The Rust source reader of `recover rust`. Properties:
// - every text ends promptly (the fuzzer's timeout) with items or a clear
//   error: a syntax error that names its place, or the refusal of a text
//   past the parser's budget;
// - the text the grammar reads is rewritten in place: same length, the same
//   line breaks at the same offsets;
// - every item lies within the text, starts before it ends, and names only
//   items of the file as its children, each child once.
#include "recovery/rust_source.hpp"

#include <string>
#include <vector>

#include "fuzz_support.hpp"

namespace {

bool same_line_breaks(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] == '\n') != (b[i] == '\n')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    auto file = vf::recovery::parse_rust_source(text);
    // The file reader passes only UTF-8 on; other bytes are run through for
    // memory safety alone.
    if (!vf::fuzz::is_source_text(text)) return 0;
    if (!file) {
        vf::fuzz::require_clear_error(file.error(), text, "Rust source error");
        const std::string& message = file.error().message();
        vf::fuzz::require(message.starts_with("syntax error at line ") ||
                              message.starts_with("too complex to parse within its budget ("),
                          "Rust source error names its place or the budget", message);
        return 0;
    }
    // A leading byte-order mark is not part of the text the grammar reads.
    std::string_view body = text;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    vf::fuzz::require(same_line_breaks(vf::recovery::pre_read_rust_source(body), body),
                      "the grammar's text keeps every byte offset and line break");

    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    std::vector<int> parents(file->items.size(), 0);
    for (const std::size_t i : file->top_level) {
        vf::fuzz::require(i < file->items.size(), "top-level index in range");
        ++parents[i];
    }
    for (const auto& item : file->items) {
        const auto& span = item.span;
        vf::fuzz::require(span.start_line >= 1 && span.start_column >= 1, "span counts from 1");
        vf::fuzz::require(span.end_line <= lines, "span ends within the text");
        vf::fuzz::require(span.start_line < span.end_line ||
                              (span.start_line == span.end_line && span.start_column <= span.end_column),
                          "span starts before it ends");
        for (const std::size_t child : item.children) {
            vf::fuzz::require(child < file->items.size(), "child index in range");
            ++parents[child];
        }
    }
    for (const int count : parents) vf::fuzz::require(count == 1, "each item is listed once");
    return 0;
}
