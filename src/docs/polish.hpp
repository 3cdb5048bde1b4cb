#pragma once

#include <string>
#include <string_view>

#include "docs/page.hpp"

namespace vf::docs {

// The fixed style block that finishes a print page: table-of-contents layout
// with dotted leaders, plain links, cover details. Its element id is the
// marker of a polished page.
extern const std::string_view kPrintPolishBlock;
extern const std::string_view kPrintPolishMarker;

// The page with the polish block before its last "</head>" (or at its end
// when it has none); a page that already holds the marker is left as it is.
std::string polish_pdf_ready_html(std::string html);

// The same on a page kept as pieces, without joining it.
void polish_pdf_ready_parts(PageParts& page);

}  // namespace vf::docs
