#include "builder/extract.hpp"

#include <array>
#include <string>
#include <unordered_map>

#include "builder/messages.hpp"
#include "builder/scan.hpp"
#include "builder/yaml_json.hpp"
#include "support/utf8.hpp"
#include "support/yaml.hpp"

namespace vf::builder {

namespace {

constexpr std::string_view kStandaloneIndent = "  ";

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

Result<SemanticDocument> build_semantics(std::string_view source) {
    MixedSourceScan scan = scan_mixed_source(source);
    scan.narrative = std::string();
    SemanticDocument document;
    for (const SemanticRegion& region : scan.regions) {
        auto status = append_region_declarations(region.text, region.start_line, region.end_line,
                                                 document.declarations);
        if (!status) return std::move(status).error();
    }
    if (auto status = validate_unique_ids(document); !status) return std::move(status).error();
    return document;
}

Result<SemanticDocument> build_standalone(std::string_view source) {
    const std::vector<std::string_view> lines = split_source_lines(source);
    SemanticDocument document;
    std::string text;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (utf8::is_blank(lines[i])) {
            ++i;
            continue;
        }
        if (!is_declaration_header(lines[i], {})) return Error(messages::expected_header(i + 1));
        const std::size_t start = i;
        text.assign(lines[i]);
        std::size_t last = i;
        ++i;
        while (i < lines.size()) {
            if (lines[i].starts_with(kStandaloneIndent)) {
                text.push_back('\n');
                text.append(lines[i]);
                last = i++;
                continue;
            }
            if (!lines[i].empty()) break;
            // A run of empty lines stays in the region only when the next
            // non-empty line continues the body.
            std::size_t next = i;
            while (next < lines.size() && lines[next].empty()) ++next;
            if (next == lines.size() || !lines[next].starts_with(kStandaloneIndent)) break;
            text.append(next - i, '\n');
            i = next;
            last = next - 1;
        }
        auto status = append_region_declarations(text, start + 1, last + 1, document.declarations);
        if (!status) return std::move(status).error();
    }
    if (auto status = validate_unique_ids(document); !status) return std::move(status).error();
    return document;
}

Status validate_unique_ids(const SemanticDocument& document) {
    std::unordered_map<std::string_view, std::size_t> seen;
    const auto& declarations = document.declarations;
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        const SemanticDeclaration& d = declarations[i];
        if (is_schema_definition(d.kind) || !d.value.is_object()) continue;
        const auto it = d.value.find("id");
        if (it == d.value.end()) continue;
        if (!it->is_string() || utf8::is_blank(it->get_ref<const std::string&>())) {
            return Error(messages::missing_or_empty_id(d.kind, d.source.start_line, d.source.end_line));
        }
        const std::string& id = it->get_ref<const std::string&>();
        const auto [first, inserted] = seen.emplace(id, i);
        if (!inserted) {
            const SemanticDeclaration& f = declarations[first->second];
            return Error(messages::duplicate_id(id, f.kind, f.source.start_line, f.source.end_line, d.kind,
                                                d.source.start_line, d.source.end_line));
        }
    }
    return {};
}

}  // namespace vf::builder
