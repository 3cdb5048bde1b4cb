/*
 * Projects a canonical system model into the Rust projection model and renders the errors that can
 * stop it. Projection::run first names every type definition, so later named references resolve by
 * element index. It then turns each definition into a struct, enum, alias or opaque item, and each
 * interface into a trait. A trait's methods come from the first function contract recorded for
 * each exposed function, found through an index built on first use. Every step returns an optional
 * RustProjectionError, and the first error ends the run; code, message, debug and element_id
 * render it, and preflight wraps it as a diagnostic.
 */
#include "rust_projection/projector.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "support/format.hpp"
#include "support/overloaded.hpp"

namespace vf::rust {

namespace {

using model::CanonicalSystemModel;
using model::CanonicalTypeDefinitionBody;
using Error_ = RustProjectionError;

// The reserved words of Rust that cannot name an item, field or parameter.
constexpr std::array<std::string_view, 52> kReservedWords{
    "as",       "break", "const",  "continue", "crate",   "else",     "enum",   "extern", "false", "fn",     "for",
    "if",       "impl",  "in",     "let",      "loop",    "match",    "mod",    "move",   "mut",   "pub",    "ref",
    "return",   "self",  "Self",   "static",   "struct",  "super",    "trait",  "true",   "type",  "unsafe", "use",
    "where",    "while", "async",  "await",    "dyn",     "abstract", "become", "box",    "do",    "final",  "macro",
    "override", "priv",  "typeof", "unsized",  "virtual", "yield",    "try",    "gen",
};

// Plain decimal text, used for indices in messages and in debug output.
std::string number_text(std::uint64_t value) { return std::to_string(value); }

// A field value in the debug form: text quoted with '"' and '\' escaped.
std::string debug_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// ASCII only, so a name with any other letter fails validate_rust_identifier.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// A projection in progress: the model, its type-name map and the first
// contract of every function element.
class Projection {
public:
    // Holds a reference, so the canonical model must outlive the Projection.
    explicit Projection(const CanonicalSystemModel& model) : model_(model) {}

    Projected<RustProjectionModel> run();

private:
    std::optional<Error_> collect_type_names();
    std::optional<Error_> type_reference(std::uint64_t index, std::string_view owner_id, RustType& out) const;
    std::optional<Error_> definition_item(const model::CanonicalTypeDefinition& definition, RustItem& out) const;
    std::optional<Error_> trait_item(const model::CanonicalInterface& interface, RustItem& out);
    std::optional<Error_> method(const model::CanonicalInterface& interface, model::ElementRef function,
                                 std::unordered_set<std::string>& method_names, RustFunction& out);
    // The first contract of each function element, by element position.
    void index_contracts();

