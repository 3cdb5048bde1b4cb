#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/semantic_document.hpp"
#include "model/model.hpp"
#include "model_build/messages.hpp"
#include "support/utf8.hpp"

namespace vf::model_build::detail {

class TypeReferenceLookup;

// The state of one build: created empty, filled by the steps in order and
// moved into the result at the end.
struct BuildState {
    explicit BuildState(const extraction::SemanticDocument& doc) : document(doc) {}

    const extraction::SemanticDocument& document;
    // Set when the build owns the document and may take it apart: element
    // intake then moves the bodies' values into the elements instead of copying
    // them, each body is released once read for the last time, and the
    // declarations once no step reads them any more.
    extraction::SemanticDocument* consumable = nullptr;
    // Every problem found, in the order found.
    std::vector<model::ModelDiagnostic> diagnostics;
    // The model under construction; `elements_by_id` also serves as the map of
    // first declarations (an id's element carries the span of its first declaration).
    model::CanonicalSystemModel model;
    // The accepted "vfg" metadata declaration.
    std::optional<model::CompilationMetadata> metadata;
    // The root chosen by root resolution.
    std::optional<std::string> root_id;
    // The index of `model.type_references`, made once they are all collected
    // (see type_reference_lookup()).
    std::shared_ptr<const TypeReferenceLookup> type_lookup;

    template <std::size_t N>
    void report(ModelMessageRef<N> message, const MessageArgs<N>& values, std::optional<std::string> element_id,
                std::optional<SourceSpan> source) {
        diagnostics.push_back(make_diagnostic(message, values, std::move(element_id), source));
    }
};

// The first member of a JSON object named exactly `key`; nothing for a
// missing member or a value that is not an object.
inline const Json* find_member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == key) return &*it;
    }
    return nullptr;
}

// The steps of a build, in the order the driver runs them.

// 1. Element intake and compilation metadata: one pass over the declarations.
void intake_declarations(BuildState& state);
// 2. Relationships.
void normalize_relationships(BuildState& state);
// 3. Type-reference collection and resolution.
void collect_type_references(BuildState& state);
// 4. Direct alias cycles, then type definitions.
void validate_direct_type_cycles(BuildState& state);
void normalize_type_definitions(BuildState& state);
// 5. Constants.
void normalize_constants(BuildState& state);
// 6. Configurations.
void normalize_configurations(BuildState& state);
// 7. Function contracts.
void normalize_function_contracts(BuildState& state);
// 8. Interfaces.
void normalize_interfaces(BuildState& state);
// 9. Element versions, packages and deployments.
void normalize_element_versions(BuildState& state);
void normalize_packages_and_deployments(BuildState& state);
// 10. Requirements, constraints and tests.
void normalize_requirements_constraints_tests(BuildState& state);
// 11. Requirement coverage.
void analyze_requirement_coverage(BuildState& state);
// 12. Dependency graph.
void analyze_dependency_graph(BuildState& state);
// 13. Root resolution and containment.
void resolve_root(BuildState& state);
void validate_containment_graph(BuildState& state);

// Every step in order; containment is validated only when a root was found.
// The state keeps whatever the steps made, also when they found problems.
void run_build_steps(BuildState& state);

}  // namespace vf::model_build::detail
