#include "extraction/extract.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "extraction/messages.hpp"
#include "extraction/region_reader.hpp"
#include "extraction/scan.hpp"
#include "support/flat_index.hpp"
#include "support/json_arena.hpp"
#include "support/utf8.hpp"

namespace vf::extraction {

namespace {

// Kinds that define schema branches and carry no element identifier.
constexpr std::array<std::string_view, 5> kSchemaDefinitionKinds = {"nested", "optional", "outgoing", "incoming",
                                                                    "mandatory"};

bool is_schema_definition(std::string_view kind) {
    for (const auto k : kSchemaDefinitionKinds) {
        if (k == kind) return true;
    }
    return false;
}

constexpr std::string_view kRelationshipKind = "relationship";

// Whether a region's text opens with the header of a relationship declaration.
bool opens_relationship(std::string_view text) {
    if (!text.starts_with(kRelationshipKind)) return false;
    text.remove_prefix(kRelationshipKind.size());
    return text == ":" || text.starts_with(":\n");
}

}  // namespace

Status append_region_declarations(std::string_view text, std::uint64_t start_line, std::uint64_t end_line,
                                  std::vector<SemanticDeclaration>& out, yaml::AliasBudget& budget) {
    return append_region_declarations_direct(text, start_line, end_line, out, budget);
}

Result<SemanticDocument> build_region(const SemanticRegion& region) {
    SemanticDocument document;
    yaml::AliasBudget budget;
    auto status =
        append_region_declarations(region.text, region.start_line, region.end_line, document.declarations, budget);
    if (!status) return std::move(status).error();
    return document;
}

namespace {

// The identifiers seen so far with the position of their first declaration.
class IdTable {
public:
    // The position recorded for `id`, or records `index` for it and returns it.
    std::size_t find_or_insert(std::string_view id, std::size_t index) {
        const std::size_t hash = std::hash<std::string_view>{}(id);
        const std::size_t position = table_.insert(
            hash, entries_.size(), [&](std::size_t p) { return entries_[p].id == id; },
            [this](std::size_t p) { return std::hash<std::string_view>{}(entries_[p].id); });
        if (position != entries_.size()) return entries_[position].index;
        entries_.push_back({id, index});
        return index;
    }

private:
    struct Entry {
        std::string_view id;
        std::size_t index;
    };

    FlatIndex table_;
    std::vector<Entry> entries_;
};

// The identifier check, one declaration at a time in document order.
class IdChecker {
public:
    // The first problem of the declaration at `index`, if any.
    std::optional<Error> check(const std::vector<SemanticDeclaration>& declarations, std::size_t index) {
        const SemanticDeclaration& d = declarations[index];
        if (is_schema_definition(d.kind) || !d.value.is_object()) return std::nullopt;
        const auto it = d.value.find("id");
        if (it == d.value.end()) return std::nullopt;
        if (!it->is_string() || utf8::is_blank(it->get_ref<const std::string&>())) {
            return Error(
                messages::format(messages::Message::MissingOrEmptyId,
                                 {d.kind, std::to_string(d.source.start_line), std::to_string(d.source.end_line)}));
        }
        // The text lives in the value's own string object, which stays in
        // place when the declaration list grows.
        const std::string& id = it->get_ref<const std::string&>();
        const std::size_t first = seen_.find_or_insert(id, index);
        if (first == index) return std::nullopt;
        const SemanticDeclaration& f = declarations[first];
        return Error(
            messages::format(messages::Message::DuplicateId,
                             {id, f.kind, std::to_string(f.source.start_line), std::to_string(f.source.end_line),
                              d.kind, std::to_string(d.source.start_line), std::to_string(d.source.end_line)}));
    }

private:
    IdTable seen_;
};

// Reads regions one by one into a document. The identifier check runs on each
// region's declarations as they are made (while they are still in the cache);
// its first problem is kept and reported only after every region has been
// read, since a region that cannot be read wins over it. The regions share one
// budget of alias copies.
class DocumentBuilder {
public:
    explicit DocumentBuilder(const ExtractOptions& options) {
        if (options.relationship_arena_bytes > 0) arena_.emplace(options.relationship_arena_bytes);
    }

    Status add(const SemanticRegion& region) {
        auto& declarations = document_.declarations;
        const std::size_t first = declarations.size();
        auto status = arena_ && opens_relationship(region.text) ? append_relationships(region) : append(region);
        if (!status) return status;
        for (std::size_t i = first; i < declarations.size() && !id_problem_; ++i) {
            id_problem_ = ids_.check(declarations, i);
        }
        return {};
    }

    Result<SemanticDocument> finish() && {
        if (id_problem_) return std::move(*id_problem_);
        return std::move(document_);
    }

private:
    Status append(const SemanticRegion& region) {
        return append_region_declarations(region.text, region.start_line, region.end_line, document_.declarations,
                                          aliases_);
    }

    // A region of relationships read into the arena. Its other declarations,
    // which the build keeps (their values move into the model), are copied
    // back to the heap.
    Status append_relationships(const SemanticRegion& region) {
        auto& declarations = document_.declarations;
        const std::size_t first = declarations.size();
        {
            const JsonArenaUse use(*arena_);
            if (auto status = append(region); !status) return status;
        }
        for (std::size_t i = first; i < declarations.size(); ++i) {
            if (declarations[i].kind == kRelationshipKind) continue;
            Json copy = declarations[i].value;
            declarations[i].value = std::move(copy);
        }
        return {};
    }

    // Open while the regions are read; its memory goes back as the
    // relationship bodies are freed, also after the builder is gone.
    std::optional<JsonArenaSession> arena_;
    SemanticDocument document_;
    yaml::AliasBudget aliases_;
    IdChecker ids_;
    std::optional<Error> id_problem_;
};

}  // namespace

Result<SemanticDocument> extract_semantics(std::string_view source, const ExtractOptions& options) {
    DocumentBuilder builder(options);
    auto status = for_each_mixed_region(source, nullptr,
                                        [&builder](const SemanticRegion& region) { return builder.add(region); });
    if (!status) return std::move(status).error();
    return std::move(builder).finish();
}

Result<SemanticDocument> extract_standalone(std::string_view source, const ExtractOptions& options) {
    DocumentBuilder builder(options);
    auto status =
        for_each_standalone_region(source, [&builder](const SemanticRegion& region) { return builder.add(region); });
    if (!status) return std::move(status).error();
    return std::move(builder).finish();
}

Status validate_unique_ids(const SemanticDocument& document) {
    IdChecker ids;
    for (std::size_t i = 0; i < document.declarations.size(); ++i) {
        if (auto problem = ids.check(document.declarations, i)) return std::move(*problem);
    }
    return {};
}

}  // namespace vf::extraction
