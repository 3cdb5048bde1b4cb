#include "builder/extract.hpp"

#include <array>
#include <optional>
#include <string>
#include <functional>

#include "builder/messages.hpp"
#include "builder/scan.hpp"
#include "builder/yaml_json.hpp"
#include "support/utf8.hpp"
#include "support/yaml.hpp"

namespace vf::builder {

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

yaml::Value strip_tags(yaml::Value value) {
    while (value.is_tagged()) {
        yaml::Value inner = std::move(value.as_tagged().value());
        value = std::move(inner);
    }
    return value;
}

}  // namespace

Status append_region_declarations(std::string_view text, std::uint64_t start_line, std::uint64_t end_line,
                                  std::vector<SemanticDeclaration>& out) {
    auto parsed = yaml::parse(text);
    if (!parsed) return std::move(parsed).error().context(messages::invalid_yaml(start_line, end_line));
    yaml::Value root = strip_tags(std::move(parsed).value());
    if (!root.is_mapping()) return Error(messages::region_not_mapping(start_line, end_line));
    for (yaml::Entry& entry : root.as_mapping()) {
        yaml::Value key = strip_tags(std::move(entry.key));
        if (!key.is_string()) return Error(std::string(messages::kDeclarationKeyNotString));
        auto value = yaml_to_json(std::move(entry.value));
        if (!value) return std::move(value).error();
        out.push_back(SemanticDeclaration{std::move(key.as_string()), SourceSpan{start_line, end_line},
                                          std::move(value).value()});
    }
    return {};
}

Result<SemanticDocument> build_region(const SemanticRegion& region) {
    SemanticDocument document;
    auto status = append_region_declarations(region.text, region.start_line, region.end_line, document.declarations);
    if (!status) return std::move(status).error();
    return document;
}

namespace {

// The identifiers seen so far with the position of their first declaration:
// an open-addressing table in one array, so a large document costs no
// allocation per identifier.
class IdTable {
public:
    // The position recorded for `id`, or records `index` for it and returns it.
    std::size_t find_or_insert(std::string_view id, std::size_t index) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        const std::size_t hash = std::hash<std::string_view>{}(id);
        for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (!slot.used) {
                slot = Slot{id, hash, index, true};
                ++count_;
                return index;
            }
            if (slot.hash == hash && slot.id == id) return slot.index;
        }
    }

private:
    struct Slot {
        std::string_view id;
        std::size_t hash = 0;
        std::size_t index = 0;
        bool used = false;
    };

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        for (const Slot& slot : old) {
            if (!slot.used) continue;
            std::size_t i = slot.hash & (slots_.size() - 1);
            while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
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
            return Error(messages::missing_or_empty_id(d.kind, d.source.start_line, d.source.end_line));
        }
        // The text lives in the value's own string object, which stays in
        // place when the declaration list grows.
        const std::string& id = it->get_ref<const std::string&>();
        const std::size_t first = seen_.find_or_insert(id, index);
        if (first == index) return std::nullopt;
        const SemanticDeclaration& f = declarations[first];
        return Error(messages::duplicate_id(id, f.kind, f.source.start_line, f.source.end_line, d.kind,
                                            d.source.start_line, d.source.end_line));
    }

private:
    IdTable seen_;
};

// Reads regions one by one into a document. The identifier check runs on each
// region's declarations as they are made (while they are still in the cache);
// its first problem is kept and reported only after every region has been
// read, since a region that cannot be read wins over it.
class DocumentBuilder {
public:
    Status add(const SemanticRegion& region) {
        auto& declarations = document_.declarations;
        const std::size_t first = declarations.size();
        auto status = append_region_declarations(region.text, region.start_line, region.end_line, declarations);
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
    SemanticDocument document_;
    IdChecker ids_;
    std::optional<Error> id_problem_;
};

}  // namespace

Result<SemanticDocument> build_semantics(std::string_view source) {
    DocumentBuilder builder;
    auto status =
        for_each_mixed_region(source, nullptr, [&builder](const SemanticRegion& region) { return builder.add(region); });
    if (!status) return std::move(status).error();
    return std::move(builder).finish();
}

Result<SemanticDocument> build_standalone(std::string_view source) {
    DocumentBuilder builder;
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

}  // namespace vf::builder
