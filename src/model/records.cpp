#include <algorithm>

#include "model/model.hpp"

namespace vf::model {

const Json* CanonicalElement::property(std::string_view property_name) const {
    for (const auto& property : properties) {
        if (property.name == property_name) return &property.value;
    }
    return nullptr;
}

std::optional<SourceSpan> CanonicalElement::span() const {
    if (!traceability) return std::nullopt;
    return traceability->source;
}

std::optional<SourceSpan> CanonicalRelationship::span() const {
    if (!traceability) return std::nullopt;
    return traceability->source;
}

bool ElementIdIndex::insert(std::string id, ElementRef ref) { return entries_.emplace(std::move(id), ref).second; }

std::optional<ElementRef> ElementIdIndex::find(std::string_view id) const {
    const auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::pair<std::string_view, ElementRef>> ElementIdIndex::sorted() const {
    std::vector<std::pair<std::string_view, ElementRef>> entries;
    entries.reserve(entries_.size());
    for (const auto& [id, ref] : entries_) entries.emplace_back(id, ref);
    // std::string_view compares through char_traits<char>, which orders bytes as
    // unsigned values: the ascending byte order of the UTF-8 texts.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

std::optional<ElementRef> CanonicalSystemModel::element_ref(std::string_view id) const {
    return elements_by_id.find(id);
}

const CanonicalElement* CanonicalSystemModel::element(std::string_view id) const {
    const auto ref = element_ref(id);
    if (!ref) return nullptr;
    return element(*ref);
}

const CanonicalElement* CanonicalSystemModel::element(ElementRef ref) const {
    if (ref.index >= elements.size()) return nullptr;
    return &elements[ref.index];
}

}  // namespace vf::model
