/*
 * Injects a style block for the print-ready page, once: the block's id equals the marker, so a
 * page already holding the marker is left unchanged. The block goes before the last "</head>", or
 * at the end when there is none. polish_pdf_ready_html works on a whole string;
 * polish_pdf_ready_parts does the same on PageParts without joining them, using scan_pieces to
 * find matches that cross piece boundaries.
 */
#include "docs/polish.hpp"

#include <optional>

namespace vf::docs {

const std::string_view kPrintPolishMarker = "pwz-build-pdf-polish";

// The TOC rules apply inside @media print only, while the cover rules at the end sit outside it
// and apply on screen too.
const std::string_view kPrintPolishBlock =
    "\n"
    "<style id=\"pwz-build-pdf-polish\">\n"
    "/* Build-pdf polish: target the actual PDF TOC classes emitted by the renderer.\n"
    "   The older .toc-page/.table-of-contents selectors do not catch this output. */\n"
    "@media print {\n"
    "  .pwz-pdf-toc,\n"
    "  .pwz-pdf-toc * {\n"
    "    -webkit-print-color-adjust: exact;\n"
    "    print-color-adjust: exact;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc {\n"
    "    width: 100%;\n"
    "    margin: 0;\n"
    "    padding: 0;\n"
    "    color: #111;\n"
    "    font-family: var(--font-sans, var(--font-family-base, Arial, Helvetica, sans-serif));\n"
    "    font-size: 11pt;\n"
    "    text-transform: uppercase;\n"
    "    break-after: page;\n"
    "    page-break-after: always;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-title {\n"
    "    margin: 0 0 13mm 0;\n"
    "    color: #111 !important;\n"
    "    font-size: 22pt;\n"
    "    line-height: 1.1;\n"
    "    font-weight: 800;\n"
    "    text-align: left;\n"
    "    text-transform: none;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-list {\n"
    "    margin: 0 !important;\n"
    "    padding: 0 !important;\n"
    "    list-style: none !important;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-item {\n"
    "    margin: 0 0 2.0mm 0 !important;\n"
    "    padding: 0 !important;\n"
    "    break-inside: avoid-page;\n"
    "    page-break-inside: avoid;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-link,\n"
    "  .pwz-pdf-toc-link:visited,\n"
    "  .pwz-pdf-toc-link:hover,\n"
    "  .pwz-pdf-toc-link:active {\n"
    "    display: flex;\n"
    "    align-items: baseline;\n"
    "    width: 100%;\n"
    "    color: #111 !important;\n"
    "    text-decoration: none !important;\n"
    "    -webkit-text-decoration-color: transparent !important;\n"
    "    text-decoration-color: transparent !important;\n"
    "    line-height: 1.28;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-secnum {\n"
    "    flex: 0 0 auto;\n"
    "    min-width: 16mm;\n"
    "    margin-right: 2mm;\n"
    "    white-space: nowrap;\n"
    "    font-weight: 700;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-text {\n"
    "    flex: 0 1 auto;\n"
    "    min-width: 0;\n"
    "    word-break: break-word;\n"
    "    font-weight: 700;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-link::after {\n"
    "    content: \"\";\n"
    "    flex: 1 1 auto;\n"
    "    min-width: 6mm;\n"
    "    margin-left: 2mm;\n"
    "    border-bottom: 1px dotted #999;\n"
    "    transform: translateY(-1.4mm);\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-item.lvl-2 {\n"
    "    margin-left: 8mm !important;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-item.lvl-3 {\n"
    "    margin-left: 16mm !important;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-item.lvl-4 {\n"
    "    margin-left: 24mm !important;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-item.lvl-1 {\n"
    "    margin-top: 3.0mm !important;\n"
    "  }\n"
    "\n"
    "  .pwz-pdf-toc-item.lvl-1:first-of-type {\n"
    "    margin-top: 0 !important;\n"
    "  }\n"
    "\n"
    "  .pwz-content a,\n"
    "  .pwz-content a:visited {\n"
    "    color: #111 !important;\n"
    "    text-decoration: none !important;\n"
    "  }\n"
    "}\n"
    "\n"
    ".pwz-cover .cover-description,\n"
    ".cover .cover-description {\n"
    "  z-index: 3;\n"
    "}\n"
    "\n"
    ".pwz-cover .cover-date,\n"
    ".cover .cover-date {\n"
    "  right: 0;\n"
    "  bottom: 11mm;\n"
    "  width: 36mm;\n"
    "  min-height: 9mm;\n"
    "  padding: 2.2mm 4mm 1.8mm 4mm;\n"
    "  border-radius: 2mm 0 0 2mm;\n"
    "  background: #e5fe27;\n"
    "  text-align: center;\n"
    "  line-height: 1.1;\n"
    "  z-index: 4;\n"
    "}\n"
    "</style>\n";

// rfind picks the last "</head>", so the block lands after any earlier head text.
std::string polish_pdf_ready_html(std::string html) {
    if (html.find(kPrintPolishMarker) != std::string::npos) return html;
    const std::size_t head = html.rfind("</head>");
    if (head == std::string::npos) {
        html += kPrintPolishBlock;
    } else {
        html.insert(head, kPrintPolishBlock);
    }
    return html;
}

namespace {

// Start offsets (in the joined text) of the occurrences of `needle` across the
// pieces, matches that straddle piece boundaries included. Calls `found` for
// each, left to right; linear in the page.
template <typename Found>
void scan_pieces(const std::vector<std::string_view>& pieces, std::string_view needle, Found found) {
    std::string carry;  // the last needle.size() - 1 bytes seen, for boundary matches
    std::size_t offset = 0;
    for (const std::string_view piece : pieces) {
        if (!carry.empty()) {
            std::string seam = carry;
            seam.append(piece.substr(0, needle.size() - 1));
            // Only matches starting inside carry are reported here; those starting in the piece
            // are found by the next loop. With needle "</head>" and pieces "ab</he", "ad>x": carry
            // is "ab</he", the seam "ab</head>x" matches at 2, below 6, giving offset 6 - 6 + 2 =
            // 2 in the joined text.
            for (std::size_t at = seam.find(needle); at != std::string::npos && at < carry.size();
                 at = seam.find(needle, at + 1)) {
                found(offset - carry.size() + at);
            }
        }
        for (std::size_t at = piece.find(needle); at != std::string_view::npos; at = piece.find(needle, at + 1)) {
            found(offset + at);
        }
        // Carry keeps the last needle.size() - 1 bytes across pieces, so short pieces are appended
        // and trimmed at the front; one byte less than the needle suffices because a complete
        // match was already reported.
        const std::size_t keep = needle.size() - 1;
        if (piece.size() >= keep) {
            carry.assign(piece.substr(piece.size() - keep));
        } else {
            carry.append(piece);
            if (carry.size() > keep) carry.erase(0, carry.size() - keep);
        }
        offset += piece.size();
    }
}

}  // namespace

void polish_pdf_ready_parts(PageParts& page) {
    bool marked = false;
    // Any occurrence of the marker anywhere stops the polish, so repeated calls add the block
    // once.
    scan_pieces(page.pieces, kPrintPolishMarker, [&marked](std::size_t) { marked = true; });
    if (marked) return;
    std::optional<std::size_t> last;
    // Keeps the last occurrence, like rfind in the string version. The block view refers to a
    // string literal, so it needs no slot in page.owned.
    scan_pieces(page.pieces, "</head>", [&last](std::size_t at) { last = at; });
    if (!last) {
        page.pieces.push_back(kPrintPolishBlock);
        return;
    }
    // Split the piece that holds the offset and put the block in between.
    std::vector<std::string_view> pieces;
    // Splitting one piece adds at most two entries.
    pieces.reserve(page.pieces.size() + 2);
    std::size_t offset = 0;
    bool placed = false;
    for (const std::string_view piece : page.pieces) {
        // The piece holding the tag's first byte is split there; a cut of 0 adds no empty piece.
        // An offset of 40 in a piece spanning 30 to 50 yields its first 10 bytes, the block, then
        // the other 10 bytes, starting with the tag.
        if (!placed && *last < offset + piece.size()) {
            const std::size_t cut = *last - offset;
            if (cut > 0) pieces.push_back(piece.substr(0, cut));
            pieces.push_back(kPrintPolishBlock);
            pieces.push_back(piece.substr(cut));
            placed = true;
        } else {
            pieces.push_back(piece);
        }
        offset += piece.size();
    }
    page.pieces = std::move(pieces);
}

}  // namespace vf::docs
