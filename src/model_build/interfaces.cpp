#include <unordered_set>
#include <vector>

#include "model_build/type_support.hpp"

namespace vf::model_build::detail {

using model::ElementRef;
using model::RelationshipPredicate;

namespace {

// One of an interface's three lists with the elements already in it.
class UniqueRefs {
public:
    explicit UniqueRefs(std::vector<ElementRef>& list) : list_(list) {}

    // Appends `ref` unless it is already there; false for a repeat.
    bool add(ElementRef ref) {
        if (!seen_.insert(ref).second) return false;
        list_.push_back(ref);
        return true;
    }

private:
    std::vector<ElementRef>& list_;
    std::unordered_set<ElementRef, model::ElementRefHash> seen_;
};

}  // namespace

// One record per interface element: the providers, exposed functions and
// implementations in relationship order, each once; a repeat is reported with
// the span of the repeating relationship.
void normalize_interfaces(BuildState& state) {
    const auto& elements = state.model.elements;
    const auto is_interface = [&](ElementRef ref) { return elements[ref.index].kind == model::ElementKind::Interface; };

    // For each interface, the relationships that concern it, in relationship order.
    std::vector<std::vector<const model::CanonicalRelationship*>> concerning(elements.size());
    for (const auto& relationship : state.model.relationships) {
        switch (relationship.predicate) {
            case RelationshipPredicate::Provides:
            case RelationshipPredicate::Realizes:
                if (is_interface(relationship.object)) concerning[relationship.object.index].push_back(&relationship);
                break;
            case RelationshipPredicate::Exposes:
                if (is_interface(relationship.subject)) {
                    concerning[relationship.subject.index].push_back(&relationship);
                }
                break;
            default:
                break;
        }
    }

    for (std::size_t i = 0; i < elements.size(); ++i) {
        const model::CanonicalElement& element = elements[i];
        if (element.kind != model::ElementKind::Interface) continue;
        model::CanonicalInterface record{ElementRef{i}, element.id, {}, {}, {}};
        UniqueRefs providers(record.providers);
        UniqueRefs exposed(record.exposed_functions);
        UniqueRefs implementations(record.implementations);
        for (const model::CanonicalRelationship* relationship : concerning[i]) {
            const auto repeat = [&](ModelMessageRef<2> message, const std::string& other) {
                state.report(message, {element.id, other}, element.id, relationship->span());
            };
            switch (relationship->predicate) {
                case RelationshipPredicate::Provides:
                    if (!providers.add(relationship->subject)) {
                        repeat(ModelMessage::M057_DuplicateProvider, relationship->subject_id);
                    }
                    break;
                case RelationshipPredicate::Realizes:
                    if (!implementations.add(relationship->subject)) {
                        repeat(ModelMessage::M058_DuplicateRealization, relationship->subject_id);
                    }
                    break;
                default:
                    if (!exposed.add(relationship->object)) {
                        repeat(ModelMessage::M056_DuplicateExposes, relationship->object_id);
                    }
                    break;
            }
        }
        state.model.interfaces.push_back(std::move(record));
    }
}

}  // namespace vf::model_build::detail
