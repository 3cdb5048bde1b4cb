/*
 * Checks a semantic document's declarations and collects every finding as an error Diagnostic. A
 * first pass looks at each declaration by kind: unknown kinds, ordinary kinds that must be
 * mappings with a valid and unique "id", property sections whose members need a non-empty "type",
 * and entry sections that must be sequences of non-blank strings. A second pass groups consecutive
 * schema-section declarations into branches and checks them for repeated sections and for
 * properties named in both the mandatory and an optional section. Each finding's name, code and
 * message template come from one macro table.
 */
#include "validator/validator.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "support/diagnostics.hpp"
#include "support/utf8.hpp"

namespace vf::validator {

namespace {

using extraction::SemanticDeclaration;
using extraction::SemanticDocument;

// Every finding of the validator, grouped under its code: its name and its
// message template.
// clang-format off
#define VF_VALIDATOR_FINDINGS(CODE, X) \
    CODE(V001) \
    X(UnknownKind, "unknown VFG declaration kind '{}'") \
    CODE(V002) \
    X(NotMapping, "VFG '{}' declaration must contain a mapping") \
    X(NotPropertyMapping, "'{}' must be a property mapping or null") \
    X(NotSequence, "'{}' must be a sequence") \
    CODE(V003) \
    X(MissingIdentifier, "VFG '{}' declaration has a missing or non-string identifier") \
    X(InvalidIdentifier, "invalid VFG identifier '{}'") \
    CODE(V004) \
    X(DuplicateIdentifier, "duplicate semantic identifier '{}'; first declared as '{}' at lines {}-{}") \
    CODE(V005) \
    X(RepeatedSection, "schema branch contains more than one '{}' section") \
    CODE(V006) \
    X(MandatoryAndOptional, "property '{}' cannot be both mandatory and optional") \
    CODE(V007) \
    X(PropertyWithoutType, "property '{}' in '{}' must define a non-empty string 'type'") \
    X(EmptyEntry, "every entry in '{}' must be a non-empty string")
// clang-format on

VF_MESSAGE_FAMILY(VF_VALIDATOR_FINDINGS, FindingId, std::uint8_t, Finding, kFindings);

// add() takes a FindingRef<N> together with MessageArgs<N>, so a finding's N must match the length
// of its argument list.
template <std::size_t N>
using FindingRef = MessageRef<FindingId, N>;

using enum DiagnosticCode;
// One code for each CODE() entry, in table order; code_index maps a finding to its group, so
// NotSequence, under the second CODE, gets V002.
constexpr DiagnosticCode kFindingCodes[] = VF_MESSAGE_CODES(VF_VALIDATOR_FINDINGS);
static_assert(std::size(kFindingCodes) == kFindings.code_count);

// The schema-definition sections; every other known kind is an ordinary kind.
enum class Section { Nested, Optional, Outgoing, Incoming, Mandatory };
// Must equal the number of Section enumerators, because `seen` in check_branch is indexed by the
// enum value.
constexpr std::size_t kSectionCount = 5;

struct KindSpec {
    std::string_view name;
    std::optional<Section> section;  // empty for the ordinary kinds
};

// Lookup is linear and the first matching name wins, so names must be unique.
constexpr KindSpec kKinds[] = {
    {"vfg", {}},
    {"system", {}},
    {"module", {}},
    {"interface", {}},
    {"function", {}},
    {"type", {}},
    {"constant", {}},
    {"configuration", {}},
    {"requirement", {}},
    {"constraint", {}},
    {"implementation", {}},
    {"test", {}},
    {"package", {}},
    {"deployment", {}},
    {"relationship", {}},
    {"realization_profile", {}},
    {"nested", Section::Nested},
    {"optional", Section::Optional},
    {"outgoing", Section::Outgoing},
    {"incoming", Section::Incoming},
    {"mandatory", Section::Mandatory},
};

const KindSpec* find_kind(std::string_view kind) {
    for (const auto& spec : kKinds) {
        if (spec.name == kind) return &spec;
    }
    return nullptr;
}

// nullopt both for unknown kinds and for ordinary kinds; check_branches treats either one as the
// end of a branch.
std::optional<Section> section_of(std::string_view kind) {
    const auto* spec = find_kind(kind);
    return spec ? spec->section : std::nullopt;
}

// Every finding is recorded with Severity::Error, carrying the declaration's source span and kind.
class Collector {
public:
    explicit Collector(std::vector<Diagnostic>& out) : out_(out) {}

