// The narrative parser: title block, cover, sections and lists, and the
// narrative tree's JSON form.
#include "fuzz_support.hpp"
#include "narrative_ast/document.hpp"
#include "parser/parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    vf::fuzz::check_document(
        text, vf::parser::parse_text(text), [](const auto& d) { return vf::narrative::to_json_text(d); },
        "narrative parse");
    return 0;
}
