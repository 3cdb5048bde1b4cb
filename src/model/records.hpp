#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/diagnostic.hpp"
#include "model/vocabulary.hpp"
#include "support/flat_index.hpp"
#include "support/json.hpp"

namespace vf::model {

// The 0-based position of an element in the model's element list. Every
// reference from a model record to an element is one of these, kept beside the
// element's id; readers of a model must check it against the list before use.
struct ElementRef {
    std::size_t index = 0;

    friend auto operator<=>(const ElementRef&, const ElementRef&) = default;
};

struct ElementRefHash {
    std::size_t operator()(ElementRef ref) const noexcept { return std::hash<std::size_t>{}(ref.index); }
};

// One member of a declaration body other than "id" and "name".
struct ModelProperty {
    std::string name;
    Json value;
};

// Where an element or relationship was declared.
struct Traceability {
    SourceSpan source;

    friend bool operator==(const Traceability&, const Traceability&) = default;
};

// One semantic element.
struct CanonicalElement {
    ElementKind kind = ElementKind::System;
    // The declared id exactly as written (surrounding white space kept).
    std::string id;
    // The declared name when it is a string, possibly empty.
    std::optional<std::string> name;
    std::vector<ModelProperty> properties;
    std::optional<Traceability> traceability;

    // The value of the first property named exactly `property_name`.
    const Json* property(std::string_view property_name) const;

    // The span of the element's traceability, when it has one.
    std::optional<SourceSpan> span() const;
};

// One accepted relationship declaration.
struct CanonicalRelationship {
    // The declared id, or subject, predicate and object joined by "-".
    std::string id;
    RelationshipPredicate predicate = RelationshipPredicate::Contains;
    std::string subject_id;
    std::string object_id;
    ElementRef subject;
    ElementRef object;
    std::optional<Traceability> traceability;

    std::optional<SourceSpan> span() const;
};

// The id index: element id to position. Lookups are hashed; iteration for
// output is in ascending byte order of the ids. The ids are kept one after
// another in one text, so a large model's index is a few flat arrays rather
// than a node per id.
class ElementIdIndex {
public:
    // Adds `id`; false (and no change) when it is already present.
    bool insert(std::string_view id, ElementRef ref);
    std::optional<ElementRef> find(std::string_view id) const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The entries sorted by id, bytes compared as unsigned values.
    std::vector<std::pair<std::string_view, ElementRef>> sorted() const;

private:
    struct Entry {
        std::size_t offset = 0;  // of the id in `ids_`
        std::size_t length = 0;
        std::size_t hash = 0;
        ElementRef ref;
    };
    std::string_view id_of(const Entry& entry) const {
        return std::string_view(ids_).substr(entry.offset, entry.length);
    }

    std::string ids_;
    std::vector<Entry> entries_;  // in insertion order
    FlatIndex table_;
};

// The values of the source's accepted "vfg" metadata declaration.
struct CompilationMetadata {
    std::optional<std::string> language;
    std::optional<std::string> version;
    std::optional<std::string> namespace_;
    std::optional<std::string> declared_root;

    friend bool operator==(const CompilationMetadata&, const CompilationMetadata&) = default;
};

}  // namespace vf::model