    template <std::size_t N>
    void add(FindingRef<N> finding, const SemanticDeclaration& declaration, const MessageArgs<N>& args,
             std::optional<std::string> element_id = std::nullopt) {
        out_.push_back(Diagnostic{
            .code = kFindingCodes[kFindings.code_index(finding.id)],
            .severity = Severity::Error,
            .message = kFindings.format(finding, args),
            .source = declaration.source,
            .declaration_kind = declaration.kind,
            .element_id = std::move(element_id),
        });
    }

private:
    std::vector<Diagnostic>& out_;
};

class FirstPass {
public:
    explicit FirstPass(Collector& collector) : out_(collector) {}

    // "nested", "outgoing" and "incoming" go to check_entry_section; "optional" and "mandatory" go
    // to check_property_section.
    void check(const SemanticDeclaration& declaration) {
        const auto* spec = find_kind(declaration.kind);
        if (spec == nullptr) {
            out_.add(Finding::UnknownKind, declaration, {declaration.kind});
            return;
        }
        if (!spec->section) {
            check_ordinary(declaration);
        } else if (*spec->section == Section::Optional || *spec->section == Section::Mandatory) {
            check_property_section(declaration);
        } else {
            check_entry_section(declaration);
        }
    }

private:
    // A mapping without an "id" member passes silently. An id that fails is_valid_identifier is
    // still registered, so its repeats are reported too.
    void check_ordinary(const SemanticDeclaration& declaration) {
        const Json& value = declaration.value;
        if (!value.is_object()) {
            out_.add(Finding::NotMapping, declaration, {declaration.kind});
            return;
        }
        const auto id_member = value.find("id");
        if (id_member == value.end()) return;
        if (!is_non_blank_string(&*id_member)) {
            out_.add(Finding::MissingIdentifier, declaration, {declaration.kind});
            return;
        }
        const std::string& id = id_member->get_ref<const std::string&>();
        if (!is_valid_identifier(id)) out_.add(Finding::InvalidIdentifier, declaration, {id}, id);

        const auto [first, inserted] = first_holder_.try_emplace(id, &declaration);
        if (!inserted) {
            const SemanticDeclaration& holder = *first->second;
            out_.add(
                Finding::DuplicateIdentifier, declaration,
                {id, holder.kind, std::to_string(holder.source.start_line), std::to_string(holder.source.end_line)},
                id);
        }
    }

    // A null value stands for an empty section. Each member that is not a mapping with a non-blank
    // string "type" gives one finding naming both the member and the section kind.
    void check_property_section(const SemanticDeclaration& declaration) {
        const Json& value = declaration.value;
        if (value.is_null()) return;
        if (!value.is_object()) {
            out_.add(Finding::NotPropertyMapping, declaration, {declaration.kind});
            return;
        }
        for (const auto& [name, property] : value.items()) {
            bool typed = false;
            if (property.is_object()) {
                const auto type = property.find("type");
                typed = type != property.end() && is_non_blank_string(&*type);
            }
            if (!typed) out_.add(Finding::PropertyWithoutType, declaration, {name, declaration.kind});
        }
    }

    // Each bad entry gives its own finding, all with the same message and no element id.
    void check_entry_section(const SemanticDeclaration& declaration) {
        const Json& value = declaration.value;
        if (!value.is_array()) {
            out_.add(Finding::NotSequence, declaration, {declaration.kind});
            return;
        }
        for (const auto& entry : value) {
            if (!is_non_blank_string(&entry)) out_.add(Finding::EmptyEntry, declaration, {declaration.kind});
        }
    }

