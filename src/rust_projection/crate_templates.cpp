/*
 * Builds the texts of the two Cargo packages, checks a projection model before its implementation
 * template is written, and computes a '/'-separated relative path between two directories. Package
 * names pass through cargo_package_name, then is_cargo_package_name, which crate_identifier serves
 * by turning '-' into '_'. Both Cargo.toml texts start from package_section. The template renderer
 * walks the model's traits in item order, once for the impl blocks and once for the bindings in
 * main. The two checkers walk the same traits, methods and parameters in the same order, and each
 * returns the first name that fails its check.
 */
#include "rust_projection/crate_templates.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "project/manifest.hpp"
#include "rust_projection/projector.hpp"
#include "rust_projection/renderer.hpp"
#include "support/overloaded.hpp"
#include "support/utf8.hpp"

namespace vf::rust {

namespace fs = std::filesystem;

namespace {

bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return is_ascii_lower(c) || is_ascii_upper(c); }

// Valid exactly when validate_rust_identifier returns no value.
bool is_rust_identifier(std::string_view name) { return !validate_rust_identifier(name, "").has_value(); }

// Every name inside a type: only named types carry one, and the wrappers hold
// exactly one element each, so a loop reaches it.
const std::string* named_type_name(const RustType& type) {
    // Example: Option<Vec<Foo>> steps through Option and Vec to the Named "Foo"; a bare Scalar
    // ends the loop with nullptr.
    const RustType* current = &type;
    while (current != nullptr) {
        const RustType* next = nullptr;
        const std::string* name = nullptr;
        std::visit(Overloaded{
                       [](RustType::Scalar) {},
                       [&](const RustType::Vec& v) { next = &*v.element; },
                       [&](const RustType::Array& v) { next = &*v.element; },
                       [&](const RustType::Option& v) { next = &*v.element; },
                       [&](const RustType::Named& v) { name = &v.name; },
                   },
                   current->value);
        // Only Named sets a name; Scalar leaves next null, so the loop stops there.
        if (name != nullptr) return name;
        current = next;
    }
    return nullptr;
}

std::string return_text(const RustFunctionReturn& returns) {
    return std::visit(Overloaded{
                          [](const RustFunctionReturn::Unit&) { return std::string("()"); },
                          [](const RustFunctionReturn::Value& v) { return render_implementation_type(v.ty); },
                          [](const RustFunctionReturn::Result& v) {
                              // A Result with no ok type writes "()", and only the first error
                              // name is used: ok u32 with errors [ParseError, IoError] gives
                              // "Result<u32, ParseError>"; no errors gives "Result<u32, ()>".
                              const std::string ok = v.ok ? render_implementation_type(*v.ok) : std::string("()");
                              const std::string error = v.errors.empty() ? std::string("()") : v.errors.front().name;
                              return "Result<" + ok + ", " + error + ">";
                          },
                      },
                      returns.value);
}

void render_method(std::string& out, const std::string& trait_name, const RustFunction& method) {
    render_method_head(out, method);
    // render_method_head leaves the parameter list open, and this closes it.
    out += ')';
    const std::string returns = return_text(method.returns);
    // Any return whose text is "()" gets no arrow, which in Rust is the same unit return.
    if (returns != "()") out += " -> " + returns;
    out += " {\n";
    // Borrowing each parameter marks it as used, so the stub body causes no unused-variable
    // warnings.
    for (const RustParameter& parameter : method.parameters) out += "        let _ = &" + parameter.name + ";\n";
    out += "        todo!(\"implement " + trait_name + "::" + method.name + "\")\n";
    out += "    }\n";
}

}  // namespace

