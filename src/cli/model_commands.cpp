#include "cli/model_commands.hpp"

#include "cli/canonical_cli.hpp"
#include "cli/handlers.hpp"
#include "model/model_json.hpp"

namespace vf::cli {

Result<model::CanonicalBuild> build_model(const builder::SemanticDocument& document) {
    auto result = model::CanonicalModelBuilder{}.build(document);
    if (auto* failure = std::get_if<model::ModelBuildFailure>(&result)) {
        return Error(model::diagnostics_to_json(failure->diagnostics));
    }
    return std::get<model::CanonicalBuild>(std::move(result));
}

std::string model_summary_text(const model::CanonicalBuild& build) {
    const auto& m = build.model;
    const auto line = [](const char* label, std::size_t count) {
        return std::string(label) + ": " + std::to_string(count);
    };
    return "Canonical System Model: " + build.root_id + "\n" +      //
           line("Elements", m.elements.size()) + "\n" +             //
           line("Relationships", m.relationships.size()) + "\n" +   //
           line("Interfaces", m.interfaces.size()) + "\n" +         //
           line("Functions", m.function_contracts.size()) + "\n" +  //
           line("Types", m.type_definitions.size()) + "\n" +        //
           line("Requirements", m.requirements.size()) + "\n" +     //
           line("Packages", m.packages.size()) + "\n" +             //
           line("Deployments", m.deployments.size()) + "\n" +       //
           line("Dependency edges", m.dependency_graph.edges.size());
}

std::string model_report(const model::CanonicalBuild& build, bool json) {
    return json ? model::to_json_text(build) : model_summary_text(build);
}

Status run_analyze(const std::string&, bool, const std::optional<std::string>&, bool) {
    return not_available("analyze");
}
Status run_model(const std::string& input, bool json, const std::optional<std::string>& output, bool standalone) {
    auto document = load_semantic(input, standalone);
    if (!document) return std::move(document).error();
    if (auto valid = ensure_source_valid(*document); !valid) return valid;
    auto build = build_model(*document);
    if (!build) return std::move(build).error();
    return write_output(output, model_report(*build, json));
}

}  // namespace vf::cli
