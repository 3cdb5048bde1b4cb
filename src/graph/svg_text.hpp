#pragma once

#include <string>
#include <string_view>

namespace vf::graph {

// `text` with every sequence that is not well-formed UTF-8 replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

// Text made safe for XML character data and attribute values: "&", "<", ">",
// quotation mark and apostrophe become entities, and every character that XML
// 1.0 does not allow in a document (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF, and bytes that are not UTF-8)
// becomes U+FFFD, so no model text can make the document ill-formed.
std::string xml_escape(std::string_view text);
void append_xml_escaped(std::string& out, std::string_view text);

// A node id as an XML id fragment: ASCII letters, digits, "-" and "_" stay,
// every other character becomes one "_". Not unique.
std::string svg_id(std::string_view text);

}  // namespace vf::graph
