#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "model/model.hpp"

namespace vf::model::detail {

// The relationships of a model grouped by element: for each element the
// positions of the relationships whose subject it is and of those whose object
// it is, both in relationship order. Built in one pass, so that a step can read
// every element's relationships without rescanning the whole list.
class RelationshipIndex {
public:
    explicit RelationshipIndex(const CanonicalSystemModel& model)
        : relationships_(model.relationships),
          outgoing_(model.elements.size(), model.relationships, true),
          incoming_(model.elements.size(), model.relationships, false) {}

    // The objects of `element`'s relationships with `predicate`, in
    // relationship order, repeats kept.
    std::vector<ElementRef> outgoing_objects(ElementRef element, RelationshipPredicate predicate) const {
        std::vector<ElementRef> objects;
        for (std::size_t i : outgoing_.of(element)) {
            if (relationships_[i].predicate == predicate) objects.push_back(relationships_[i].object);
        }
        return objects;
    }

    // The subjects of the relationships with `predicate` whose object is
    // `element`, in relationship order, repeats kept.
    std::vector<ElementRef> incoming_subjects(ElementRef element, RelationshipPredicate predicate) const {
        std::vector<ElementRef> subjects;
        for (std::size_t i : incoming_.of(element)) {
            if (relationships_[i].predicate == predicate) subjects.push_back(relationships_[i].subject);
        }
        return subjects;
    }

    // Positions of the relationships whose subject is `element`.
    std::span<const std::size_t> outgoing(ElementRef element) const { return outgoing_.of(element); }

private:
    // Relationship positions grouped by one end, as one flat array with an
    // offset per element.
    struct Grouping {
        std::vector<std::size_t> offsets;
        std::vector<std::size_t> positions;

        Grouping(std::size_t element_count, const std::vector<CanonicalRelationship>& relationships, bool by_subject)
            : offsets(element_count + 1, 0) {
            const auto end_of = [by_subject](const CanonicalRelationship& r) {
                return by_subject ? r.subject.index : r.object.index;
            };
            for (const auto& relationship : relationships) {
                const std::size_t element = end_of(relationship);
                if (element < element_count) ++offsets[element + 1];
            }
            for (std::size_t e = 0; e < element_count; ++e) offsets[e + 1] += offsets[e];
            positions.resize(offsets[element_count]);
            std::vector<std::size_t> next(offsets.begin(), offsets.end() - 1);
            for (std::size_t i = 0; i < relationships.size(); ++i) {
                const std::size_t element = end_of(relationships[i]);
                if (element < element_count) positions[next[element]++] = i;
            }
        }

        std::span<const std::size_t> of(ElementRef element) const {
            if (element.index + 1 >= offsets.size()) return {};
            return {positions.data() + offsets[element.index], offsets[element.index + 1] - offsets[element.index]};
        }
    };

    const std::vector<CanonicalRelationship>& relationships_;
    Grouping outgoing_;
    Grouping incoming_;
};

}  // namespace vf::model::detail
