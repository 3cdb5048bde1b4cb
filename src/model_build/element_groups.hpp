#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace vf::model_build::detail {

// Items grouped by element, each group in item order: one flat array with an
// offset per element (a counting sort) rather than a small list per element.
template <class T>
class ElementGroups {
public:
    // Item i (of `item_count`) belongs to element `group_of(i)` and is held
    // there as `value_of(i)`; an item whose element is not below
    // `element_count` belongs to none.
    template <class GroupOf, class ValueOf>
    ElementGroups(std::size_t element_count, std::size_t item_count, GroupOf group_of, ValueOf value_of)
        : offsets_(element_count + 1, 0) {
        for (std::size_t i = 0; i < item_count; ++i) {
            const std::size_t element = group_of(i);
            if (element < element_count) ++offsets_[element + 1];
        }
        for (std::size_t e = 0; e < element_count; ++e) offsets_[e + 1] += offsets_[e];
        values_.resize(offsets_[element_count]);
        std::vector<std::size_t> next(offsets_.begin(), offsets_.end() - 1);
        for (std::size_t i = 0; i < item_count; ++i) {
            const std::size_t element = group_of(i);
            if (element < element_count) values_[next[element]++] = value_of(i);
        }
    }

    // The group of `element` (empty for an element beyond the list).
    std::span<const T> of(std::size_t element) const {
        if (element + 1 >= offsets_.size()) return {};
        return {values_.data() + offsets_[element], offsets_[element + 1] - offsets_[element]};
    }

private:
    std::vector<std::size_t> offsets_;
    std::vector<T> values_;
};

}  // namespace vf::model_build::detail
