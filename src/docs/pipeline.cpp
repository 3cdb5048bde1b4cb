#include "docs/pipeline.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "docs/polish.hpp"
#include "docs/projector.hpp"
#include "extraction/extract.hpp"
#include "extraction/scan.hpp"
#include "narrative_ast/document.hpp"
#include "parser/parser.hpp"
#include "support/file_io.hpp"

namespace vf::docs {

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

Status write_document_json(const PipelineOutputs& outputs, const fs::path& path, const char* what,
                           const narrative::Document& document) {
    return outputs.write(path, std::string("failed to write ") + what + ": " + path.string(),
                         [&document](const TextSink& sink) { return narrative::write_json_pieces(document, sink); });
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

Status run_pipeline(const BuildPlan& plan, std::string source, RenderProfile profile, bool polish,
                    const std::optional<std::string>& projection_json, const PipelineOutputs& outputs) {
    // Parse the source's narrative text into the BASE document.
    auto base = [&]() -> Result<narrative::Document> {
        const std::string narrative_text = extraction::scan_mixed_source(source).narrative;
        return parser::parse_text(narrative_text);
    }();
    if (!base) return std::move(base).error();
    // BASE JSON, when asked for.
    if (plan.base_json) {
        if (auto written = write_document_json(outputs, *plan.base_json, "BASE AST JSON", *base); !written) {
            return written;
        }
    }
    // Merge the sidecar into BASE, giving FINAL, with the project directory as
    // the working directory (sidecar paths are relative to it).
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
        auto merged_document = merge_basic_ast_and_sidecar_yaml(*base, *sidecar_text, plan.strict, outputs.warn);
        if (!merged_document) return std::move(merged_document).error();
        final_document = std::move(merged_document).value();
        return {};
    });
    if (!merged) return merged;
    base = narrative::Document{};  // BASE is not needed any more (moved or merged)
    // FINAL JSON, when asked for.
    if (plan.final_json) {
        if (auto written = write_document_json(outputs, *plan.final_json, "FINAL AST JSON", *final_document);
            !written) {
            return written;
        }
    }
    // The declarations of the whole source, placed in their sections.
    auto semantic = extraction::extract_semantics(source);
    if (!semantic) return std::move(semantic).error();
    source.clear();
    source.shrink_to_fit();
    const DocumentationProjectionModel model =
        DocumentationProjector::from_models(std::move(*final_document), std::move(semantic).value());
    // Projection model JSON, when asked for.
    if (projection_json) {
        auto written =
            outputs.write(fs::path(*projection_json), "failed to write projection model JSON: " + *projection_json,
                          [&model](const TextSink& sink) { return write_json_pieces(model, sink); });
        if (!written) return written;
    }
    // Render the page in the project directory (assets resolve against it).
    Templates templates;
    PageParts page;
    auto rendered = with_current_dir(plan.project_dir, [&]() -> Status {
        page = DocumentationProjector::render_html_parts(model, profile, templates);
        return {};
    });
    if (!rendered) return rendered;
    // The print polish block, for the print-ready page.
    if (polish) polish_pdf_ready_parts(page);
    // The page file.
    return outputs.write(plan.output, "failed to write output HTML file: " + plan.output.string(),
                         [&page](const TextSink& sink) { return page.write(sink); });
}

}  // namespace vf::docs
