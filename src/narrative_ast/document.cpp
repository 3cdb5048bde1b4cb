/*
 * Writes a narrative document tree as JSON through a JsonWriter without recursion. TreeWriter
 * writes the leading members of each node. For a container, it opens the child array and pushes a
 * Frame. drain() then opens one child at a time from the top frame. When a frame has no children
 * left, close() ends the array, writes the members that follow it and ends the object.
 * Node::type() reads tags from kNodeTags by variant index, so that array must follow the
 * Node::Variant order. Every public writer goes through a fresh TreeWriter.
 */
#include "narrative_ast/document.hpp"

#include <array>

namespace vf::narrative {

namespace {

// JSON tags, in the order of Node::Variant.
constexpr std::array<std::string_view, std::variant_size_v<Node::Variant>> kNodeTags = {
    "section", "paragraph", "bullet_list", "ordered_list", "list_item",
    "cover",   "figure",    "code_block",  "table",        "admonition",
};
// The static_assert stops the build if ListItemNode moves within the variant, since open_item
// looks up its tag by this fixed index.
constexpr std::size_t kListItemIndex = 4;
static_assert(std::is_same_v<std::variant_alternative_t<kListItemIndex, Node::Variant>, Box<ListItemNode>>);

// std::map iterates in key order, so members come out sorted by key.
void write_text_map(JsonWriter& w, const TextMap& map) {
    w.begin_object();
    for (const auto& [key, value] : map) w.member(key, value);
    w.end_object();
}

// Absent hints write nothing, not even the key; present but empty hints write an empty object.
void write_render_hints(JsonWriter& w, const std::optional<RenderHints>& hints) {
    if (!hints) return;
    w.key("render_hints").begin_object();
    for (const auto& [key, value] : *hints) w.member_json(key, value);
    w.end_object();
}

// Only an absent value is omitted; a present empty string is still written.
void write_optional(JsonWriter& w, std::string_view name, const std::optional<std::string>& value) {
    if (value) w.member(name, *value);
}

// Writes a tree without recursion: a container whose children are being
// written is a frame; its closing members are written when the frame ends.
class TreeWriter {
public:
    explicit TreeWriter(JsonWriter& w) : w_(w) {}

    // Members before children are written at once. The document's node_id comes after the children
    // and is written by close() for Tail::Document. The cover is written only when present, and
    // metadata only when non-empty.
    void document(const Document& document) {
        w_.begin_object();
        w_.member("type", document.type);
        if (document.cover) {
            w_.key("cover");
            write_json(w_, *document.cover);
        }
        w_.member("title", document.title);
        write_optional(w_, "subtitle", document.subtitle);
        write_optional(w_, "description", document.description);
        if (!document.metadata.empty()) {
            w_.key("metadata");
            write_text_map(w_, document.metadata);
        }
        w_.key("children").begin_record_array();
        stack_.push_back({Tail::Document, &document, &document.children, nullptr});
        drain();
    }

    // Writes a list item held as a Node with its "type" member; item() below writes one without
    // it.
    void node(const Node& node) {
        open_node(node);
        drain();
    }

    void item(const ListItemNode& item) {
        open_item(item, false);
        drain();
    }

private:
    // Selects which closing members close() writes after the child array.
    enum class Tail { Document, Section, Admonition, List, Item };

    struct Frame {
        Tail tail;
        // For Tail::List this points at the list's node_id string, not at the list, because the
        // bullet and ordered kinds share only `items` and `node_id`.
        const void* owner;  // the record whose closing members follow the array
        const std::vector<Node>* nodes;
        const std::vector<ListItemNode>* items;
        // Position of the next child to open in `nodes` or `items`.
        std::size_t next = 0;
    };

    // Writes the open frames to their end.
    void drain() {
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            // Each pass opens at most one child, so children are written in order and nesting
            // depth grows the vector, not the call stack.
            if (top.nodes && top.next < top.nodes->size()) {
                open_node((*top.nodes)[top.next++]);  // may push: `top` is not used after this
            } else if (top.items && top.next < top.items->size()) {
                open_item((*top.items)[top.next++], false);
            } else {
                // The frame is copied before pop_back destroys it, so close() reads valid data.
                const Frame done = top;
                stack_.pop_back();
                close(done);
            }
        }
    }

    // A leaf item ends at once as {"text": ..., "node_id": ...}. An item with children keeps its
    // object open, and its node_id is written after the children array by close() for Tail::Item.
    void open_item(const ListItemNode& item, bool typed) {
        w_.begin_object();
        if (typed) w_.member("type", kNodeTags[kListItemIndex]);
        w_.member("text", item.text);
        if (item.children.empty()) {
            w_.member("node_id", item.node_id);
            w_.end_object();
            return;
        }
        w_.key("children").begin_record_array();
        stack_.push_back({Tail::Item, &item, nullptr, &item.children});
    }

    void open_node(const Node& node) {
        // List items are routed here because their "type" member depends on `typed`, which the
        // generic path below would always write.
        if (const auto* item = node.get_if<ListItemNode>()) {
            open_item(*item, true);
            return;
        }
        w_.begin_object();
        w_.member("type", node.type());
        // Leaf kinds end their object inside open(); container kinds leave it open, and close()
        // ends it.
        node.visit([this](const auto& n) { open(n); });
    }

