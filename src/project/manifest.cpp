/*
 * Turns the text of vellumforge.toml into a ProjectManifest and back. parse_toml yields a table
 * tree, and read_manifest walks it through TableReader getters that name each key by its dotted
 * path in their errors. read_project_manifest adds the file read and a message that depends on
 * which command asked. The check functions then apply each command's value rules, and
 * load_implement_rust_manifest goes on to derive the projection crate root, in that order.
 * rust_project_manifest_text builds the starter manifest that write_rust_project_manifest puts on
 * disk.
 */
#include "project/manifest.hpp"

#include <toml++/toml.h>

#include <utility>
#include <vector>

#include "project/path_names.hpp"
#include "support/file_io.hpp"
#include "support/quoted_string.hpp"
#include "support/toml.hpp"
#include "support/utf8.hpp"

namespace vf::project {

namespace fs = std::filesystem;

namespace {

std::string position(const toml::source_position& at) {
    return "line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

// Gives the phrase with its article so that wrong_type can read "found an array". The none type
// and any value outside the listed cases fall through to "nothing".
const char* type_name(toml::node_type type) {
    switch (type) {
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "an array";
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
            return "an integer";
        case toml::node_type::floating_point:
            return "a float";
        case toml::node_type::boolean:
            return "a boolean";
        case toml::node_type::date:
            return "a date";
        case toml::node_type::time:
            return "a time";
        case toml::node_type::date_time:
            return "a date-time";
        case toml::node_type::none:
            break;
    }
    return "nothing";
}

Error missing_key(const std::string& key) { return Error("missing key '" + key + "'"); }

// The position is appended only when the node carries a source position, so a node without one
// gives the message with no " at ..." suffix.
Error wrong_type(const std::string& key, const char* expected, const toml::node& node) {
    std::string message = "invalid type for '" + key + "': expected " + expected + ", found " + type_name(node.type());
    if (node.source().begin) message += " at " + position(node.source().begin);
    return Error(std::move(message));
}

// For example, parent "projection" and key "rust" give "projection.rust". An empty parent gives
// the bare key, so top-level keys get no leading dot.
std::string key_path(const std::string& parent, std::string_view key) {
    return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

// The typed reading of one table's members: each getter names the key by its
// full path in its errors.
class TableReader {
public:
    // Holds a reference to the table, so the table must outlive the reader; path is the prefix
    // used in error messages.
    TableReader(const toml::table& table, std::string path) : table_(table), path_(std::move(path)) {}

    // A missing optional table succeeds with a null pointer, which the caller must test. With
    // required set, a success always holds a non-null table.
    Result<const toml::table*> table(std::string_view key, bool required) const {
        const toml::node* node = table_.get(key);
        if (node == nullptr) {
            if (required) return missing_key(key_path(path_, key));
            return static_cast<const toml::table*>(nullptr);
        }
        if (const auto* t = node->as_table()) return t;
        return wrong_type(key_path(path_, key), "a table", *node);
    }

    // With required set, a success always holds a value, which is why read_manifest dereferences
    // such results twice without a further test.
    Result<std::optional<std::string>> string(std::string_view key, bool required) const {
        const toml::node* node = table_.get(key);
        if (node == nullptr) {
            if (required) return missing_key(key_path(path_, key));
            return std::optional<std::string>();
        }
        if (const auto* s = node->as_string()) return std::optional<std::string>(s->get());
        return wrong_type(key_path(path_, key), "a string", *node);
    }

    // Booleans are never required here: an absent key gives an empty optional, and only a
    // non-boolean value fails.
    Result<std::optional<bool>> boolean(std::string_view key) const {
        const toml::node* node = table_.get(key);
        if (node == nullptr) return std::optional<bool>();
        if (const auto* b = node->as_boolean()) return std::optional<bool>(b->get());
        return wrong_type(key_path(path_, key), "a boolean", *node);
    }

    std::string child(std::string_view key) const { return key_path(path_, key); }

private:
    const toml::table& table_;
    std::string path_;
};

// The reads run in a fixed order, so the first problem in that order is the one reported. For
// example, a file lacking both [project] and [projection] fails with "missing key 'project'".
Result<ProjectManifest> read_manifest(const toml::table& root) {
    ProjectManifest manifest;
    const TableReader top(root, "");

    auto project = top.table("project", true);
    if (!project) return std::move(project).error();
    const TableReader p(**project, "project");
    auto source = p.string("source", true);
    if (!source) return std::move(source).error();
    manifest.project.source = std::move(**source);
    auto standalone = p.boolean("standalone");
    if (!standalone) return std::move(standalone).error();
    // An absent standalone key counts as false.
    manifest.project.standalone = standalone->value_or(false);

    auto projection = top.table("projection", true);
    if (!projection) return std::move(projection).error();
    const TableReader pr(**projection, "projection");
    auto rust = pr.table("rust", true);
    if (!rust) return std::move(rust).error();
    const TableReader prr(**rust, "projection.rust");
    auto output = prr.string("output", true);
    if (!output) return std::move(output).error();
    manifest.projection.rust.output = std::move(**output);
    auto projection_json = prr.string("projection_json", false);
    if (!projection_json) return std::move(projection_json).error();
    // An absent projection_json stays an empty optional rather than an empty string.
    manifest.projection.rust.projection_json = std::move(*projection_json);

    auto implementation = top.table("implementation", false);
    if (!implementation) return std::move(implementation).error();
    // A null table means [implementation] is absent. Once it is present, its rust table, path and
    // template are all required.
    if (*implementation != nullptr) {
        const TableReader im(**implementation, "implementation");
        auto irust = im.table("rust", true);
        if (!irust) return std::move(irust).error();
        const TableReader imr(**irust, "implementation.rust");
        auto path = imr.string("path", true);
        if (!path) return std::move(path).error();
        auto tmpl = imr.string("template", true);
        if (!tmpl) return std::move(tmpl).error();
        manifest.implementation =
            ImplementationSection{RustImplementationSection{std::move(**path), std::move(**tmpl)}};
    }
    return manifest;
}

// A path that the system would cut short at its first NUL character names
// another file than the manifest says: every path value is refused then.
Status check_no_nul_in_paths(const ProjectManifest& manifest) {
    // The list points into manifest without copying the strings. Its order decides which key is
    // named when several hold a NUL.
    std::vector<std::pair<const char*, const std::string*>> paths{
        {"project.source", &manifest.project.source}, {"projection.rust.output", &manifest.projection.rust.output}};
    if (manifest.projection.rust.projection_json) {
        paths.emplace_back("projection.rust.projection_json", &*manifest.projection.rust.projection_json);
    }
    if (manifest.implementation) paths.emplace_back("implementation.rust.path", &manifest.implementation->rust.path);
    for (const auto& [key, value] : paths) {
        // A std::string may hold NUL characters in its middle, which the TOML text can encode as
        // an escape, so the whole length is searched.
        if (value->find('\0') != std::string::npos)
            return Error(std::string(key) + " must not contain a NUL character");
    }
    return {};
}

}  // namespace

// Only the syntax and the types are checked here. Blank or unsupported values pass until a check
// function runs.
Result<ProjectManifest> parse_project_manifest(std::string_view text) {
    auto root = parse_toml(text);
    if (!root) return std::move(root).error();
    return read_manifest(*root);
}

// Each step degrades to null instead of failing, so a package key that is not a table, or a name
// that is not a string, gives an empty optional. Only unparsable text is an error.
Result<std::optional<std::string>> read_cargo_package_name(std::string_view text) {
    auto root = parse_toml(text);
    if (!root) return std::move(root).error();
    const toml::node* package = root->get("package");
    const toml::table* table = package != nullptr ? package->as_table() : nullptr;
    const toml::node* name = table != nullptr ? table->get("name") : nullptr;
    const auto* value = name != nullptr ? name->as_string() : nullptr;
    if (value == nullptr) return std::optional<std::string>();
    return std::optional<std::string>(value->get());
}

fs::path manifest_path(const fs::path& project_dir) { return project_dir / kManifestFileName; }

// Only the context of a read failure depends on reader. A parse failure gets the same context for
// both commands.
Result<ProjectManifest> read_project_manifest(const fs::path& project_dir, ManifestReader reader) {
    const fs::path path = manifest_path(project_dir);
    auto text = read_text_file(path.string());
    if (!text) {
        if (reader == ManifestReader::ProjectRust) {
            return std::move(text).error().context("project mode requires " + path.string() +
                                                   " when a project directory is supplied or input/output is omitted");
        }
        return std::move(text).error().context("failed to read project manifest: " + path.string());
    }
    auto manifest = parse_project_manifest(*text);
    if (!manifest) return std::move(manifest).error().context("failed to parse project manifest: " + path.string());
    return manifest;
}

// A blank value is rejected before the NUL scan, so a value that is both blank and holds a NUL
// reports the blank one. The template comparison is exact and case-sensitive.
Status check_project_rust_manifest(const ProjectManifest& manifest) {
    if (utf8::is_blank(manifest.project.source)) return Error("project.source must not be empty");
    if (utf8::is_blank(manifest.projection.rust.output)) return Error("projection.rust.output must not be empty");
    if (manifest.implementation) {
        const RustImplementationSection& rust = manifest.implementation->rust;
        if (utf8::is_blank(rust.path)) return Error("implementation.rust.path must not be empty");
        if (rust.template_ != "binary" && rust.template_ != "library") {
            return Error("unsupported implementation.rust.template '" + rust.template_ +
                         "' (use 'binary' or 'library')");
        }
    }
    return check_no_nul_in_paths(manifest);
}

// Unlike the project rust checks, neither blank paths nor a "library" template pass here: only
// "binary" is accepted.
Status check_implement_rust_manifest(const ProjectManifest& manifest) {
    if (!manifest.implementation) return Error("project manifest has no [implementation.rust] section");
    const std::string& tmpl = manifest.implementation->rust.template_;
    if (tmpl != "binary") return Error("unsupported Rust implementation template '" + tmpl + "'; expected 'binary'");
    return check_no_nul_in_paths(manifest);
}

// For example, directory "proj" with output "projected/rust/src/lib.rs" joins to
// "proj/projected/rust/src/lib.rs". Its parent ends in "src", so the crate root is
// "proj/projected/rust". An output of "lib.rs" alone would give the parent "proj" and fail the src
// test.
Result<fs::path> rust_projection_crate_root(const fs::path& project_dir, std::string_view output) {
    const std::string joined = (project_dir / fs::path(output)).string();
    const auto src = parent_path(joined);
    if (!src) return Error("projection.rust.output has no parent directory");
    if (last_name(*src) != "src") {
        return Error("projection.rust.output must point inside a Rust crate src directory (expected .../src/lib.rs): " +
                     joined);
    }
    const auto root = parent_path(*src);
    if (!root) return Error("projection.rust.output has no Rust crate root");
    return fs::path(*root);
}

// The read result already has the return type, so a read failure is passed on as it is.
Result<ProjectManifest> load_project_rust_manifest(const fs::path& project_dir) {
    auto manifest = read_project_manifest(project_dir, ManifestReader::ProjectRust);
    if (!manifest) return manifest;
    if (auto checked = check_project_rust_manifest(*manifest); !checked) return std::move(checked).error();
    return manifest;
}

// The crate root is derived only after the checks pass, so a manifest without
// [implementation.rust] reports that before any output-path error.
Result<ImplementRustManifest> load_implement_rust_manifest(const fs::path& project_dir) {
    auto manifest = read_project_manifest(project_dir, ManifestReader::ImplementRust);
    if (!manifest) return std::move(manifest).error();
    if (auto checked = check_implement_rust_manifest(*manifest); !checked) return std::move(checked).error();
    auto root = rust_projection_crate_root(project_dir, manifest->projection.rust.output);
    if (!root) return std::move(root).error();
    return ImplementRustManifest{std::move(*manifest), std::move(*root)};
}

// Quoting and escaping are left to append_quoted with the TOML basic-string form.
std::string toml_basic_string(std::string_view text) {
    std::string out;
    append_quoted<QuotedForm::TomlBasicString>(out, text);
    return out;
}

// Only source_name comes from the caller, and it is quoted so that quotes or backslashes in it
// cannot break the TOML. The fixed output path ends in src/lib.rs, so rust_projection_crate_root
// derives projected/rust, and the "binary" template passes both commands' checks.
std::string rust_project_manifest_text(std::string_view source_name, bool standalone) {
    std::string text = "[project]\nsource = ";
    text += toml_basic_string(source_name);
    text += "\nstandalone = ";
    text += standalone ? "true" : "false";
    text +=
        "\n"
        "\n"
        "[projection.rust]\n"
        "output = \"projected/rust/src/lib.rs\"\n"
        "projection_json = \"projected/rust/projection.json\"\n"
        "\n"
        "[implementation.rust]\n"
        "path = \"implementation/rust\"\n"
        "template = \"binary\"\n";
    return text;
}

// The error keeps write_file's error as its cause and names the directory, not the file.
Status write_rust_project_manifest(const fs::path& dir, std::string_view source_name, bool standalone) {
    auto written = write_file(manifest_path(dir).string(), rust_project_manifest_text(source_name, standalone));
    if (!written) return std::move(written).error().context("failed to write project manifest in " + dir.string());
    return {};
}

}  // namespace vf::project
