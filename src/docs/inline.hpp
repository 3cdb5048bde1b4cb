#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vf::docs {

// The one escaping of the renderer: & first, then < > " and '.
std::string escape_html(std::string_view text);
void append_escaped(std::string& out, std::string_view text);

// Running text as HTML: every character escaped, line feeds as "<br/>\n",
// web, mailto and bare-domain addresses as links opening in a new context.
// Linear in the text, however long its words.
std::string render_inline_text(std::string_view text);
void append_inline_text(std::string& out, std::string_view text);

// The candidate without its trailing punctuation (head) and the cut-off part
// (tail); head + tail == candidate.
std::pair<std::string_view, std::string_view> trim_trailing_url_punctuation(std::string_view candidate);

// True when a candidate head reads as a domain name (with an optional path).
bool looks_like_bare_domain(std::string_view head);

}  // namespace vf::docs
