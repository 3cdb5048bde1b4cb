#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model_build/type_support.hpp"

namespace vf::model_build::detail {

using model::CanonicalConfiguration;
using model::ResolvedTypeTarget;

namespace {

constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

// The record of one configuration element, or nothing when its "properties"
// is missing or not a mapping. A faulty property is reported and dropped.
std::optional<CanonicalConfiguration> configuration_record(BuildState& state, const TypeReferenceLookup& lookup,
                                                           const ValueNormalizer& normalizer,
                                                           const model::CanonicalElement& element,
                                                           model::ElementRef ref) {
    const Json* properties = element.property("properties");
    if (!properties) {
        push_value_diagnostic(state, element, ModelMessage::M043_ConfigurationProperties, {element.id});
        return std::nullopt;
    }
    if (!properties->is_object()) {
        push_value_diagnostic(state, element, ModelMessage::M043_ConfigurationPropertiesNotMapping, {element.id});
        return std::nullopt;
    }
    CanonicalConfiguration configuration{ref, element.id, std::nullopt, {}, {}};
    std::unordered_set<std::string_view> seen;
    for (auto it = properties->begin(); it != properties->end(); ++it) {
        const std::string& name = it.key();
        if (!seen.insert(name).second) {
            push_value_diagnostic(state, element, ModelMessage::M044_DuplicateConfigurationProperty,
                                  {element.id, name});
            continue;
        }
        if (!it->is_object()) {
            push_value_diagnostic(state, element, ModelMessage::M043_ConfigurationPropertyNotMapping,
                                  {element.id, name});
            continue;
        }
        const auto type_reference = lookup.find(ref, "properties." + name + ".type");
        if (!type_reference) {
            push_value_diagnostic(state, element, ModelMessage::M043_ConfigurationPropertyType, {element.id, name});
            continue;
        }
        std::optional<model::CanonicalValue> default_value;
        if (const Json* written = find_member(*it, "default")) {
            default_value = normalizer.normalize_value_for_reference(*written, *type_reference);
            if (!default_value) {
                push_value_diagnostic(state, element, ModelMessage::M045_DefaultIncompatible, {element.id, name});
                continue;
            }
        }
        configuration.properties.push_back(
            model::CanonicalConfigurationProperty{name, *type_reference, std::move(default_value)});
    }
    configuration.effective_properties = configuration.properties;
    return configuration;
}

// Whether two references resolve to the same target (their indexes may differ).
bool same_target(const std::vector<model::ResolvedTypeReference>& references, model::TypeReferenceIndex a,
                 model::TypeReferenceIndex b) {
    const auto& left = references[a].target.value;
    const auto& right = references[b].target.value;
    if (left.index() != right.index()) return false;
    if (const auto* primitive = std::get_if<ResolvedTypeTarget::Primitive>(&left)) {
        return primitive->primitive == std::get<ResolvedTypeTarget::Primitive>(right).primitive;
    }
    return std::get<ResolvedTypeTarget::Named>(left).element == std::get<ResolvedTypeTarget::Named>(right).element;
}

// Links, cycles and effective properties of the configuration records.
class Inheritance {
public:
    explicit Inheritance(BuildState& state)
        : state_(state),
          configurations_(state.model.configurations),
          position_of_(state.model.elements.size(), kNoPosition),
          computed_(configurations_.size(), false) {
        for (std::size_t p = 0; p < configurations_.size(); ++p) position_of_[configurations_[p].element.index] = p;
    }

    // The first extends relationship of a configuration names its base; a
    // second one, or one whose object has no configuration record, is reported.
    void link_bases() {
        for (const auto& relationship : state_.model.relationships) {
            if (relationship.predicate != model::RelationshipPredicate::Extends) continue;
            const std::size_t subject = position_of_[relationship.subject.index];
            if (subject == kNoPosition) continue;
            if (position_of_[relationship.object.index] == kNoPosition) {
                state_.report(ModelMessage::M064_BaseNotConfiguration,
                              {relationship.subject_id, relationship.object_id}, relationship.subject_id,
                              relationship.span());
                continue;
            }
            auto& configuration = configurations_[subject];
            if (configuration.base) {
                state_.report(ModelMessage::M065_MultipleBases, {relationship.subject_id}, relationship.subject_id,
                              relationship.span());
                continue;
            }
            configuration.base = relationship.object;
        }
    }

