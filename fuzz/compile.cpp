// The whole compile pipeline on one text, as a mixed and as a standalone source:
// extraction, validation, model build, then the diagnostics and the build
// written as JSON. A build must be internally consistent, and its JSON must read
// back to a build that writes the same text (a null default reads as none).
#include "frontend/compile.hpp"

#include <utility>
#include <variant>

#include "fuzz_support.hpp"
#include "model_json/model_json.hpp"
#include "model_json/model_json_text.hpp"
#include "model_json/reference_check.hpp"
#include "rewrite.hpp"

namespace {

void check(const vf::frontend::Compilation& compilation, bool source_text) {
    if (!source_text) return;
    vf::fuzz::require_json_round_trip(vf::frontend::to_json_text(compilation.diagnostics), "diagnostics JSON");
    if (!compilation.canonical) return;
    const vf::model::CanonicalBuild& build = *compilation.canonical;
    auto references = vf::model_json::check_references(build.model);
    vf::fuzz::require(references.ok(), "built model references", vf::fuzz::message_of(references));

    const std::string text = vf::model_json::to_json_text(build);
    vf::Json tree = vf::fuzz::require_json_round_trip(text, "build JSON");
    const auto read = vf::model_json::read_model_json_text(text);
    const auto* envelope = std::get_if<vf::model_json::ModelJsonText>(&read);
    vf::fuzz::require(envelope != nullptr && envelope->form == vf::model_json::ModelJsonText::Form::build_envelope,
                      "build JSON reads back as a build envelope",
                      envelope ? std::string_view{} : std::string_view{std::get<1>(read).error.message()});
    // A parameter or field default written as null reads as no default.
    vf::fuzz::require(vf::model_json::to_json_text(envelope->build) ==
                          vf::model::testing::expected_rewrite(text, std::move(tree), false),
                      "build JSON read back writes the same text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    const bool source_text = vf::fuzz::is_source_text(text);
    check(vf::frontend::compile(text, false), source_text);
    check(vf::frontend::compile(text, true), source_text);
    return 0;
}
