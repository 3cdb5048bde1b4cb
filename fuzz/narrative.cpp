// The narrative parser: title block, cover, sections and lists, and the
// narrative tree's JSON form.
#include "fuzz_support.hpp"
#include "narrative_ast/document.hpp"
#include "parser/parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    auto document = vf::parser::parse_text(text);
    if (!document) {
        vf::fuzz::require_clear_error(document.error(), text, "narrative parse error");
        return 0;
    }
    if (!vf::fuzz::is_source_text(text)) return 0;
    vf::fuzz::require_json_round_trip(vf::narrative::to_json_text(*document), "narrative tree JSON");
    return 0;
}
