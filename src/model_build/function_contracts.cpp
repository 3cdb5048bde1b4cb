/*
 * Builds a contract for each function element. Incoming contains and exposes relationships are
 * indexed once for the whole model. One ContractBuilder per function then checks owner and
 * exposure, either of which stops the build, before reading parameters, return type, errors,
 * invocation and receiver. These later steps all run so each can report its problems. The contract
 * is dropped only when parameters, invocation or receiver fail; return type and error problems are
 * reported but leave the contract in place. Contracts are appended in element order.
 */
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model_build/type_support.hpp"
#include "support/utf8.hpp"

namespace vf::model_build::detail {

using model::CanonicalFunctionContract;
using model::CanonicalParameter;
using model::ElementKind;
using model::InvocationMode;

namespace {

// The "optional" flag (a boolean, else false) and the "default" (any value,
// null included) of a parameter written as a mapping.
void read_optional_and_default(const Json& entry, CanonicalParameter& parameter) {
    const Json* optional = find_member(entry, "optional");
    // Any value other than the boolean true, a string "true" included, leaves the parameter
    // required.
    parameter.optional = optional && optional->is_boolean() && optional->get<bool>();
    // A default is kept whenever the key exists, even with a null value; without the key, the
    // parameter's default is left as constructed.
    if (const Json* default_value = find_member(entry, "default")) parameter.default_ = *default_value;
}

// For each function, the contains and exposes relationships whose object it
// is, in relationship order.
struct IncomingRelationships {
    // Each outer vector is indexed by element position, with one slot per element.
    explicit IncomingRelationships(const model::CanonicalSystemModel& model)
        : contains(model.elements.size()), exposes(model.elements.size()) {
        for (const auto& relationship : model.relationships) {
            // Relationships towards non-function elements are not kept, and neither are those with
            // other predicates.
            if (model.elements[relationship.object.index].kind != ElementKind::Function) continue;
            if (relationship.predicate == model::RelationshipPredicate::Contains) {
                contains[relationship.object.index].push_back(&relationship);
            } else if (relationship.predicate == model::RelationshipPredicate::Exposes) {
                exposes[relationship.object.index].push_back(&relationship);
            }
        }
    }

    std::vector<std::vector<const model::CanonicalRelationship*>> contains;
    std::vector<std::vector<const model::CanonicalRelationship*>> exposes;
};

// Builds the contract of one function, reporting every problem on the way.
class ContractBuilder {
public:
    ContractBuilder(BuildState& state, const TypeReferenceLookup& lookup, const IncomingRelationships& incoming,
                    const model::CanonicalElement& element, model::ElementRef ref)
        : state_(state), lookup_(lookup), incoming_(incoming), element_(element), ref_(ref) {}

    std::optional<CanonicalFunctionContract> build() {
        CanonicalFunctionContract contract;
        contract.function = ref_;
        contract.function_id = element_.id;
        if (!owner(contract)) return std::nullopt;
        if (!exposure(contract)) return std::nullopt;
        // Parameters, return type, errors, invocation and receiver are all evaluated before any
        // result is judged, so one run reports every problem among them.
        const bool parameters_valid = parameters(contract.parameters);
        contract.return_type = return_type();
        contract.errors = normalize_function_errors();
        const auto invocation = invocation_mode();
        const auto receiver = receiver_mode();
        if (!parameters_valid || !invocation || !receiver) return std::nullopt;
        contract.invocation = *invocation;
        contract.receiver = *receiver;
        return contract;
    }

private:
    template <std::size_t N>
    void report(ModelMessageRef<N> message, const MessageArgs<N>& values) {
        push_function_diagnostic(state_, element_, message, values);
    }

    // Exactly one contains relationship from a system, module or interface.
    bool owner(CanonicalFunctionContract& contract) {
        // Contains relationships from other element kinds are not owners and draw no diagnostic.
        std::vector<const model::CanonicalRelationship*> owners;
        for (const auto* relationship : incoming_.contains[ref_.index]) {
            const ElementKind kind = state_.model.elements[relationship->subject.index].kind;
            if (kind == ElementKind::System || kind == ElementKind::Module || kind == ElementKind::Interface) {
                owners.push_back(relationship);
            }
        }
        if (owners.empty()) {
            report(ModelMessage::M031_FunctionNoOwner, {element_.id});
            return false;
        }
        if (owners.size() > 1) {
            // Owner ids are joined with ", " in relationship order, such as "a, b".
            std::string subjects;
            for (const auto* relationship : owners) {
                if (!subjects.empty()) subjects += ", ";
                subjects += relationship->subject_id;
            }
            report(ModelMessage::M032_FunctionOwners, {element_.id, subjects});
            return false;
        }
        contract.owner = owners.front()->subject;
        return true;
    }

