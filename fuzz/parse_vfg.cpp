// parse_vfg: both trees of a mixed source and their JSON form, whole and in
// small pieces (the pieces must join to the whole text).
#include "extraction/vfg_document.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    const auto document = vf::extraction::parse_vfg(text);
    const std::string json = vf::fuzz::check_document(
        text, document, [](const auto& d) { return vf::extraction::to_json_text(d); }, "parse_vfg");
    if (json.empty()) return 0;
    std::string joined;
    auto written = vf::extraction::write_json_pieces(
        *document,
        [&](std::string_view piece) -> vf::Status {
            joined += piece;
            return {};
        },
        64);
    vf::fuzz::require(written.ok() && joined == json, "vfg document JSON in pieces");
    return 0;
}
