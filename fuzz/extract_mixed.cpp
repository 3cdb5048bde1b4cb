// Mixed-source extraction: the semantic document of a source with narrative
// text and indented declaration regions, and its JSON form.
#include "builder/extract.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    auto document = vf::builder::extract_semantics(text);
    if (!document) {
        vf::fuzz::require_clear_error(document.error(), text, "mixed extraction error");
        return 0;
    }
    if (!vf::fuzz::is_source_text(text)) return 0;
    vf::fuzz::require_json_round_trip(vf::builder::to_json_text(*document), "semantic document JSON");
    return 0;
}