    Collector& out_;
    // Identifier -> the first ordinary declaration that holds it.
    std::unordered_map<std::string_view, const SemanticDeclaration*> first_holder_;
};

// A run of consecutive schema-definition declarations; a "mandatory" section can
// only stand first.
void check_branch(const std::vector<const SemanticDeclaration*>& branch, Collector& out) {
    if (branch.empty()) return;

    std::array<bool, kSectionCount> seen{};
    for (const auto* declaration : branch) {
        // The branch holds only declarations whose kind has a section, so section_of yields a
        // value. Only repeats are flagged: optional, outgoing, optional gives one finding, on the
        // second optional.
        auto& kind_seen = seen[static_cast<std::size_t>(*section_of(declaration->kind))];
        if (kind_seen) out.add(Finding::RepeatedSection, *declaration, {declaration->kind});
        kind_seen = true;
    }

    // check_branches starts a new branch at each mandatory, so a branch holds at most one, and
    // only as its first entry. Names are compared against the last optional whose value is a
    // mapping, but findings are attached to the first optional declaration.
    const SemanticDeclaration* mandatory = nullptr;
    const SemanticDeclaration* first_optional = nullptr;
    const SemanticDeclaration* last_object_optional = nullptr;
    for (const auto* declaration : branch) {
        const auto section = *section_of(declaration->kind);
        if (section == Section::Mandatory) {
            mandatory = declaration;
        } else if (section == Section::Optional) {
            if (first_optional == nullptr) first_optional = declaration;
            if (declaration->value.is_object()) last_object_optional = declaration;
        }
    }
    // Nothing is compared unless the mandatory section and at least one optional section are
    // mappings.
    if (mandatory == nullptr || !mandatory->value.is_object() || last_object_optional == nullptr) return;

    std::unordered_set<std::string_view> mandatory_names;
    for (const auto& [name, property] : mandatory->value.items()) mandatory_names.insert(name);
    for (const auto& [name, property] : last_object_optional->value.items()) {
        if (mandatory_names.contains(name)) out.add(Finding::MandatoryAndOptional, *first_optional, {name});
    }
}

// A branch closes at any non-section declaration, including an unknown kind, and at each
// mandatory, which then opens the next branch. For example, mandatory, optional, nested, module,
// optional gives the branches [mandatory, optional, nested] and [optional].
void check_branches(const SemanticDocument& document, Collector& out) {
    std::vector<const SemanticDeclaration*> branch;
    for (const auto& declaration : document.declarations) {
        const auto section = section_of(declaration.kind);
        if (!section || *section == Section::Mandatory) {
            check_branch(branch, out);
            branch.clear();
        }
        if (section) branch.push_back(&declaration);
    }
    check_branch(branch, out);
}

}  // namespace

std::size_t ValidationResult::error_count() const {
    return static_cast<std::size_t>(std::count_if(diagnostics.begin(), diagnostics.end(),
                                                  [](const Diagnostic& d) { return d.severity == Severity::Error; }));
}

std::size_t ValidationResult::warning_count() const {
    return static_cast<std::size_t>(std::count_if(diagnostics.begin(), diagnostics.end(),
                                                  [](const Diagnostic& d) { return d.severity == Severity::Warning; }));
}

// Warnings never make a result invalid; only errors count.
bool ValidationResult::is_valid() const { return error_count() == 0; }

// ASCII only: a letter or '_' first, then letters, digits, '_', '.' or '-'. "a.b-c" passes, while
// "1x" and the empty string fail.
bool is_valid_identifier(std::string_view id) {
    const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (id.empty() || !(is_letter(id.front()) || id.front() == '_')) return false;
    return std::all_of(id.begin() + 1, id.end(),
                       [&](char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '-'; });
}

// Diagnostics come in two runs: every first-pass finding in declaration order, then every branch
// finding.
ValidationResult Validator::validate(const SemanticDocument& document) {
    ValidationResult result;
    Collector out(result.diagnostics);
    FirstPass first_pass(out);
    for (const auto& declaration : document.declarations) first_pass.check(declaration);
    check_branches(document, out);
    return result;
}

}  // namespace vf::validator
