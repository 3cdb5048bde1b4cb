/*
 * Implements the lookups of the model records. ElementIdIndex stores each id once in a shared text
 * and records its offset, length, hash and position in entries_; table_ maps hashes to entry
 * positions. Both insert and find confirm a hash hit by comparing the stored id bytes.
 * CanonicalSystemModel resolves an id through that index and then bounds-checks the position
 * against elements.
 */
#include <algorithm>
#include <functional>

#include "model/model.hpp"

namespace vf::model {

// Linear scan in declaration order, so with duplicate names the first one wins; returns nullptr
// when none matches.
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

bool ElementIdIndex::insert(std::string_view id, ElementRef ref) {
    const std::size_t hash = std::hash<std::string_view>{}(id);
    // The new entry would sit at entries_.size(). table_.insert receives that position and returns
    // a different one only when same finds a stored entry with this id, in which case nothing is
    // appended.
    const std::size_t position = entries_.size();
    const auto same = [&](std::size_t p) { return entries_[p].hash == hash && id_of(entries_[p]) == id; };
    if (table_.insert(hash, position, same, [this](std::size_t p) { return entries_[p].hash; }) != position)
        return false;
    // offset is taken from ids_.size() before the append, so it points at the first byte of this
    // id.
    entries_.push_back(Entry{ids_.size(), id.size(), hash, ref});
    ids_.append(id);
    return true;
}

std::optional<ElementRef> ElementIdIndex::find(std::string_view id) const {
    const std::size_t hash = std::hash<std::string_view>{}(id);
    const auto position =
        table_.find(hash, [&](std::size_t p) { return entries_[p].hash == hash && id_of(entries_[p]) == id; });
    if (!position) return std::nullopt;
    return entries_[*position].ref;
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
