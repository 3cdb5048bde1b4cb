// parse_vfg: both trees of a mixed source and their JSON form, whole and in
// small pieces (the pieces must join to the whole text).
#include "builder/vfg_document.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    auto document = vf::builder::parse_vfg(text);
    if (!document) {
        vf::fuzz::require_clear_error(document.error(), text, "parse_vfg error");
        return 0;
    }
    if (!vf::fuzz::is_source_text(text)) return 0;
    const std::string json = vf::builder::to_json_text(*document);
    vf::fuzz::require_json_round_trip(json, "vfg document JSON");
    std::string joined;
    auto written = vf::builder::write_json_pieces(
        *document,
        [&](std::string_view piece) -> vf::Status {
            joined += piece;
            return {};
        },
        64);
    vf::fuzz::require(written.ok() && joined == json, "vfg document JSON in pieces");
    return 0;
}