    void open(const SectionNode& s) {
        w_.member("number", s.number);
        w_.member("title", s.title);
        w_.member("level", static_cast<std::uint64_t>(s.level));
        w_.key("children").begin_record_array();
        stack_.push_back({Tail::Section, &s, &s.children, nullptr});
    }
    void open(const ParagraphNode& p) {
        w_.member("text", p.text);
        w_.member("node_id", p.node_id);
        w_.end_object();
    }
    void open(const BulletListNode& l) { open_list(l.items, &l.node_id); }
    void open(const OrderedListNode& l) { open_list(l.items, &l.node_id); }
    // Never reached, because open_node routes list items to open_item first; the overload exists
    // so the visit lambda compiles for every alternative.
    void open(const ListItemNode&) {}  // handled by open_item
    void open(const CoverNode& c) {
        w_.member("layout", c.layout);
        w_.key("fields");
        write_text_map(w_, c.fields);
        w_.member("node_id", c.node_id);
        w_.end_object();
    }
    void open(const FigureNode& f) {
        w_.member("src", f.src);
        write_optional(w_, "alt", f.alt);
        write_optional(w_, "caption", f.caption);
        write_optional(w_, "width", f.width);
        write_render_hints(w_, f.render_hints);
        w_.member("node_id", f.node_id);
        w_.end_object();
    }
    void open(const CodeBlockNode& c) {
        write_optional(w_, "language", c.language);
        w_.member("content", c.content);
        write_optional(w_, "caption", c.caption);
        write_render_hints(w_, c.render_hints);
        w_.member("node_id", c.node_id);
        w_.end_object();
    }
    void open(const TableNode& t) {
        w_.member("data_source", t.data_source);
        write_optional(w_, "caption", t.caption);
        // Columns are omitted when absent; a present empty list writes an empty array.
        if (t.columns) {
            w_.key("columns").begin_array();
            for (const auto& column : *t.columns) w_.string(column);
            w_.end_array();
        }
        write_render_hints(w_, t.render_hints);
        w_.member("node_id", t.node_id);
        w_.end_object();
    }
    void open(const AdmonitionNode& a) {
        w_.member("level", a.level);
        w_.key("children").begin_record_array();
        stack_.push_back({Tail::Admonition, &a, &a.children, nullptr});
    }

    // Both list kinds store the same shape, so each list frame keeps its node_id pointer for
    // close().
    void open_list(const std::vector<ListItemNode>& items, const std::string* node_id) {
        w_.key("items").begin_record_array();
        stack_.push_back({Tail::List, node_id, nullptr, &items});
    }

    // Each container ends in the same order: the array closes, tail-specific members follow, then
    // the object closes. Sections write node_id, then source, semantic_type and render_hints.
    void close(const Frame& frame) {
        w_.end_array();
        switch (frame.tail) {
            case Tail::Document:
                w_.member("node_id", static_cast<const Document*>(frame.owner)->node_id);
                break;
            case Tail::Section: {
                const auto& s = *static_cast<const SectionNode*>(frame.owner);
                w_.member("node_id", s.node_id);
                if (s.source) {
                    w_.key("source");
                    write_json(w_, *s.source);
                }
                write_optional(w_, "semantic_type", s.semantic_type);
                write_render_hints(w_, s.render_hints);
                break;
            }
            case Tail::Admonition: {
                const auto& a = *static_cast<const AdmonitionNode*>(frame.owner);
                write_render_hints(w_, a.render_hints);
                w_.member("node_id", a.node_id);
                break;
            }
            case Tail::List:
                w_.member("node_id", *static_cast<const std::string*>(frame.owner));
                break;
            case Tail::Item:
                w_.member("node_id", static_cast<const ListItemNode*>(frame.owner)->node_id);
                break;
        }
        w_.end_object();
    }

    JsonWriter& w_;
    std::vector<Frame> stack_;
};

}  // namespace

// The variant index is also the position of the tag in kNodeTags.
std::string_view Node::type() const { return kNodeTags[index()]; }

const std::string& Node::node_id() const {
    // Every node kind has a node_id member, so one generic lambda serves all of them; the result
    // refers into the boxed node.
    return visit([](const auto& n) -> const std::string& { return n.node_id; });
}

void write_json(JsonWriter& w, const SourceRef& source) {
    w.begin_object();
    w.member("line", source.line);
    w.end_object();
}

void write_json(JsonWriter& w, const DocumentCover& cover) {
    w.begin_object();
    w.member("type", cover.type);
    w.member("title", cover.title);
    // The cover treats an empty subtitle or description as absent, while Document uses optionals
    // and writes present empty strings.
    if (!cover.subtitle.empty()) w.member("subtitle", cover.subtitle);
    if (!cover.description.empty()) w.member("description", cover.description);
    if (!cover.metadata.empty()) {
        w.key("metadata");
        write_text_map(w, cover.metadata);
    }
    w.end_object();
}

// Each call builds its own TreeWriter, so every write starts with an empty frame stack.
void write_json(JsonWriter& w, const Document& document) { TreeWriter(w).document(document); }
void write_json(JsonWriter& w, const Node& node) { TreeWriter(w).node(node); }
void write_json(JsonWriter& w, const ListItemNode& item) { TreeWriter(w).item(item); }

// The tree walk is unchanged; write_json_in_pieces supplies a writer that passes its text to
// `sink` in pieces.
Status write_json_pieces(const Document& document, const TextSink& sink, std::size_t piece_size) {
    return write_json_in_pieces(sink, piece_size, [&](JsonWriter& w) { write_json(w, document); });
}

std::string to_json_text(const Document& document) {
    return json_text([&](JsonWriter& w) { write_json(w, document); });
}

}  // namespace vf::narrative
