// Standalone extraction: a source of declarations only, and its JSON form.
#include "extraction/extract.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    vf::fuzz::check_document(
        text, vf::extraction::extract_standalone(text), [](const auto& d) { return vf::extraction::to_json_text(d); },
        "standalone extraction");
    return 0;
}