std::string cargo_package_name(std::string_view name) {
    // The empty name cannot become a package name, so a fixed one is used.
    if (name.empty()) return "vellumforge";
    std::string out;
    out.reserve(name.size());
    std::size_t pos = 0;
    while (pos < name.size()) {
        const char c = name[pos];
        // ASCII bytes are mapped one by one: "My Crate" becomes "my-crate".
        if (static_cast<unsigned char>(c) < 0x80) {
            ++pos;
            if (is_ascii_upper(c)) {
                out += static_cast<char>(c - 'A' + 'a');
            } else if (is_ascii_lower(c) || is_ascii_digit(c) || c == '-' || c == '_') {
                out += c;
            } else {
                out += '-';
            }
        } else {
            // One '-' per scalar value; a byte that starts no valid sequence
            // counts as one character.
            (void)utf8::decode(name, pos);
            out += '-';
        }
    }
    // A result that still breaks the rules gets the prefix: "2048" becomes "vf-2048" and "-x"
    // becomes "vf--x", and both prefixed forms pass the check, so a second call changes nothing.
    if (!is_cargo_package_name(out)) out.insert(0, "vf-");
    return out;
}

bool is_cargo_package_name(std::string_view name) {
    // The first character must be an ASCII letter or '_', so a leading digit or '-' fails here.
    if (name.empty() || !(is_ascii_letter(name.front()) || name.front() == '_')) return false;
    const bool characters = std::all_of(name.begin(), name.end(), [](char c) {
        return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_';
    });
    if (!characters) return false;
    const std::string identifier = crate_identifier(name);
    // "_" on its own is refused explicitly, whatever the identifier check says.
    return identifier != "_" && is_rust_identifier(identifier);
}

std::string crate_identifier(std::string_view package_name) {
    std::string out(package_name);
    // "my-crate" becomes "my_crate"; no other character is changed.
    std::replace(out.begin(), out.end(), '-', '_');
    return out;
}

namespace {

// The [package] table both crates start with, and the empty line after it.
std::string package_section(std::string_view package_name) {
    // The name is written as an escaped TOML string; version, edition and publish are the same for
    // both crates.
    return "[package]\nname = " + project::toml_basic_string(package_name) +
           "\nversion = \"0.1.0\"\nedition = \"2024\"\npublish = false\n\n";
}

}  // namespace

// An empty [workspace] table makes the package its own workspace root, so a workspace in a parent
// directory does not claim it.
std::string projection_crate_cargo_toml(std::string_view package_name) {
    return package_section(package_name) +
           "[lib]\n"
           "path = \"src/lib.rs\"\n"
           "\n"
           "[workspace]\n";
}

std::string implementation_cargo_toml(std::string_view package_name, std::string_view dependency_name,
                                      std::string_view dependency_path) {
    // The dependency name is written unquoted as the key; only the path is escaped.
    return package_section(package_name) + "[dependencies]\n" + std::string(dependency_name) +
           " = { path = " + project::toml_basic_string(dependency_path) +
           " }\n"
           "\n"
           "[workspace]\n";
}

std::string render_implementation_type(const RustType& type) { return render_type(type); }

std::string render_rust_dependency_implementation_template(const RustProjectionModel& model,
                                                           std::string_view crate_identifier) {
    std::string out = "use " + std::string(crate_identifier) + "::*;\n\n";
    // The traits are gathered first because they are walked twice, once for the impl blocks and
    // once for main.
    std::vector<const RustTrait*> traits;
    for (const RustItem& item : model.items) {
        if (const auto* trait = std::get_if<RustTrait>(&item)) traits.push_back(trait);
    }
    for (const RustTrait* trait : traits) {
        // A trait Reader gets the unit struct ReaderImpl, which main names again.
        const std::string impl_name = trait->name + "Impl";
        out += "struct " + impl_name + ";\n\n";
        out += "impl " + trait->name + " for " + impl_name + " {\n";
        for (const RustFunction& method : trait->methods) render_method(out, trait->name, method);
        out += "}\n\n";
    }
    out += "fn main() {\n";
    for (const RustTrait* trait : traits) {
        // The leading underscore keeps the unused binding from warning: trait FooBar gives "let
        // _foobar = FooBarImpl;".
        out += "    let _" + utf8::ascii_lower(trait->name) + " = " + trait->name + "Impl;\n";
    }
    out += "    println!(\"VellumForge Rust implementation template is ready.\");\n";
    out += "}\n";
    return out;
}