    // A function owned by an interface is exposed by it exactly once and by no
    // other; a free function is exposed by no interface.
    bool exposure(CanonicalFunctionContract& contract) {
        const auto& exposes = incoming_.exposes[ref_.index];
        if (state_.model.elements[contract.owner.index].kind == ElementKind::Interface) {
            if (exposes.size() != 1 || exposes.front()->subject != contract.owner) {
                report(ModelMessage::M024_InterfaceFunctionNotExposed, {element_.id});
                return false;
            }
            contract.owner_interface = contract.owner;
            return true;
        }
        // Reached for a system or module owner.
        if (!exposes.empty()) {
            report(ModelMessage::M024_FreeFunctionExposed, {element_.id});
            return false;
        }
        return true;
    }

    // The parameters in mapping or sequence form; false when "parameters" has
    // neither form. A parameter without a resolved type was reported with its
    // type reference and is left out silently.
    bool parameters(std::vector<CanonicalParameter>& out) {
        const Json* parameters = element_.property("parameters");
        // Without the property the function has no parameters, and that is valid.
        if (!parameters) return true;
        if (parameters->is_object()) {
            for (auto it = parameters->begin(); it != parameters->end(); ++it) {
                // In the mapping form the key is the name: {"x": "int"} is looked up at
                // parameters.x, and {"x": {"type": "int"}} at parameters.x.type.
                const std::string path = "parameters." + it.key();
                CanonicalParameter parameter;
                parameter.name = it.key();
                std::optional<model::TypeReferenceIndex> type_reference;
                if (it->is_object()) {
                    type_reference = lookup_.find(ref_, path + ".type");
                    read_optional_and_default(*it, parameter);
                } else if (it->is_string()) {
                    type_reference = lookup_.find(ref_, path);
                }
                // An entry that is neither a mapping nor a string gets no lookup and is dropped
                // here with no diagnostic of its own.
                if (!type_reference) continue;
                parameter.type_reference = *type_reference;
                out.push_back(std::move(parameter));
            }
            return true;
        }
        if (parameters->is_array()) {
            // Views into the names held by the parameters value, which outlives this loop.
            std::unordered_set<std::string_view> names;
            for (std::size_t i = 0; i < parameters->size(); ++i) {
                const Json& item = (*parameters)[i];
                const std::string index = std::to_string(i);
                // Item problems are reported and skipped but still leave the parameters valid;
                // only the wrong overall shape returns false.
                if (!item.is_object()) {
                    report(ModelMessage::M024_ParameterNotMapping, {index});
                    continue;
                }
                const Json* name = find_member(item, "name");
                if (!name || !is_non_blank_string(name)) {
                    report(ModelMessage::M024_ParameterName, {index});
                    continue;
                }
                const std::string& text = name->get_ref<const std::string&>();
                // The first parameter with a given name is kept, and each later one is reported.
                if (!names.insert(text).second) {
                    report(ModelMessage::M025_DuplicateParameter, {element_.id, text});
                    continue;
                }
                // For example, the third item is looked up at parameters[2].type.
                const auto type_reference = lookup_.find(ref_, "parameters[" + index + "].type");
                if (!type_reference) continue;
                CanonicalParameter parameter;
                parameter.name = text;
                parameter.type_reference = *type_reference;
                read_optional_and_default(item, parameter);
                out.push_back(std::move(parameter));
            }
            return true;
        }
        report(ModelMessage::M024_ParametersShape, {});
        return false;
    }

    // The reference of "return_type" or "returns", given as a type name or as a
    // mapping with "type".
    std::optional<model::TypeReferenceIndex> return_type() {
        const Json* return_type = element_.property("return_type");
        const Json* returns = element_.property("returns");
        // Giving both is reported and yields no return type; the contract is still built.
        if (return_type && returns) {
            report(ModelMessage::M026_ReturnBoth, {element_.id});
            return std::nullopt;
        }
        if (returns && returns->is_array()) {
            // An array form gives no return type; only more than one entry is reported, with the
            // count.
            if (returns->size() > 1)
                report(ModelMessage::M026_ReturnCount, {element_.id, std::to_string(returns->size())});
            return std::nullopt;
        }
        const std::string label = return_type ? "return_type" : returns ? "returns" : "";
        if (label.empty()) return std::nullopt;
        // The plain path matches the type-name form, and the .type path matches the mapping form.
        if (auto reference = lookup_.find(ref_, label)) return reference;
        return lookup_.find(ref_, label + ".type");
    }

