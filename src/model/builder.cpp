/*
 * Builds the canonical model from a semantic document by running a fixed series of steps over one
 * shared BuildState, in an order that lets each step use what earlier ones recorded; a diagnostic
 * from any step fails the build.
 */
#include "model/builder.hpp"

#include "model/build_state.hpp"

namespace vf::model {

ModelBuildResult CanonicalModelBuilder::build(const builder::SemanticDocument& document) const {
    detail::BuildState state(document);

    detail::intake_declarations(state);
    detail::normalize_relationships(state);
    detail::collect_type_references(state);
    detail::validate_direct_type_cycles(state);
    detail::normalize_type_definitions(state);
    detail::normalize_constants(state);
    detail::normalize_configurations(state);
    detail::normalize_function_contracts(state);
    detail::normalize_interfaces(state);
    detail::normalize_element_versions(state);
    detail::normalize_packages_and_deployments(state);
    detail::normalize_requirements_constraints_tests(state);
    detail::analyze_requirement_coverage(state);
    detail::analyze_dependency_graph(state);
    detail::resolve_root(state);
    // Containment validation needs a root, so without one the build stops here and returns the
    // diagnostics gathered so far.
    if (!state.root_id) return ModelBuildFailure{std::move(state.diagnostics)};
    detail::validate_containment_graph(state);

    if (!state.diagnostics.empty()) return ModelBuildFailure{std::move(state.diagnostics)};
    // When the unit declared no metadata, the result carries a default-constructed
    // CompilationMetadata.
    return CanonicalBuild{std::move(state.model), std::move(*state.root_id),
                          state.metadata.value_or(CompilationMetadata{})};
}

}  // namespace vf::model
