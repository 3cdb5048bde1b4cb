/*
 * Turns a Rust projection model into Rust source text: the header line, a blank line, then each
 * item in model order with a blank line between items. render_item writes each kind of item, and
 * trait methods go through render_method. render_method checks the return policy with return_text
 * before it calls render_method_head. render_type spells every type without recursion. The first
 * RustRenderError stops rendering, and the caller gets only that error and never the partial text.
 */
#include "rust_projection/renderer.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "support/format.hpp"
#include "support/overloaded.hpp"

namespace vf::rust {

namespace {

// Indexed by the RustType::Scalar value cast to size_t, so the position of each of these 12
// entries must match its enumerator's value.
constexpr std::string_view kScalarRust[] = {"bool", "i8",  "i16", "i32", "i64", "u8",
                                            "u16",  "u32", "u64", "f32", "f64", "String"};

// Public gives "pub " with its trailing space, so callers append the keyword right after it; any
// other visibility adds nothing.
std::string_view prefix(RustVisibility visibility) { return visibility == RustVisibility::Public ? "pub " : ""; }

// The return text of a method, or its error.
std::variant<std::string, RustRenderError> return_text(const RustFunction& method) {
    return std::visit(
        Overloaded{
            [](const RustFunctionReturn::Unit&) -> std::variant<std::string, RustRenderError> {
                return std::string("()");
            },
            [](const RustFunctionReturn::Value& v) -> std::variant<std::string, RustRenderError> {
                return render_type(v.ty);
            },
            [&](const RustFunctionReturn::Result& v) -> std::variant<std::string, RustRenderError> {
                // A Result needs exactly one declared error: none fails with ResultWithoutErrors
                // and two or more with MultipleErrorsUnsupported, both naming the method's
                // source_id.
                if (v.errors.empty())
                    return RustRenderError{RustRenderError::Case::ResultWithoutErrors, method.source_id};
                if (v.errors.size() > 1) {
                    return RustRenderError{RustRenderError::Case::MultipleErrorsUnsupported, method.source_id};
                }
                // A missing ok type renders as unit, and the error is written by name only; for
                // example, no ok type and an error named E give "Result<(), E>".
                const std::string ok = v.ok ? render_type(*v.ok) : std::string("()");
                return "Result<" + ok + ", " + v.errors.front().name + ">";
            },
        },
        method.returns.value);
}

std::optional<RustRenderError> render_method(std::string& out, const RustFunction& method) {
    // A oneway method must return unit. This is checked before anything is written, so a rejected
    // method leaves no text of its own in out.
    if (method.invocation == RustInvocation::Oneway &&
        !std::holds_alternative<RustFunctionReturn::Unit>(method.returns.value)) {
        return RustRenderError{RustRenderError::Case::OnewayReturnValue, method.source_id};
    }
    auto returns = return_text(method);
    // Returning here, before render_method_head, keeps a method with a bad return type from
    // writing a partial signature.
    if (auto* error = std::get_if<RustRenderError>(&returns)) return std::move(*error);
    render_method_head(out, method);
    // render_method_head leaves the parameter list open, so it is closed here.
    out += ')';
    const std::string& text = std::get<std::string>(returns);
    // Any return text equal to "()" drops the arrow, giving for example "    fn stop(&self);".
    if (text != "()") {
        out += " -> ";
        out += text;
    }
    out += ";\n";
    return std::nullopt;
}

std::optional<RustRenderError> render_item(std::string& out, const RustItem& item) {
    return std::visit(Overloaded{
                          [&](const RustStruct& v) -> std::optional<RustRenderError> {
                              // Each field is indented four spaces, carries its own visibility
                              // prefix and ends with a comma.
                              out += prefix(v.visibility);
                              out += "struct " + v.name + " {\n";
                              for (const auto& field : v.fields) {
                                  out += "    ";
                                  out += prefix(field.visibility);
                                  out += field.name + ": " + render_type(field.ty) + ",\n";
                              }
                              out += "}\n";
                              return std::nullopt;
                          },
                          [&](const RustEnum& v) -> std::optional<RustRenderError> {
                              out += prefix(v.visibility);
                              out += "enum " + v.name + " {\n";
                              for (const auto& variant : v.variants) {
                                  out += "    " + variant.name;
                                  // A payload takes precedence over a discriminant. A variant with
                                  // both renders as a tuple variant and its discriminant is not
                                  // written, while A with discriminant 3 and no payload renders as
                                  // "    A = 3,".
                                  if (variant.payload) {
                                      out += "(" + render_type(*variant.payload) + ")";
                                  } else if (variant.discriminant) {
                                      out += " = " + std::to_string(*variant.discriminant);
                                  }
                                  out += ",\n";
                              }
                              out += "}\n";
                              return std::nullopt;
                          },
                          [&](const RustTypeAlias& v) -> std::optional<RustRenderError> {
                              out += prefix(v.visibility);
                              out += "type " + v.name + " = " + render_type(v.target) + ";\n";
                              return std::nullopt;
                          },
                          [&](const RustOpaque& v) -> std::optional<RustRenderError> {
                              out += prefix(v.visibility);
                              // An opaque type becomes a struct whose only field is a private
                              // unit, which Rust does not let code outside the module construct.
                              out += "struct " + v.name + " {\n    _private: (),\n}\n";
                              return std::nullopt;
                          },
                          [&](const RustTrait& v) -> std::optional<RustRenderError> {
                              out += prefix(v.visibility);
                              out += "trait " + v.name + " {\n";
                              for (const auto& method : v.methods) {
                                  // The first failing method aborts the whole trait; the partial
                                  // trait text already in out is dropped by render.
                                  if (auto error = render_method(out, method)) return error;
                              }
                              out += "}\n";
                              return std::nullopt;
                          },
                      },
                      item);
}

}  // namespace

// ResultWithoutErrors breaks out to a fixed message that does not name the function.
std::string RustRenderError::message() const {
    switch (kind) {
        case Case::MultipleErrorsUnsupported:
            return fill_template("function '{}' declares multiple errors; a Rust error-union policy is not yet defined",
                                 {function});
        case Case::OnewayReturnValue:
            return fill_template("oneway function '{}' must have unit return type", {function});
        case Case::ResultWithoutErrors:
            break;
    }
    return "projector emits Result only for declared errors";
}

std::string RustRenderError::debug() const {
    std::string name;
    switch (kind) {
        case Case::MultipleErrorsUnsupported:
            name = "MultipleErrorsUnsupported";
            break;
        case Case::OnewayReturnValue:
            name = "OnewayReturnValue";
            break;
        case Case::ResultWithoutErrors:
            name = "ResultWithoutErrors";
            break;
    }
    // The function id is quoted with '"' and '\\' escaped by a backslash, so a"b gives "a\"b" and
    // the result looks like OnewayReturnValue { function: "x" }.
    std::string quoted = "\"";
    for (const char c : function) {
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return name + " { function: " + quoted + "\" }";
}

// The error value carries only the display form, with no cause.
Error to_error(const RustRenderError& error) { return Error(error.message()); }

// Writes the indent, "async " for asynchronous methods, "fn", the name, "(", the receiver and the
// parameters, but not the closing parenthesis.
void render_method_head(std::string& out, const RustFunction& method) {
    out += "    ";
    if (method.invocation == RustInvocation::Asynchronous) out += "async ";
    out += "fn ";
    out += method.name;
    out += '(';
    bool first = true;
    // Puts ", " before every entry except the first, so the receiver and the parameters share one
    // separator rule.
    auto separate = [&] {
        if (!first) out += ", ";
        first = false;
    };
    // Any other receiver value writes no self parameter, and the list starts with the first
    // parameter.
    if (method.receiver == RustReceiver::Shared) {
        separate();
        out += "&self";
    } else if (method.receiver == RustReceiver::Mutable) {
        separate();
        out += "&mut self";
    }
    for (const auto& parameter : method.parameters) {
        separate();
        out += parameter.name;
        out += ": ";
        out += render_type(parameter.ty);
    }
}

std::string render_type(const RustType& type) {
    // Wrappers are unwound without recursion: their openings go in front, their
    // closings, innermost first, after the innermost type.
    std::string out;
    std::vector<std::string> closings;
    const RustType* current = &type;
    // The loop ends when a scalar or named type is reached, because those leave next null.
    while (current != nullptr) {
        const RustType* next = nullptr;
        std::visit(Overloaded{
                       [&](RustType::Scalar scalar) { out += kScalarRust[static_cast<std::size_t>(scalar)]; },
                       [&](const RustType::Vec& v) {
                           out += "Vec<";
                           closings.emplace_back(">");
                           next = &*v.element;
                       },
                       [&](const RustType::Array& v) {
                           out += "[";
                           closings.push_back("; " + std::to_string(v.length) + "]");
                           next = &*v.element;
                       },
                       [&](const RustType::Option& v) {
                           out += "Option<";
                           closings.emplace_back(">");
                           next = &*v.element;
                       },
                       [&](const RustType::Named& v) { out += v.name; },
                   },
                   current->value);
        current = next;
    }
    // Closings are appended in reverse, so Option of Vec of i32 builds "Option<Vec<i32" and then
    // ">>", and an Array of length 4 of u8 gives "[u8; 4]".
    for (auto it = closings.rbegin(); it != closings.rend(); ++it) out += *it;
    return out;
}

std::variant<std::string, RustRenderError> RustRenderer::render(const RustProjectionModel& model) {
    // The output always starts with the header line and a blank line, even when the model has no
    // items.
    std::string out(kRustHeaderLine);
    out += "\n\n";
    bool first = true;
    for (const auto& item : model.items) {
        // Separates items by one blank line, with none before the first item or after the last.
        if (!first) out += '\n';
        first = false;
        // The first item error is returned in place of the text built so far.
        if (auto error = render_item(out, item)) return std::move(*error);
    }
    return out;
}

}  // namespace vf::rust
