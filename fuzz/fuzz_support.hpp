#pragma once
// Shared pieces of the fuzz targets: the input as text, and the checks that turn
// a broken property into a finding (an abort the fuzzer records with its input).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "support/json.hpp"
#include "support/json_parse.hpp"
#include "support/utf8.hpp"

namespace vf::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Sources reach the front end as valid UTF-8 (the file reader checks it). Other
// bytes are still run through, for memory safety, but the properties of the
// output are checked only for valid text.
inline bool is_source_text(std::string_view text) { return utf8::is_valid(text); }

// Ends the run as a finding when `holds` is false.
inline void require(bool holds, const char* property, std::string_view detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n%.*s\n", property, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// The error message of a failed result, empty for a success.
template <class R>
std::string_view message_of(const R& result) {
    return result.ok() ? std::string_view{} : std::string_view{result.error().message()};
}

// Text written by one of our JSON writers reads back (at any depth) and prints
// again to the same text; gives the tree read.
inline Json require_json_round_trip(const std::string& text, const char* what) {
    JsonParseOptions options;
    options.max_depth = static_cast<std::size_t>(-1);
    auto parsed = parse_json(text, options);
    require(parsed.ok(), what, message_of(parsed));
    require(to_pretty_json(*parsed) == text, what, "written text and re-printed text differ");
    return std::move(parsed).value();
}

// A failure carries a message, and the texts of an error about valid UTF-8
// input are valid UTF-8 (values quoted from the input are kept as written, so
// a message may hold the input's own line feeds).
inline void require_clear_error(const Error& error, std::string_view input, const char* what) {
    require(!error.message().empty(), what, "empty error message");
    if (!utf8::is_valid(input)) return;
    require(utf8::is_valid(error.message()), what, "error message is not valid UTF-8");
    for (const std::string& cause : error.causes()) {
        require(!cause.empty() && utf8::is_valid(cause), what, "empty or invalid cause");
    }
}

// The common check of a parse: an error is clear, and the document of valid
// text writes JSON (by `to_json`) that reads back. Returns that JSON text, or
// nothing when there was none to check.
template <class Document, class ToJson>
std::string check_document(std::string_view text, const Result<Document>& document, ToJson to_json, const char* what) {
    if (!document) {
        require_clear_error(document.error(), text, what);
        return {};
    }
    if (!is_source_text(text)) return {};
    std::string json = to_json(*document);
    require_json_round_trip(json, what);
    return json;
}

}  // namespace vf::fuzz
