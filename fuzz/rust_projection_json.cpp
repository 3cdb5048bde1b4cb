// The projection.json reader. Properties:
// - an error is one clear message ending with its text position;
// - a model that reads writes a text that reads back to the same model and
//   writes the same text again;
// - rendering a model read from a file never fails other than with a render error.
#include <variant>

#include "fuzz_support.hpp"
#include "rust_projection/projection_json.hpp"
#include "rust_projection/renderer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    auto model = vf::rust::read_projection_model_json(text);
    if (!model) {
        vf::fuzz::require_clear_error(model.error(), text, "projection.json reading error");
        vf::fuzz::require(model.error().message().find(" at line ") != std::string::npos,
                          "projection.json errors carry a position", model.error().message());
        return 0;
    }
    const std::string written = vf::rust::projection_model_json(*model);
    auto again = vf::rust::read_projection_model_json(written);
    vf::fuzz::require(again.ok(), "written projection model reads back", again.ok() ? "" : again.error().message());
    vf::fuzz::require(*again == *model, "projection model read back is equal", written);
    vf::fuzz::require(vf::rust::projection_model_json(*again) == written, "read back writes the same text", written);
    (void)vf::rust::RustRenderer::render(*model);
    return 0;
}
