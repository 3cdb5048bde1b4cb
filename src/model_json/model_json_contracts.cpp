// JSON writers of function contracts, interfaces and configurations. None of
// these records writes null: an absent value leaves its member out.

#include "model_json/model_json.hpp"
#include "model_json/model_json_detail.hpp"

namespace vf::model_json {

using detail::write_list;
using detail::write_list_if_any;
using detail::write_member;
using detail::write_member_if_any;
using detail::write_type_reference;

// Written as its as_str spelling, the same text read_invocation_mode matches.
void write_json(JsonWriter& w, model::InvocationMode mode) { w.string(mode.as_str()); }
void write_json(JsonWriter& w, model::ReceiverMode mode) { w.string(mode.as_str()); }

// Both members are always written, since the reader requires both.
void write_json(JsonWriter& w, const model::FunctionErrorReference& error) {
    w.begin_object();
    w.member("textual", error.textual);
    write_member(w, "element", error.element);
    w.end_object();
}

// "parameters" is written even when empty because the reader requires it. "errors" is left out
// when empty because the reader defaults it to empty. "return_type" is an index into the model's
// type references, written as an unsigned integer only when present.
void write_json(JsonWriter& w, const model::CanonicalFunctionContract& contract) {
    w.begin_object();
    write_member(w, "function", contract.function);
    w.member("function_id", contract.function_id);
    write_member(w, "owner", contract.owner);
    write_member_if_any(w, "owner_interface", contract.owner_interface);
    write_list(w, "parameters", contract.parameters);
    if (contract.return_type) write_type_reference(w, "return_type", *contract.return_type);
    write_list_if_any(w, "errors", contract.errors);
    write_member(w, "invocation", contract.invocation);
    write_member(w, "receiver", contract.receiver);
    w.end_object();
}

// Each list is left out when empty; the reader restores it as empty.
void write_json(JsonWriter& w, const model::CanonicalInterface& interface) {
    w.begin_object();
    write_member(w, "element", interface.element);
    w.member("interface_id", interface.interface_id);
    write_list_if_any(w, "providers", interface.providers);
    write_list_if_any(w, "exposed_functions", interface.exposed_functions);
    write_list_if_any(w, "implementations", interface.implementations);
    w.end_object();
}

// "default" is left out when absent. It is never written as null, and the reader treats it as
// optional.
void write_json(JsonWriter& w, const model::CanonicalConfigurationProperty& property) {
    w.begin_object();
    w.member("name", property.name);
    write_type_reference(w, "type_reference", property.type_reference);
    write_member_if_any(w, "default", property.default_);
    w.end_object();
}

// Both property lists are written even when empty, because the reader requires both. "base" is
// left out when absent.
void write_json(JsonWriter& w, const model::CanonicalConfiguration& configuration) {
    w.begin_object();
    write_member(w, "element", configuration.element);
    w.member("configuration_id", configuration.configuration_id);
    write_member_if_any(w, "base", configuration.base);
    write_list(w, "properties", configuration.properties);
    write_list(w, "effective_properties", configuration.effective_properties);
    w.end_object();
}

}  // namespace vf::model_json
