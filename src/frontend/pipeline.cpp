/*
 * Drives one source through the front-end stages and keeps each stage's outcome in a FrontendRun.
 * The text overload extracts a document and, only on success, hands it to the document overload.
 * That overload validates the document and builds the canonical model only when validation passes.
 * The accessors look inside the optional build result, which holds either a built model or a
 * failure with diagnostics, and give null or an empty list when the builder did not run.
 */
#include "frontend/pipeline.hpp"

#include <utility>
#include <variant>

#include "extraction/extract.hpp"

namespace vf::frontend {

const model::CanonicalBuild* FrontendRun::canonical() const {
    return build ? std::get_if<model::CanonicalBuild>(&*build) : nullptr;
}

model::CanonicalBuild* FrontendRun::canonical() {
    return build ? std::get_if<model::CanonicalBuild>(&*build) : nullptr;
}

const std::vector<model::ModelDiagnostic>& FrontendRun::model_diagnostics() const {
    // A function-local static, so the reference returned when there is no failure stays valid for
    // as long as the caller holds it.
    static const std::vector<model::ModelDiagnostic> kNone;
    const auto* failure = build ? std::get_if<model_build::ModelBuildFailure>(&*build) : nullptr;
    return failure ? failure->diagnostics : kNone;
}

Result<extraction::SemanticDocument> extract(std::string_view text, bool standalone,
                                             const extraction::ExtractOptions& options) {
    return standalone ? extraction::extract_standalone(text, options) : extraction::extract_semantics(text, options);
}

FrontendRun run_frontend(std::string_view text, bool standalone) {
    auto document = extract(text, standalone);
    if (!document) return FrontendRun{std::move(document).error(), {}, std::nullopt};
    return run_frontend(std::move(document).value());
}

FrontendRun run_frontend(extraction::SemanticDocument document) {
    FrontendRun run{std::move(document), {}, std::nullopt};
    run.validation = validator::Validator::validate(*run.document);
    // The build takes the document apart (its values move into the model).
    if (run.validation.is_valid()) run.build = model_build::CanonicalModelBuilder{}.build(std::move(*run.document));
    return run;
}

}  // namespace vf::frontend
