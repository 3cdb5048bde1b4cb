/*
 * Runs the build steps over one shared BuildState and turns that state into a result. Both build
 * overloads share run_build_steps and finish. The rvalue overload also marks the document
 * consumable, which lets steps move values out of it and lets the driver free its declarations
 * once relationships are normalized.
 */
#include "model_build/builder.hpp"

#include "model_build/build_state.hpp"

namespace vf::model_build {

namespace detail {

void run_build_steps(BuildState& state) {
    intake_declarations(state);
    normalize_relationships(state);
    if (state.consumable) {
        // No later step reads the declarations: their memory is given back
        // before the model grows further.
        std::vector<extraction::SemanticDeclaration>().swap(state.consumable->declarations);
    }
    collect_type_references(state);
    validate_direct_type_cycles(state);
    normalize_type_definitions(state);
    normalize_constants(state);
    normalize_configurations(state);
    normalize_function_contracts(state);
    normalize_interfaces(state);
    normalize_element_versions(state);
    normalize_packages_and_deployments(state);
    normalize_requirements_constraints_tests(state);
    analyze_requirement_coverage(state);
    analyze_dependency_graph(state);
    resolve_root(state);
    // Without a root, containment is skipped, and finish then turns the state into a failure.
    if (!state.root_id) return;
    validate_containment_graph(state);
}

}  // namespace detail

namespace {

ModelBuildResult finish(detail::BuildState& state) {
    // A missing root alone fails the build, even when no step reported anything. The failure then
    // carries an empty diagnostics list.
    if (!state.root_id || !state.diagnostics.empty()) return ModelBuildFailure{std::move(state.diagnostics)};
    // Metadata falls back to a default-constructed value when no metadata declaration was
    // accepted.
    return model::CanonicalBuild{std::move(state.model), std::move(*state.root_id),
                                 state.metadata.value_or(model::CompilationMetadata{})};
}

}  // namespace

ModelBuildResult CanonicalModelBuilder::build(const extraction::SemanticDocument& document) const {
    detail::BuildState state(document);
    detail::run_build_steps(state);
    return finish(state);
}

ModelBuildResult CanonicalModelBuilder::build(extraction::SemanticDocument&& document) const {
    detail::BuildState state(document);
    // The pointer stays valid because the document outlives the state for the whole call.
    state.consumable = &document;
    detail::run_build_steps(state);
    return finish(state);
}

}  // namespace vf::model_build
