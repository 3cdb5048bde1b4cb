#include <algorithm>
#include <functional>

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

std::size_t ElementIdIndex::slot_of(std::string_view id, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::size_t held = slots_[slot];
        if (held == 0) return slot;
        const Entry& entry = entries_[held - 1];
        if (entry.hash == hash && id_of(entry) == id) return slot;
    }
}

void ElementIdIndex::grow() {
    std::vector<std::size_t> slots(slots_.empty() ? 16 : slots_.size() * 2, 0);
    slots_.swap(slots);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::size_t slot = entries_[i].hash & mask;
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        slots_[slot] = i + 1;
    }
}

bool ElementIdIndex::insert(std::string_view id, ElementRef ref) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t hash = std::hash<std::string_view>{}(id);
    const std::size_t slot = slot_of(id, hash);
    if (slots_[slot] != 0) return false;
    entries_.push_back(Entry{ids_.size(), id.size(), hash, ref});
    ids_.append(id);
    slots_[slot] = entries_.size();
    return true;
}

std::optional<ElementRef> ElementIdIndex::find(std::string_view id) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t held = slots_[slot_of(id, std::hash<std::string_view>{}(id))];
    if (held == 0) return std::nullopt;
    return entries_[held - 1].ref;
}

std::vector<std::pair<std::string_view, ElementRef>> ElementIdIndex::sorted() const {
    std::vector<std::pair<std::string_view, ElementRef>> entries;
    entries.reserve(entries_.size());
    for (const auto& entry : entries_) entries.emplace_back(id_of(entry), entry.ref);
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
