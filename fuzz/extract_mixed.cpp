// Mixed-source extraction: the semantic document of a source with narrative
// text and indented declaration regions, and its JSON form.
#include "extraction/extract.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    vf::fuzz::check_document(
        text, vf::extraction::extract_semantics(text), [](const auto& d) { return vf::extraction::to_json_text(d); },
        "mixed extraction");
    return 0;
}
