#include "cli/documentation.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "builder/extract.hpp"
#include "builder/scan.hpp"
#include "cli/handlers.hpp"
#include "docs/polish.hpp"
#include "docs/projector.hpp"
#include "docs/sidecar_merge.hpp"
#include "parser/parser.hpp"
#include "support/file_io.hpp"
#include "support/utf8.hpp"

namespace vf::cli {

namespace {

namespace fs = std::filesystem;

Error errno_error(int err) { return Error(std::strerror(err)); }

Result<std::string> current_dir() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (std::size_t{1} << 20)) {
            return errno_error(errno).context("failed to get current working directory");
        }
        buffer.resize(buffer.size() * 2);
    }
}

Status change_dir(const fs::path& dir, const std::string& message) {
    if (::chdir(dir.c_str()) != 0) return errno_error(errno).context(message);
    return {};
}

// Writes one output file whole (beside, then renamed), in pieces for large
// texts; a failure carries `context`.
Status write_file_in_pieces(const fs::path& path, const std::string& context,
                            const std::function<Status(const TextSink&)>& write) {
    auto fail = [&context](Error error) { return std::move(error).context(context); };
    auto file = AtomicFileWriter::open(path.string());
    if (!file) return fail(std::move(file).error());
    if (auto written = write([&file](std::string_view piece) { return file->append(piece); }); !written) {
        return fail(std::move(written).error());
    }
    if (auto committed = file->commit(); !committed) return fail(std::move(committed).error());
    return {};
}

Status write_document_json(const fs::path& path, const char* what, const narrative::Document& document) {
    return write_file_in_pieces(
        path, std::string("failed to write ") + what + ": " + path.string(),
        [&document](const TextSink& sink) { return narrative::write_json_pieces(document, sink); });
}

// Steps shared by both entry points; `projection_json` is only given by
// project_documentation.
Status run_pipeline(const docs::BuildPlan& plan, docs::RenderProfile profile, bool polish,
                    const std::optional<std::string>& projection_json) {
    // 1 to 3: the source, its narrative text, the BASE document.
    auto source = read_input_file(plan.input.string());
    if (!source) return std::move(source).error();
    auto base = [&]() -> Result<narrative::Document> {
        const std::string narrative_text = builder::scan_mixed_source(*source).narrative;
        return parser::parse_text(narrative_text);
    }();
    if (!base) return std::move(base).error();
    // 4.
    if (plan.base_json) {
        if (auto written = write_document_json(*plan.base_json, "BASE AST JSON", *base); !written) return written;
    }
    // 5 to 7: the merge, in the project directory.
    std::optional<narrative::Document> final_document;
    auto merged = with_current_dir(plan.project_dir, [&]() -> Status {
        if (!plan.sidecar) {
            // FINAL equals BASE; BASE is not used afterwards, so it moves.
            final_document = std::move(base).value();
            return {};
        }
        auto sidecar_text = read_text_file(plan.sidecar->string());
        if (!sidecar_text) {
            return std::move(sidecar_text).error().context("failed to read SIDECAR file: " + plan.sidecar->string());
        }
        // Warnings of a lenient merge reach standard error as they arise.
        auto merged_document =
            docs::merge_basic_ast_and_sidecar_yaml(*base, *sidecar_text, plan.strict, [](std::string_view warning) {
                std::cerr << "WARN: " << warning << '\n' << std::flush;
            });
        if (!merged_document) return std::move(merged_document).error();
        final_document = std::move(merged_document).value();
        return {};
    });
    if (!merged) return merged;
    base = narrative::Document{};  // BASE is not needed any more (moved or merged)
    // 8.
    if (plan.final_json) {
        if (auto written = write_document_json(*plan.final_json, "FINAL AST JSON", *final_document); !written) {
            return written;
        }
    }
    // 9 and 10: the declarations of the whole source, placed in their sections.
    auto semantic = builder::extract_semantics(*source);
    if (!semantic) return std::move(semantic).error();
    source->clear();
    source->shrink_to_fit();
    const docs::DocumentationProjectionModel model =
        docs::DocumentationProjector::from_models(std::move(*final_document), std::move(semantic).value());
    // 11.
    if (projection_json) {
        const fs::path path(*projection_json);
        auto written =
            write_file_in_pieces(path, "failed to write projection model JSON: " + *projection_json,
                                 [&model](const TextSink& sink) { return docs::write_json_pieces(model, sink); });
        if (!written) return written;
    }
    // 12: the page, in the project directory.
    docs::Templates templates;
    docs::PageParts page;
    auto rendered = with_current_dir(plan.project_dir, [&]() -> Status {
        page = docs::DocumentationProjector::render_html_parts(model, profile, templates);
        return {};
    });
    if (!rendered) return rendered;
    // 13.
    if (polish) docs::polish_pdf_ready_parts(page);
    // 14.
    return write_file_in_pieces(plan.output, "failed to write output HTML file: " + plan.output.string(),
                                [&page](const TextSink& sink) { return page.write(sink); });
}

}  // namespace

Status with_current_dir(const fs::path& dir, const std::function<Status()>& step) {
    auto previous = current_dir();
    if (!previous) return std::move(previous).error();
    if (auto entered = change_dir(dir, "failed to change working directory to: " + dir.string()); !entered) {
        return entered;
    }
    Status result = step();
    if (auto restored = change_dir(*previous, "failed to restore previous working directory: " + *previous);
        !restored) {
        return restored;
    }
    return result;
}

Status project_documentation(const docs::BuildPlan& plan, bool print,
                             const std::optional<std::string>& projection_json) {
    return run_pipeline(plan, print ? docs::RenderProfile::Pdf : docs::RenderProfile::Screen, print, projection_json);
}

Status build_with_profile(const docs::BuildPlan& plan, docs::RenderProfile profile, bool polish) {
    return run_pipeline(plan, profile, polish, std::nullopt);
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

Status run_project_html(const DocumentationArgs& args) {
    auto plan = plan_for(args, false);
    if (!plan) return std::move(plan).error();
    return project_documentation(*plan, false, args.projection_json);
}

Status run_project_pdf(const DocumentationArgs& args) {
    auto plan = plan_for(args, true);
    if (!plan) return std::move(plan).error();
    return project_documentation(*plan, true, args.projection_json);
}

Status run_build(const BuildArgs& args) {
    auto plan = plan_for(args, false);
    if (!plan) return std::move(plan).error();
    const auto profile = docs::parse_render_profile(args.profile);
    if (!profile) return Error("unknown render profile: " + args.profile + " (use screen/html or pdf/print)");
    // Only the words themselves polish; " pdf" renders the print profile as is.
    const std::string word = utf8::ascii_lower(args.profile);
    return build_with_profile(*plan, *profile, word == "pdf" || word == "print");
}

Status run_build_pdf(const BuildPdfArgs& args) {
    auto plan = plan_for(args, true);
    if (!plan) return std::move(plan).error();
    return build_with_profile(*plan, docs::RenderProfile::Pdf, true);
}

}  // namespace vf::cli