    const CanonicalSystemModel& model_;
    // The Rust name of each type definition, keyed by its element's index. It is filled by
    // collect_type_names before any body is projected.
    RustTypeNames names_;
    // The names of the items made so far: types and traits share one module.
    std::unordered_set<std::string> item_names_;
    // Maps a function element's index to the position of its first contract in function_contracts.
    std::unordered_map<std::size_t, std::size_t> contracts_;
    // Makes index_contracts build contracts_ once, on the first method projected.
    bool contracts_indexed_ = false;
};

template <class T>
std::optional<Error_> take(Projected<T>&& projected, T& out) {
    if (auto* error = std::get_if<Error_>(&projected)) return std::move(*error);
    out = std::move(std::get<T>(projected));
    return std::nullopt;
}

// A second element taking a name already used in the same scope (an item of
// the module, a method of the trait) cannot be given a Rust name of its own.
std::optional<Error_> claim_element_name(std::unordered_set<std::string>& used, const std::string& name,
                                         const std::string& element_id) {
    // insert's second is false when the name is already present, which is the clash case. The
    // clash is reported as an invalid element name even though the name is a valid identifier.
    if (used.insert(name).second) return std::nullopt;
    return Error_{Error_::InvalidElementName{element_id}};
}

// A member name (field, variant, parameter) must pass the identifier test and
// differ from the names of the members before it.
std::optional<Error_> claim_member_name(std::unordered_set<std::string_view>& used, std::string_view name,
                                        std::string_view owner_id) {
    // The identifier test runs first, so a reserved or malformed name is reported as such even
    // when it also repeats.
    if (auto error = validate_rust_identifier(name, owner_id)) return error;
    // The set holds views into the canonical model's strings, which outlive it.
    if (used.insert(name).second) return std::nullopt;
    // A repeated member name uses the InvalidIdentifier error, carrying the owner's id and the
    // repeated name.
    return Error_{Error_::InvalidIdentifier{std::string(owner_id), std::string(name)}};
}

std::optional<Error_> Projection::collect_type_names() {
    // Runs over every definition before any item body, so a field may refer to a type defined
    // later in the list.
    for (const auto& definition : model_.type_definitions) {
        const model::CanonicalElement* element = model_.element(definition.element);
        // There is no element to take an id from, so the definition's type id is reported.
        if (element == nullptr) return Error_{Error_::MissingElement{definition.type_id}};
        std::string name;
        if (auto error = take(rust_element_name(*element), name)) return error;
        if (auto error = claim_element_name(item_names_, name, element->id)) return error;
        // A second definition on the same element gets the same name, which claim_element_name has
        // already rejected.
        names_.try_emplace(definition.element.index, std::move(name));
    }
    return std::nullopt;
}

// Resolves against names_, so it works only after collect_type_names has filled that map.
std::optional<Error_> Projection::type_reference(std::uint64_t index, std::string_view owner_id, RustType& out) const {
    return take(project_type_reference(model_, names_, index, owner_id), out);
}

std::optional<Error_> Projection::definition_item(const model::CanonicalTypeDefinition& definition,
                                                  RustItem& out) const {
    const std::string& id = definition.type_id;
    // Finds every definition's name, since run calls collect_type_names first and stops on its
    // error.
    const std::string& name = names_.at(definition.element.index);
    using Body = CanonicalTypeDefinitionBody;
    // Shared by the four alias-like bodies. It resolves the reference against this definition's id
    // and wraps the target. Example: an Array body of length 8 over u32 gives a type alias whose
    // target is an array of u32 with length 8.
    auto alias = [&](std::uint64_t reference, auto wrap) -> std::optional<Error_> {
        RustType target;
        if (auto error = type_reference(reference, id, target)) return error;
        out = RustTypeAlias{id, name, RustVisibility::Public, wrap(std::move(target))};
        return std::nullopt;
    };
    return std::visit(
        Overloaded{
            [&](const Body::Record& body) -> std::optional<Error_> {
                RustStruct item{id, name, RustVisibility::Public, {}};
                item.fields.reserve(body.fields.size());
                std::unordered_set<std::string_view> used;
                for (const auto& field : body.fields) {
                    // The type first, so a bad reference is reported before a bad name.
                    RustType ty;
                    if (auto error = type_reference(field.type_reference, id, ty)) return error;
                    // An optional field becomes Option of its type; the field itself has no
                    // separate flag.
                    if (field.optional) ty = RustType::option(std::move(ty));
                    if (auto error = claim_member_name(used, field.name, id)) return error;
                    item.fields.push_back({field.name, RustVisibility::Public, std::move(ty)});
                }
                out = std::move(item);
                return std::nullopt;
            },
            [&](const Body::Enum& body) -> std::optional<Error_> {
                // An enum with an underlying type is rejected before any variant is read.
                if (body.underlying) return Error_{Error_::UnsupportedEnumUnderlying{id}};
                RustEnum item{id, name, RustVisibility::Public, {}};
                item.variants.reserve(body.variants.size());
                std::unordered_set<std::string_view> used;
                for (const auto& variant : body.variants) {
                    if (auto error = claim_member_name(used, variant.name, id)) return error;
                    // The canonical value becomes the discriminant; plain enum variants carry no
                    // payload.
                    item.variants.push_back({variant.name, variant.value, std::nullopt});
                }
                out = std::move(item);
                return std::nullopt;
            },
            [&](const Body::Sequence& body) {
                return alias(body.element_type, [](RustType t) { return RustType::vec(std::move(t)); });
            },
            [&](const Body::Array& body) {
                return alias(body.element_type, [&](RustType t) { return RustType::array(std::move(t), body.length); });
            },
            [&](const Body::Option& body) {
                return alias(body.element_type, [](RustType t) { return RustType::option(std::move(t)); });
            },
            [&](const Body::Variant& body) -> std::optional<Error_> {
                RustEnum item{id, name, RustVisibility::Public, {}};
                item.variants.reserve(body.alternatives.size());
                std::unordered_set<std::string_view> used;
                for (const auto& alternative : body.alternatives) {
                    // The name first, then the type.
                    if (auto error = claim_member_name(used, alternative.name, id)) return error;
                    RustType payload;
                    if (auto error = type_reference(alternative.type_reference, id, payload)) return error;
                    item.variants.push_back({alternative.name, std::nullopt, std::move(payload)});
                }
                out = std::move(item);
                return std::nullopt;
            },
            [&](const Body::Alias& body) { return alias(body.target, [](RustType t) { return t; }); },
            [&](const Body::Opaque&) -> std::optional<Error_> {
                // Opaque types carry only the shared head.
                out = RustOpaque{id, name, RustVisibility::Public};
                return std::nullopt;
            },
        },
        definition.body.value);
}

void Projection::index_contracts() {
    // The index is built at most once per Projection, and only when some interface has a function.
    if (contracts_indexed_) return;
    contracts_indexed_ = true;
    for (std::size_t i = 0; i < model_.function_contracts.size(); ++i) {
        // try_emplace keeps the lowest position when several contracts name the same function;
        // that is what "first contract" means here.
        contracts_.try_emplace(model_.function_contracts[i].function.index, i);
    }
}

std::optional<Error_> Projection::method(const model::CanonicalInterface& interface, model::ElementRef function,
                                         std::unordered_set<std::string>& method_names, RustFunction& out) {
    index_contracts();
    const auto found = contracts_.find(function.index);
    if (found == contracts_.end()) {
        // Reported with the interface id and the function's element index, since no contract id
        // exists.
        return Error_{Error_::MissingFunctionContract{interface.interface_id, function.index}};
    }
    const model::CanonicalFunctionContract& contract = model_.function_contracts[found->second];
    const std::string& owner = contract.function_id;
    const model::CanonicalElement* element = model_.element(function);
    // The element is looked up after the contract, so a missing contract is reported before a
    // missing element.
    if (element == nullptr) return Error_{Error_::MissingElement{owner}};

    // The method's source id is the contract's function id, not the element's id.
    out.source_id = owner;
    if (auto error = take(rust_element_name(*element), out.name)) return error;
    // method_names belongs to one trait, so methods of different traits may share a name.
    if (auto error = claim_element_name(method_names, out.name, element->id)) return error;
    out.visibility = RustVisibility::Public;

    out.parameters.reserve(contract.parameters.size());
    std::unordered_set<std::string_view> used;
    for (const auto& parameter : contract.parameters) {
        // The name first, then the type.
        if (auto error = claim_member_name(used, parameter.name, owner)) return error;
        RustType ty;
        if (auto error = type_reference(parameter.type_reference, owner, ty)) return error;
        // The type is wrapped and the flag kept as well, so both show the parameter is optional.
        if (parameter.optional) ty = RustType::option(std::move(ty));
        out.parameters.push_back({parameter.name, std::move(ty), parameter.optional});
    }

    std::optional<RustType> return_type;
    if (contract.return_type) {
        // emplace gives type_reference a default RustType to fill; on error the method returns
        // before the value is used.
        if (auto error = type_reference(*contract.return_type, owner, return_type.emplace())) return error;
    }

    std::vector<RustErrorReference> errors;
    errors.reserve(contract.errors.size());
    // Error names go through rust_element_name but are not claimed, so the same error may appear
    // more than once.
    for (const auto& reference : contract.errors) {
        const model::CanonicalElement* error_element = model_.element(reference.element);
        // Without an element, the reference's textual form is reported instead of an id.
        if (error_element == nullptr) return Error_{Error_::MissingElement{reference.textual}};
        std::string name;
        if (auto error = take(rust_element_name(*error_element), name)) return error;
        errors.push_back({error_element->id, std::move(name)});
    }

    // Any error reference makes the return a Result, keeping the optional return type as `ok`.
    // Without errors, a return type gives Value and none gives Unit. Example: a u32 return with
    // one error gives Result with ok u32 and one error entry.
    if (!errors.empty()) {
        out.returns.value = RustFunctionReturn::Result{std::move(return_type), std::move(errors)};
    } else if (return_type) {
        out.returns.value = RustFunctionReturn::Value{std::move(*return_type)};
    } else {
        out.returns.value = RustFunctionReturn::Unit{};
    }

    // The model's Immutable receiver maps to Shared; the other modes map by name.
    switch (contract.receiver) {
        case model::ReceiverMode::None:
            out.receiver = RustReceiver::None;
            break;
        case model::ReceiverMode::Immutable:
            out.receiver = RustReceiver::Shared;
            break;
        case model::ReceiverMode::Mutable:
            out.receiver = RustReceiver::Mutable;
            break;
    }
    switch (contract.invocation) {
        case model::InvocationMode::Synchronous:
            out.invocation = RustInvocation::Synchronous;
            break;
        case model::InvocationMode::Asynchronous:
            out.invocation = RustInvocation::Asynchronous;
            break;
        case model::InvocationMode::Oneway:
            out.invocation = RustInvocation::Oneway;
            break;
    }
    return std::nullopt;
}

std::optional<Error_> Projection::trait_item(const model::CanonicalInterface& interface, RustItem& out) {
    const model::CanonicalElement* element = model_.element(interface.element);
    if (element == nullptr) return Error_{Error_::MissingElement{interface.interface_id}};
    // The name is left empty here and filled by rust_element_name just below.
    RustTrait trait{interface.interface_id, {}, RustVisibility::Public, {}};
    if (auto error = take(rust_element_name(*element), trait.name)) return error;
    // Traits claim names in the same set as type definitions, so a trait cannot share a name with
    // any item.
    if (auto error = claim_element_name(item_names_, trait.name, element->id)) return error;
    trait.methods.reserve(interface.exposed_functions.size());
    std::unordered_set<std::string> method_names;
    for (const model::ElementRef function : interface.exposed_functions) {
        // The method is filled in place in the trait's list; on error the whole projection is
        // abandoned.
        if (auto error = method(interface, function, method_names, trait.methods.emplace_back())) return error;
    }
    out = std::move(trait);
    return std::nullopt;
}

Projected<RustProjectionModel> Projection::run() {
    // Every type name is checked before any body.
    if (auto error = collect_type_names()) return std::move(*error);
    RustProjectionModel out;
    // Each type definition and each interface gives exactly one item.
    out.items.reserve(model_.type_definitions.size() + model_.interfaces.size());
    // Items come out in this order: type definitions in model order, then interfaces in model
    // order.
    for (const auto& definition : model_.type_definitions) {
        if (auto error = definition_item(definition, out.items.emplace_back())) return std::move(*error);
    }
    for (const auto& interface : model_.interfaces) {
        if (auto error = trait_item(interface, out.items.emplace_back())) return std::move(*error);
    }
    return out;
}

}  // namespace

// --- Errors ----------------------------------------------------------------------------

namespace {

// Takes the alternative's position in `value` as the error id, so the alternatives must stay in
// the order of RustProjectionErrorId.
RustProjectionErrorId case_id(const RustProjectionError& error) {
    return static_cast<RustProjectionErrorId>(error.value.index());
}

}  // namespace

std::string_view RustProjectionError::code() const {
    // code_index maps the case id to a position in kRustProjectionCodes.
    return kRustProjectionCodes[kRustProjectionMessages.code_index(case_id(*this))];
}

std::string RustProjectionError::message() const {
    using Message = RustProjectionMessage;
    const auto& table = kRustProjectionMessages;
    // Fills the case's template in kRustProjectionMessages with its fields; numbers go through
    // number_text.
    return std::visit(
        Overloaded{
            [&](const MissingElement& e) { return table.format(Message::MissingElement, {e.id}); },
            [&](const MissingTypeReference& e) {
                return table.format(Message::MissingTypeReference, {number_text(e.index), e.owner_id});
            },
            [&](const NamedReferenceTargetsNonType& e) {
                return table.format(Message::NamedReferenceTargetsNonType, {e.owner_id, e.target_id});
            },
            [&](const InvalidElementName& e) { return table.format(Message::InvalidElementName, {e.id}); },
            [&](const InvalidIdentifier& e) {
                // The name is passed before the id, the reverse of the debug form's field order.
                return table.format(Message::InvalidIdentifier, {e.name, e.id});
            },
            [&](const UnsupportedEnumUnderlying& e) {
                return table.format(Message::UnsupportedEnumUnderlying, {e.id});
            },
            [&](const MissingFunctionContract& e) {
                return table.format(Message::MissingFunctionContract, {e.interface_id, number_text(e.function_ref)});
            },
        },
        value);
}

// Renders the case name and its fields. Example: MissingElement with id a.b gives the case name
// followed by { id: "a.b" }.
std::string RustProjectionError::debug() const {
    const std::string name(kRustProjectionMessages.name(case_id(*this)));
    auto fields = [&](std::initializer_list<std::pair<std::string_view, std::string>> list) {
        std::string out = name + " {";
        bool first = true;
        for (const auto& [field, text] : list) {
            // The first field is preceded by a space, and each later field by ", ".
            out += first ? " " : ", ";
            first = false;
            out += std::string(field) + ": " + text;
        }
        return out + " }";
    };
    return std::visit(
        Overloaded{
            [&](const MissingElement& e) {
                // Text fields are quoted by debug_text, while numbers stay bare.
                return fields({{"id", debug_text(e.id)}});
            },
            [&](const MissingTypeReference& e) {
                return fields({{"owner_id", debug_text(e.owner_id)}, {"index", number_text(e.index)}});
            },
            [&](const NamedReferenceTargetsNonType& e) {
                return fields({{"owner_id", debug_text(e.owner_id)}, {"target_id", debug_text(e.target_id)}});
            },
            [&](const InvalidElementName& e) {
                return fields({{"id", debug_text(e.id)}});
            },
            [&](const InvalidIdentifier& e) {
                return fields({{"id", debug_text(e.id)}, {"name", debug_text(e.name)}});
            },
            [&](const UnsupportedEnumUnderlying& e) {
                return fields({{"id", debug_text(e.id)}});
            },
            [&](const MissingFunctionContract& e) {
                return fields(
                    {{"interface_id", debug_text(e.interface_id)}, {"function_ref", number_text(e.function_ref)}});
            },
        },
        value);
}

const std::string& RustProjectionError::element_id() const {
    // Returns the id the error is about: the owner for reference errors, and the interface for a
    // missing contract. The reference lives only as long as the error.
    return std::visit(Overloaded{
                          [](const MissingElement& e) -> const std::string& { return e.id; },
                          [](const MissingTypeReference& e) -> const std::string& { return e.owner_id; },
                          [](const NamedReferenceTargetsNonType& e) -> const std::string& { return e.owner_id; },
                          [](const InvalidElementName& e) -> const std::string& { return e.id; },
                          [](const InvalidIdentifier& e) -> const std::string& { return e.id; },
                          [](const UnsupportedEnumUnderlying& e) -> const std::string& { return e.id; },
                          [](const MissingFunctionContract& e) -> const std::string& { return e.interface_id; },
                      },
                      value);
}

// Only the message text is kept; the code and element id are dropped.
Error to_error(const RustProjectionError& error) { return Error(error.message()); }

// --- Names -------------------------------------------------------------------------------

bool is_reserved_rust_word(std::string_view word) {
    // A linear, case-sensitive search, which is why both "self" and "Self" are listed.
    return std::find(kReservedWords.begin(), kReservedWords.end(), word) != kReservedWords.end();
}

std::optional<RustProjectionError> validate_rust_identifier(std::string_view candidate, std::string_view owner_id) {
    // The first character must be an ASCII letter or '_'; an empty candidate fails here.
    bool valid = !candidate.empty() && (is_ascii_letter(candidate.front()) || candidate.front() == '_');
    // Stops at the first bad character. Example: "a1_b" passes, "1a" fails on its first character,
    // and "a-b" fails at the '-'.
    for (std::size_t i = 1; valid && i < candidate.size(); ++i) {
        const char c = candidate[i];
        valid = is_ascii_letter(c) || is_ascii_digit(c) || c == '_';
    }
    // A lone '_' is the placeholder pattern, never a name.
    if (valid && candidate != "_" && !is_reserved_rust_word(candidate)) return std::nullopt;
    return RustProjectionError{RustProjectionError::InvalidIdentifier{std::string(owner_id), std::string(candidate)}};
}

Projected<std::string> rust_element_name(const model::CanonicalElement& element) {
    std::string_view candidate;
    // An explicit name wins over the id.
    if (element.name) {
        candidate = *element.name;
    } else {
        const std::string_view id = element.id;
        // Otherwise the text after the last '.', ':' or '/' is used. Example: an id "pkg::Foo"
        // with no name gives "Foo".
        const std::size_t cut = id.find_last_of(".:/");
        candidate = cut == std::string_view::npos ? id : id.substr(cut + 1);
    }
    // An id that ends in a separator, such as "pkg/", leaves an empty candidate and is reported as
    // an invalid element name.
    if (candidate.empty()) return RustProjectionError{RustProjectionError::InvalidElementName{element.id}};
    if (auto error = validate_rust_identifier(candidate, element.id)) return std::move(*error);
    return std::string(candidate);
}

Projected<RustType> project_type_reference(const CanonicalSystemModel& model, const RustTypeNames& names,
                                           std::uint64_t index, std::string_view owner_id) {
    // The index is a position in model.type_references; past the end it is reported with the
    // owner's id.
    if (index >= model.type_references.size()) {
        return RustProjectionError{RustProjectionError::MissingTypeReference{std::string(owner_id), index}};
    }
    const model::ResolvedTypeReference& reference = model.type_references[static_cast<std::size_t>(index)];
    if (const auto* primitive = std::get_if<model::ResolvedTypeTarget::Primitive>(&reference.target.value)) {
        using P = model::PrimitiveType;
        using S = RustType::Scalar;
        switch (primitive->primitive) {
            case P::Bool:
                return RustType(S::Bool);
            case P::I8:
                return RustType(S::I8);
            case P::I16:
                return RustType(S::I16);
            case P::I32:
                return RustType(S::I32);
            case P::I64:
                return RustType(S::I64);
            case P::U8:
                return RustType(S::U8);
            case P::U16:
                return RustType(S::U16);
            case P::U32:
                return RustType(S::U32);
            case P::U64:
                return RustType(S::U64);
            case P::F32:
                return RustType(S::F32);
            case P::F64:
                return RustType(S::F64);
            case P::String:
                return RustType(S::String);
            case P::Bytes:
                // Bytes has no scalar of its own and becomes a vec of u8.
                return RustType::vec(RustType(S::U8));
        }
        // Reached only for a primitive value not listed above.
        return RustType(S::Bool);
    }
    // Any target that is not primitive is read as Named.
    const auto& named = std::get<model::ResolvedTypeTarget::Named>(reference.target.value);
    const model::CanonicalElement* element = model.element(named.element);
    if (element == nullptr) return RustProjectionError{RustProjectionError::MissingElement{reference.textual}};
    // A named reference must point at a type element; any other kind is reported with the owner
    // and target ids.
    if (element->kind != model::ElementKind::Type) {
        return RustProjectionError{
            RustProjectionError::NamedReferenceTargetsNonType{std::string(owner_id), element->id}};
    }
    const auto found = names.find(named.element.index);
    // A type element that no type definition named has no Rust name and is reported as an invalid
    // element name.
    if (found == names.end()) return RustProjectionError{RustProjectionError::InvalidElementName{element->id}};
    return RustType::named(found->second);
}

// --- The projector -----------------------------------------------------------------------

Projected<RustProjectionModel> RustProjector::project(const CanonicalSystemModel& model) {
    // A fresh Projection per call, so names and the contract index never carry over between
    // models.
    return Projection(model).run();
}

// Runs a full projection and keeps its first error as a single diagnostic; success gives an empty
// list.
std::vector<RustProjectionDiagnostic> RustProjector::preflight(const CanonicalSystemModel& model) {
    auto projected = project(model);
    const auto* error = std::get_if<RustProjectionError>(&projected);
    if (error == nullptr) return {};
    return {RustProjectionDiagnostic{error->message(), error->element_id(), std::string(error->code())}};
}

}  // namespace vf::rust