std::optional<std::string> first_invalid_template_name(const RustProjectionModel& model) {
    // Names are checked in the order the renderer writes them: trait, method, then each
    // parameter's name and type, then the return.
    auto check = [](const std::string& name) -> std::optional<std::string> {
        if (is_rust_identifier(name)) return std::nullopt;
        return name;
    };
    auto check_type = [&](const RustType& type) -> std::optional<std::string> {
        // Only the name found by named_type_name is checked; a type with no named part passes.
        const std::string* name = named_type_name(type);
        return name == nullptr ? std::nullopt : check(*name);
    };
    for (const RustItem& item : model.items) {
        const auto* trait = std::get_if<RustTrait>(&item);
        if (trait == nullptr) continue;
        if (auto bad = check(trait->name)) return bad;
        for (const RustFunction& method : trait->methods) {
            if (auto bad = check(method.name)) return bad;
            for (const RustParameter& parameter : method.parameters) {
                if (auto bad = check(parameter.name)) return bad;
                if (auto bad = check_type(parameter.ty)) return bad;
            }
            std::optional<std::string> bad = std::visit(
                Overloaded{
                    [](const RustFunctionReturn::Unit&) -> std::optional<std::string> { return std::nullopt; },
                    [&](const RustFunctionReturn::Value& v) { return check_type(v.ty); },
                    [&](const RustFunctionReturn::Result& v) -> std::optional<std::string> {
                        if (v.ok) {
                            if (auto named = check_type(*v.ok)) return named;
                        }
                        // Only the first error name is checked, because return_text writes only
                        // that one.
                        if (!v.errors.empty()) return check(v.errors.front().name);
                        return std::nullopt;
                    },
                },
                method.returns.value);
            if (bad) return bad;
        }
    }
    return std::nullopt;
}

// The sets hold views into the model's strings, so they are only valid while the model lives.
std::optional<std::string> first_repeated_template_name(const RustProjectionModel& model) {
    // Each scope's names go into a set of their own; the first one already
    // there is the repeat.
    auto first_repeat = [](std::unordered_set<std::string_view>& seen,
                           const std::string& name) -> std::optional<std::string> {
        if (seen.insert(name).second) return std::nullopt;
        return name;
    };
    std::unordered_set<std::string_view> traits;
    for (const RustItem& item : model.items) {
        const auto* trait = std::get_if<RustTrait>(&item);
        if (trait == nullptr) continue;
        if (auto repeated = first_repeat(traits, trait->name)) return repeated;
        // A fresh set for each trait lets two traits both have a method called "read"; only a
        // repeat within one trait is reported.
        std::unordered_set<std::string_view> methods;
        for (const RustFunction& method : trait->methods) {
            if (auto repeated = first_repeat(methods, method.name)) return repeated;
            std::unordered_set<std::string_view> parameters;
            for (const RustParameter& parameter : method.parameters) {
                if (auto repeated = first_repeat(parameters, parameter.name)) return repeated;
            }
        }
    }
    return std::nullopt;
}

Result<std::string> pathdiff_for_include(const fs::path& from, const fs::path& to) {
    auto parts = [](const fs::path& path) {
        std::vector<fs::path> out;
        for (const fs::path& part : path) {
            // Empty components are dropped, so a trailing '/' on either path makes no extra "..".
            if (!part.empty()) out.push_back(part);
        }
        return out;
    };
    const std::vector<fs::path> a = parts(from);
    const std::vector<fs::path> b = parts(to);
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common].native() == b[common].native()) ++common;

    std::string out;
    auto append = [&](const std::string& part) {
        if (!out.empty() && out.back() != '/') out += '/';
        out += part;
    };
    // Each component of `from` after the common part becomes "..", joined with '/'.
    for (std::size_t i = common; i < a.size(); ++i) append("..");
    for (std::size_t i = common; i < b.size(); ++i) {
        const std::string& text = b[i].native();
        // A root continues the path with its separator.
        if (text == "/") {
            // A "/" component adds a separator only when out does not already end with one, so
            // separators are never doubled.
            if (out.empty() || out.back() != '/') out += '/';
        } else {
            append(text);
        }
    }
    // The UTF-8 check runs on the joined text before backslashes are replaced; an invalid path
    // gives this error and no text.
    if (!utf8::is_valid(out)) return Error("projected Rust path is not valid UTF-8");
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

}  // namespace vf::rust
