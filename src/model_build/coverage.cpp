/*
 * Builds one coverage record per requirement, in requirement order, and reports requirements with
 * no satisfying element, verifying tests that target none of the satisfying elements, and
 * requirements that ask for test verification without being covered. Verifiers are given as
 * element refs, so a table from element position to test position is built first to find each
 * verifier's test directly.
 */
#include <optional>
#include <unordered_set>

#include "model_build/build_state.hpp"

namespace vf::model_build::detail {

// A verifying test is relevant to a requirement when the requirement has no
// satisfying element, or when the test targets at least one of them. A
// requirement is covered when it is satisfied and has a relevant test.
void analyze_requirement_coverage(BuildState& state) {
    auto& model = state.model;

    // The tests by element position.
    std::vector<std::optional<std::size_t>> test_at(model.elements.size());
    for (std::size_t t = 0; t < model.tests.size(); ++t) {
        const std::size_t element = model.tests[t].element.index;
        // When two tests sit at the same element the later one wins; an element index beyond the
        // element list is ignored.
        if (element < test_at.size()) test_at[element] = t;
    }

    model.requirement_coverage.reserve(model.requirements.size());
    for (const auto& requirement : model.requirements) {
        const std::unordered_set<model::ElementRef, model::ElementRefHash> satisfiers(requirement.satisfied_by.begin(),
                                                                                      requirement.satisfied_by.end());
        const model::CanonicalElement* element = model.element(requirement.element);
        // A requirement without an element is still checked; its diagnostics then carry no element
        // id and no span.
        const std::optional<std::string> element_id = element ? std::optional<std::string>(element->id) : std::nullopt;
        const auto span = element ? element->span() : std::nullopt;

        std::vector<model::ElementRef> relevant;
        for (const model::ElementRef verifier : requirement.verified_by) {
            // A verifier that is not a test is skipped without a diagnostic and counts neither as
            // relevant nor as irrelevant.
            if (verifier.index >= test_at.size() || !test_at[verifier.index]) continue;
            const model::CanonicalTest& test = model.tests[*test_at[verifier.index]];
            // With no satisfiers every test is relevant, yet the requirement is still not covered,
            // because being covered also requires being satisfied.
            bool is_relevant = satisfiers.empty();
            for (std::size_t k = 0; !is_relevant && k < test.targets.size(); ++k) {
                is_relevant = satisfiers.contains(test.targets[k]);
            }
            if (is_relevant) {
                relevant.push_back(verifier);
            } else {
                state.report(ModelMessage::M070_IrrelevantTest, {test.test_id, requirement.requirement_id}, element_id,
                             span);
            }
        }

        const bool satisfied = !requirement.satisfied_by.empty();
        if (!satisfied) {
            state.report(ModelMessage::M069_RequirementUnsatisfied, {requirement.requirement_id}, element_id, span);
        }
        const bool covered = satisfied && !relevant.empty();
        if (requirement.asks_for_test_verification() && !covered) {
            state.report(ModelMessage::M071_RequirementNotCovered, {requirement.requirement_id}, element_id, span);
        }

        // The fourth value is true whenever verified_by is non-empty, even when no verifying test
        // is relevant.
        model.requirement_coverage.push_back(model::CanonicalRequirementCoverage{
            requirement.element, requirement.requirement_id, satisfied, !requirement.verified_by.empty(), covered,
            requirement.satisfied_by, requirement.verified_by, std::move(relevant)});
    }
}

}  // namespace vf::model_build::detail
