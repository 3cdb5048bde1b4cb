#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/model.hpp"

namespace vf::rust::testing {

// Builds a Canonical System Model by hand, references and all, so that a test
// can make exactly the inconsistency it is about.
class ModelMaker {
public:
    using Body = model::CanonicalTypeDefinitionBody;

    // An element; returns its position.
    std::size_t element(model::ElementKind kind, std::string id, std::optional<std::string> name = std::nullopt) {
        model::CanonicalElement e;
        e.kind = kind;
        e.id = std::move(id);
        e.name = std::move(name);
        model.elements_by_id.insert(e.id, model::ElementRef{model.elements.size()});
        model.elements.push_back(std::move(e));
        return model.elements.size() - 1;
    }

    // A primitive type reference; returns its index.
    std::size_t primitive(model::PrimitiveType type, std::string textual = "prim") {
        model::ResolvedTypeReference r;
        r.textual = std::move(textual);
        r.target.value = model::ResolvedTypeTarget::Primitive(type);
        model.type_references.push_back(std::move(r));
        return model.type_references.size() - 1;
    }

    // A named type reference to the element at `element`; returns its index.
    std::size_t named(std::size_t element, std::string textual) {
        model::ResolvedTypeReference r;
        r.textual = std::move(textual);
        r.target.value = model::ResolvedTypeTarget::Named{model::ElementRef{element}};
        model.type_references.push_back(std::move(r));
        return model.type_references.size() - 1;
    }

    // A type element with its definition; returns the element's position.
    std::size_t type(std::string id, Body body, std::optional<std::string> name = std::nullopt) {
        const std::size_t e = element(model::ElementKind::Type, id, std::move(name));
        definition(e, std::move(id), std::move(body));
        return e;
    }

    void definition(std::size_t element, std::string type_id, Body body) {
        model.type_definitions.push_back({model::ElementRef{element}, std::move(type_id), std::move(body)});
    }

    static model::CanonicalRecordField field(std::string name, std::size_t type_reference, bool optional = false) {
        model::CanonicalRecordField f;
        f.name = std::move(name);
        f.type_reference = type_reference;
        f.optional = optional;
        return f;
    }

    // An interface element exposing `functions` (element positions).
    std::size_t interface(std::string id, std::vector<std::size_t> functions) {
        const std::size_t e = element(model::ElementKind::Interface, id);
        interface_record(e, std::move(id), std::move(functions));
        return e;
    }

    void interface_record(std::size_t element, std::string id, std::vector<std::size_t> functions) {
        model::CanonicalInterface i;
        i.element = model::ElementRef{element};
        i.interface_id = std::move(id);
        for (const std::size_t f : functions) i.exposed_functions.push_back(model::ElementRef{f});
        model.interfaces.push_back(std::move(i));
    }

    // A function element with a contract; returns the contract for filling in.
    model::CanonicalFunctionContract& function(std::string id) {
        const std::size_t e = element(model::ElementKind::Function, id);
        return contract(e, std::move(id));
    }

    model::CanonicalFunctionContract& contract(std::size_t element, std::string function_id) {
        model::CanonicalFunctionContract c;
        c.function = model::ElementRef{element};
        c.function_id = std::move(function_id);
        model.function_contracts.push_back(std::move(c));
        return model.function_contracts.back();
    }

    model::CanonicalSystemModel model;
};

}  // namespace vf::rust::testing
