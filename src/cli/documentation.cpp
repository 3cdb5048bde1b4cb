#include "cli/documentation.hpp"

#include "cli/handlers.hpp"
#include "docs/pipeline.hpp"
#include "support/file_io.hpp"
#include "support/utf8.hpp"

namespace vf::cli {

namespace {

// Reads the plan's source and runs the documentation pipeline over it; the
// pipeline's files are written beside and renamed in, its warnings go to
// standard error as they arise.
Status run_documentation(const docs::BuildPlan& plan, docs::RenderProfile profile, bool polish,
                         const std::optional<std::string>& projection_json) {
    auto source =
        read_input_file(plan.input.string(), plan.project_mode ? FileKinds::Regular : FileKinds::RegularOrStream);
    if (!source) return std::move(source).error();
    const docs::PipelineOutputs outputs{
        [](const std::filesystem::path& path, const std::string& context,
           const std::function<Status(const TextSink&)>& write) -> Status {
            if (auto written = write_file_in_pieces(path.string(), write); !written) {
                return std::move(written).error().context(context);
            }
            return {};
        },
        [](std::string_view warning) { write_standard_error("WARN: " + std::string(warning) + "\n"); }};
    return docs::run_pipeline(plan, std::move(source).value(), profile, polish, projection_json, outputs);
}

// The build plan of a documentation command's shared arguments; a print
// page is named after the source unless -o names it.
template <class Args>
Result<docs::BuildPlan> plan_for(const Args& args, bool print_page) {
    auto plan =
        docs::make_build_plan(args.input, args.sidecar, args.o, args.base_json, args.final_json, !args.no_strict);
    if (!plan || !print_page || args.o) return plan;
    if (auto named = docs::apply_print_output_name(*plan); !named) return std::move(named).error();
    return plan;
}

}  // namespace

Status run_project_html(const DocumentationArgs& args) {
    auto plan = plan_for(args, false);
    if (!plan) return std::move(plan).error();
    return run_documentation(*plan, docs::RenderProfile::Screen, false, args.projection_json);
}

Status run_project_pdf(const DocumentationArgs& args) {
    auto plan = plan_for(args, true);
    if (!plan) return std::move(plan).error();
    return run_documentation(*plan, docs::RenderProfile::Pdf, true, args.projection_json);
}

Status run_build(const BuildArgs& args) {
    auto plan = plan_for(args, false);
    if (!plan) return std::move(plan).error();
    const auto profile = docs::parse_render_profile(args.profile);
    if (!profile) return Error("unknown render profile: " + args.profile + " (use screen/html or pdf/print)");
    // Only the words themselves polish; " pdf" renders the print profile as is.
    const std::string word = utf8::ascii_lower(args.profile);
    return run_documentation(*plan, *profile, word == "pdf" || word == "print", std::nullopt);
}

Status run_build_pdf(const BuildPdfArgs& args) {
    auto plan = plan_for(args, true);
    if (!plan) return std::move(plan).error();
    return run_documentation(*plan, docs::RenderProfile::Pdf, true, std::nullopt);
}

}  // namespace vf::cli
