#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_pieces.hpp"

namespace vf::narrative {

// Maps whose keys are kept in byte order (std::string compares byte by byte),
// so iteration and JSON output never depend on insertion order.
using TextMap = std::map<std::string, std::string>;
using RenderHints = std::map<std::string, Json>;

class Node;

// The 1-based source line of a section heading.
struct SourceRef {
    std::uint64_t line = 0;
};

// A list item with its nested items (ordered-list items never have any).
struct ListItemNode {
    std::string text;
    std::vector<ListItemNode> children;
    std::string node_id;
};

struct SectionNode {
    std::string number;  // as written in the heading, a trailing period included
    std::string title;
    std::uint8_t level = 0;  // count of period-separated parts of the number
    std::vector<Node> children;
    std::string node_id;
    std::optional<SourceRef> source;
    std::optional<std::string> semantic_type;
    std::optional<RenderHints> render_hints;
};

struct ParagraphNode {
    std::string text;
    std::string node_id;
};

struct BulletListNode {
    std::vector<ListItemNode> items;
    std::string node_id;
};

struct OrderedListNode {
    std::vector<ListItemNode> items;
    std::string node_id;
};

struct CoverNode {
    std::string layout;
    TextMap fields;
    std::string node_id;
};

struct FigureNode {
    std::string src;
    std::optional<std::string> alt;
    std::optional<std::string> caption;
    std::optional<std::string> width;
    std::optional<RenderHints> render_hints;
    std::string node_id;
};

struct CodeBlockNode {
    std::optional<std::string> language;
    std::string content;
    std::optional<std::string> caption;
    std::optional<RenderHints> render_hints;
    std::string node_id;
};

struct TableNode {
    std::string data_source;
    std::optional<std::string> caption;
    std::optional<std::vector<std::string>> columns;
    std::optional<RenderHints> render_hints;
    std::string node_id;
};

struct AdmonitionNode {
    std::string level;
    std::vector<Node> children;
    std::optional<RenderHints> render_hints;
    std::string node_id;
};

// A heap-held value with value semantics: copies are deep. It keeps a Node as
// small as a pointer whatever the size of the alternative it holds.
template <class T>
class Box {
public:
    Box() : ptr_(std::make_unique<T>()) {}
    Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    T& operator*() { return *ptr_; }
    const T& operator*() const { return *ptr_; }
    T* operator->() { return ptr_.get(); }
    const T* operator->() const { return ptr_.get(); }

private:
    std::unique_ptr<T> ptr_;
};

template <class T, class... Kinds>
concept OneOf = (std::same_as<T, Kinds> || ...);

template <class T>
concept NodeKind = OneOf<T, SectionNode, ParagraphNode, BulletListNode, OrderedListNode, ListItemNode, CoverNode,
                         FigureNode, CodeBlockNode, TableNode, AdmonitionNode>;

// One node of the narrative tree: exactly one of the kinds above, in this
// declaration order. `type()` gives the JSON tag of the held kind.
class Node {
public:
    using Variant =
        std::variant<Box<SectionNode>, Box<ParagraphNode>, Box<BulletListNode>, Box<OrderedListNode>, Box<ListItemNode>,
                     Box<CoverNode>, Box<FigureNode>, Box<CodeBlockNode>, Box<TableNode>, Box<AdmonitionNode>>;

    Node() = default;  // an empty section
    template <class T>
    requires NodeKind<std::remove_cvref_t<T>> Node(T&& kind)
        : value_(Box<std::remove_cvref_t<T>>(std::forward<T>(kind))) {}

    // Position of the held kind in declaration order.
    std::size_t index() const { return value_.index(); }
    std::string_view type() const;
    const std::string& node_id() const;

    template <NodeKind T>
    bool is() const {
        return std::holds_alternative<Box<T>>(value_);
    }
    // The held kind; throws std::bad_variant_access when another kind is held.
    template <NodeKind T>
    T& as() {
        return *std::get<Box<T>>(value_);
    }
    template <NodeKind T>
    const T& as() const {
        return *std::get<Box<T>>(value_);
    }
    // The held kind, or null when another kind is held.
    template <NodeKind T>
    T* get_if() {
        auto* box = std::get_if<Box<T>>(&value_);
        return box ? &**box : nullptr;
    }
    template <NodeKind T>
    const T* get_if() const {
        const auto* box = std::get_if<Box<T>>(&value_);
        return box ? &**box : nullptr;
    }
    // Calls `f` with the held kind.
    template <class F>
    decltype(auto) visit(F&& f) {
        return std::visit([&](auto& box) -> decltype(auto) { return f(*box); }, value_);
    }
    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit([&](const auto& box) -> decltype(auto) { return f(*box); }, value_);
    }

private:
    Variant value_;
};

// The cover block as a unit: mirrors the document's title block and metadata.
struct DocumentCover {
    std::string type = "cover";
    std::string title;
    std::string subtitle;     // empty when there is none
    std::string description;  // empty when there is none
    TextMap metadata;
};

// The root of a narrative tree.
struct Document {
    std::string type = "document";
    std::optional<DocumentCover> cover;
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> description;
    TextMap metadata;
    std::vector<Node> children;
    std::string node_id;
};

// JSON form, written member by member with the omission rules of each record.
// Deep trees cost no stack: nested children are walked with an explicit stack.
void write_json(JsonWriter& w, const Document& document);
void write_json(JsonWriter& w, const DocumentCover& cover);
void write_json(JsonWriter& w, const SourceRef& source);
void write_json(JsonWriter& w, const Node& node);
// A list item as it stands inside `items` or `children` arrays: no `type` member.
void write_json(JsonWriter& w, const ListItemNode& item);

// The narrative AST text handed to `sink` in pieces of about `piece_size`
// bytes, so a large document never needs its whole text in memory.
Status write_json_pieces(const Document& document, const TextSink& sink, std::size_t piece_size = kJsonPieceSize);

// The narrative AST text of a document: pretty JSON, no final line feed.
std::string to_json_text(const Document& document);

}  // namespace vf::narrative