    // The declared errors, each naming a type element; the others are reported and dropped.
    std::vector<model::FunctionErrorReference> normalize_function_errors() {
        std::vector<model::FunctionErrorReference> errors;
        const Json* declared = element_.property("errors");
        if (!declared) return errors;
        std::vector<const std::string*> references;
        // A lone string is one reference. In an array, each non-blank string is one reference and
        // each other item draws its own report.
        if (declared->is_string()) {
            references.push_back(&declared->get_ref<const std::string&>());
        } else if (declared->is_array()) {
            for (const Json& item : *declared) {
                if (is_non_blank_string(&item)) {
                    references.push_back(&item.get_ref<const std::string&>());
                } else {
                    report(ModelMessage::M029_ErrorReferenceEmpty, {element_.id});
                }
            }
        } else {
            // Any other shape is reported once and yields no errors.
            report(ModelMessage::M029_ErrorsShape, {element_.id});
            return errors;
        }
        for (const std::string* reference : references) {
            // The reference text is resolved as an element id. An unknown id is reported as
            // unresolved, and an element of another kind is reported with that kind.
            const auto target = state_.model.element_ref(*reference);
            const model::CanonicalElement* named = target ? state_.model.element(*target) : nullptr;
            if (!named) {
                report(ModelMessage::M029_ErrorTypeUnresolved, {element_.id, *reference});
                continue;
            }
            if (named->kind != ElementKind::Type) {
                report(ModelMessage::M030_ErrorNotAType, {element_.id, *reference, named->kind.as_str()});
                continue;
            }
            // Errors keep declaration order, and a repeated reference is kept each time.
            errors.push_back(model::FunctionErrorReference{*reference, *target});
        }
        return errors;
    }

    std::optional<InvocationMode> invocation_mode() {
        const Json* invocation = element_.property("invocation");
        // An absent invocation means synchronous. Both the short and the long spellings are
        // accepted, and case must match exactly.
        if (!invocation) return InvocationMode::Synchronous;
        if (!invocation->is_string()) {
            report(ModelMessage::M027_InvocationNotString, {element_.id});
            return std::nullopt;
        }
        const std::string& text = invocation->get_ref<const std::string&>();
        if (text == "sync" || text == "synchronous") return InvocationMode::Synchronous;
        if (text == "async" || text == "asynchronous") return InvocationMode::Asynchronous;
        if (text == "oneway") return InvocationMode::Oneway;
        report(ModelMessage::M027_InvocationMode, {element_.id, text});
        return std::nullopt;
    }

    std::optional<model::ReceiverMode> receiver_mode() {
        const Json* receiver = element_.property("receiver");
        // An absent receiver means no receiver; ReceiverMode::parse decides which strings name a
        // mode.
        if (!receiver) return model::ReceiverMode::None;
        if (!receiver->is_string()) {
            report(ModelMessage::M028_ReceiverNotString, {element_.id});
            return std::nullopt;
        }
        const std::string& text = receiver->get_ref<const std::string&>();
        if (auto mode = model::ReceiverMode::parse(text)) return mode;
        report(ModelMessage::M028_ReceiverMode, {element_.id, text});
        return std::nullopt;
    }

    BuildState& state_;
    const TypeReferenceLookup& lookup_;
    const IncomingRelationships& incoming_;
    const model::CanonicalElement& element_;
    model::ElementRef ref_;
};

}  // namespace

// Every function element with one owner, the right exposure, well-formed
// parameters and valid invocation and receiver modes gets a contract.
void normalize_function_contracts(BuildState& state) {
    // One lookup and one relationship index serve every builder.
    const TypeReferenceLookup& lookup = type_reference_lookup(state);
    const IncomingRelationships incoming(state.model);
    const auto& elements = state.model.elements;
    std::size_t functions = 0;
    // Counted first only to reserve the contract list; rejected functions make it an overestimate.
    for (const auto& element : elements) functions += element.kind == ElementKind::Function ? 1 : 0;
    state.model.function_contracts.reserve(functions);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].kind != ElementKind::Function) continue;
        // Each builder is a temporary holding references to the shared state; a function without a
        // contract leaves only its diagnostics.
        if (auto contract = ContractBuilder(state, lookup, incoming, elements[i], model::ElementRef{i}).build()) {
            state.model.function_contracts.push_back(std::move(*contract));
        }
    }
}

}  // namespace vf::model_build::detail