    // Reports every configuration on a base cycle, in list order; those inherit
    // nothing. Each configuration's chain is followed once, without recursion.
    void mark_cycles() {
        enum class Visit : std::uint8_t { Unvisited, OnPath, Done };
        std::vector<Visit> visit(configurations_.size(), Visit::Unvisited);
        std::vector<std::size_t> path_index(configurations_.size(), 0);
        std::vector<bool> in_cycle(configurations_.size(), false);
        std::vector<std::size_t> path;
        for (std::size_t start = 0; start < configurations_.size(); ++start) {
            for (std::size_t current = start; current != kNoPosition; current = base_position(current)) {
                if (visit[current] == Visit::OnPath) {
                    for (std::size_t k = path_index[current]; k < path.size(); ++k) in_cycle[path[k]] = true;
                    break;
                }
                if (visit[current] == Visit::Done) break;
                visit[current] = Visit::OnPath;
                path_index[current] = path.size();
                path.push_back(current);
            }
            for (const std::size_t p : path) visit[p] = Visit::Done;
            path.clear();
        }
        for (std::size_t p = 0; p < configurations_.size(); ++p) {
            if (!in_cycle[p]) continue;
            const model::CanonicalElement& element = state_.model.elements[configurations_[p].element.index];
            push_element_diagnostic(state_, element, ModelMessage::M066_InheritanceCycle, {element.id});
        }
        for (std::size_t p = 0; p < configurations_.size(); ++p) {
            if (in_cycle[p]) computed_[p] = true;  // their effective properties are their own
        }
    }

    // Computes every configuration's effective properties, bases first. The
    // chain below a configuration is gathered on an explicit stack; it never
    // loops, because every configuration on a cycle is already computed.
    void compute_effective_properties() {
        std::vector<std::size_t> chain;
        for (std::size_t start = 0; start < configurations_.size(); ++start) {
            for (std::size_t current = start; current != kNoPosition && !computed_[current];
                 current = base_position(current)) {
                chain.push_back(current);
            }
            while (!chain.empty()) {
                compute_effective_configuration(chain.back());
                chain.pop_back();
            }
        }
    }

private:
    std::size_t base_position(std::size_t p) const {
        const auto& base = configurations_[p].base;
        return base ? position_of_[base->index] : kNoPosition;
    }

    // Own properties merged over the base's effective ones: an override
    // replaces the inherited entry in place (keeping the inherited default when
    // it has none); a retyped one is reported and dropped.
    void compute_effective_configuration(std::size_t p) {
        CanonicalConfiguration& configuration = configurations_[p];
        std::vector<model::CanonicalConfigurationProperty> effective;
        // Names point into the base's effective list and this configuration's
        // own list, neither of which changes here.
        std::unordered_map<std::string_view, std::size_t> index_of;
        const std::size_t b = base_position(p);
        if (b != kNoPosition && b != p && computed_[b]) {
            const auto& inherited = configurations_[b].effective_properties;
            effective = inherited;
            index_of.reserve(inherited.size() + configuration.properties.size());
            for (std::size_t i = 0; i < inherited.size(); ++i) index_of.try_emplace(inherited[i].name, i);
        }
        for (const auto& own : configuration.properties) {
            const auto [it, added] = index_of.try_emplace(own.name, effective.size());
            if (added) {
                effective.push_back(own);
                continue;
            }
            model::CanonicalConfigurationProperty& entry = effective[it->second];
            if (!same_target(state_.model.type_references, entry.type_reference, own.type_reference)) {
                const model::CanonicalElement& element = state_.model.elements[configuration.element.index];
                push_element_diagnostic(state_, element, ModelMessage::M067_InheritedPropertyRetyped,
                                        {element.id, own.name});
                continue;
            }
            entry.name = own.name;
            entry.type_reference = own.type_reference;
            if (own.default_) entry.default_ = own.default_;
        }
        configuration.effective_properties = std::move(effective);
        computed_[p] = true;
    }

    BuildState& state_;
    std::vector<CanonicalConfiguration>& configurations_;
    // For each element position, its configuration's position in the list.
    std::vector<std::size_t> position_of_;
    std::vector<bool> computed_;
};

}  // namespace

// Configurations in four phases: the records with their own typed properties,
// then the bases, the base cycles, and the effective properties.
void normalize_configurations(BuildState& state) {
    const auto& elements = state.model.elements;
    // The normaliser's index is made only when a configuration needs it.
    std::optional<ValueNormalizer> normalizer;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].kind != model::ElementKind::Configuration) continue;
        if (!normalizer) normalizer.emplace(state.model.type_references, state.model.type_definitions);
        if (auto record = configuration_record(state, type_reference_lookup(state), *normalizer, elements[i],
                                               model::ElementRef{i})) {
            state.model.configurations.push_back(std::move(*record));
        }
    }
    Inheritance inheritance(state);
    inheritance.link_bases();
    inheritance.mark_cycles();
    inheritance.compute_effective_properties();
}

}  // namespace vf::model_build::detail
