#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "model/model.hpp"
#include "model_build/element_groups.hpp"

namespace vf::model_build::detail {

// The relationships of a model grouped by element: for each element the
// positions of the relationships whose subject it is and of those whose object
// it is, both in relationship order. Built in one pass, so that a step can read
// every element's relationships without rescanning the whole list.
class RelationshipIndex {
public:
    explicit RelationshipIndex(const model::CanonicalSystemModel& model)
        : relationships_(model.relationships),
          outgoing_(grouping(model.elements.size(), model.relationships, true)),
          incoming_(grouping(model.elements.size(), model.relationships, false)) {}

    // The objects of `element`'s relationships with `predicate`, in
    // relationship order, repeats kept.
    std::vector<model::ElementRef> outgoing_objects(model::ElementRef element,
                                                    model::RelationshipPredicate predicate) const {
        std::vector<model::ElementRef> objects;
        for (std::size_t i : outgoing_.of(element.index)) {
            if (relationships_[i].predicate == predicate) objects.push_back(relationships_[i].object);
        }
        return objects;
    }

    // The subjects of the relationships with `predicate` whose object is
    // `element`, in relationship order, repeats kept.
    std::vector<model::ElementRef> incoming_subjects(model::ElementRef element,
                                                     model::RelationshipPredicate predicate) const {
        std::vector<model::ElementRef> subjects;
        for (std::size_t i : incoming_.of(element.index)) {
            if (relationships_[i].predicate == predicate) subjects.push_back(relationships_[i].subject);
        }
        return subjects;
    }

    // Positions of the relationships whose subject is `element`.
    std::span<const std::size_t> outgoing(model::ElementRef element) const { return outgoing_.of(element.index); }

private:
    // Relationship positions grouped by one end.
    using Grouping = ElementGroups<std::size_t>;
    static Grouping grouping(std::size_t element_count, const std::vector<model::CanonicalRelationship>& relationships,
                             bool by_subject) {
        return Grouping(
            element_count, relationships.size(),
            [&relationships, by_subject](std::size_t i) {
                return by_subject ? relationships[i].subject.index : relationships[i].object.index;
            },
            [](std::size_t i) { return i; });
    }

    const std::vector<model::CanonicalRelationship>& relationships_;
    Grouping outgoing_;
    Grouping incoming_;
};

}  // namespace vf::model_build::detail
