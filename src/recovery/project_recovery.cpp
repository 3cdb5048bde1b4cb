/*
 * Recovers a Cargo package or workspace into a built model and a report. recover_project reads the
 * manifest and hands it to recover_package or recover_workspace. Each of these collects the .rs
 * files below src, sorts them with compare_paths, reads and parses them, declares each module once
 * per module id, and passes the top-level items to item recovery. One RecoveryCollections per run
 * is only appended to. resolve_pending_impls runs after the last file, because only then is every
 * trait known, and finish then builds the declarations into the model.
 */
#include "recovery/project_recovery.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "extraction/semantic_document.hpp"
#include "model_build/builder.hpp"
#include "project/path_names.hpp"
#include "recovery/item_recovery.hpp"
#include "recovery/notices.hpp"
#include "recovery/rust_source.hpp"
#include "support/toml.hpp"
#include "support/utf8.hpp"

namespace vf::recovery {

namespace fs = std::filesystem;

namespace {

// Used both to find the project's own manifest and to decide whether a workspace member directory
// counts as a crate.
constexpr const char* kManifestName = "Cargo.toml";

// The components of a path as names: the root as "/", then each name; empty
// components (repeated or trailing '/') and "." after the first component do
// not count.
std::vector<std::string> components(const fs::path& path) {
    // A leading "." is kept, so "./src" gives {".", "src"} and "src" gives {"src"}, while "a/./b"
    // and "a//b/" both give {"a", "b"}.
    std::vector<std::string> out;
    for (const fs::path& element : path) {
        std::string name = element.string();
        if (name.empty()) continue;
        if (name == "." && !out.empty()) continue;
        out.push_back(std::move(name));
    }
    return out;
}

// An empty prefix matches every path; the size check keeps std::equal from reading past the end of
// `path`.
bool starts_with(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

std::string joined(const std::vector<std::string>& parts, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < parts.size(); ++i) {
        // A separator is added only between names and never after one ending in '/', so {"/", "a",
        // "b"} from 0 gives "/a/b", not "//a/b".
        if (!out.empty() && out.back() != '/') out += '/';
        out += parts[i];
    }
    return out;
}

void declare(RecoveryCollections& collections, const char* kind,
             std::initializer_list<std::pair<const char*, std::string_view>> members) {
    Json value = Json::object();
    for (const auto& [key, text] : members) value[key] = std::string(text);
    collections.declarations.push_back(extraction::SemanticDeclaration{kind, SourceSpan{1, 1}, std::move(value)});
}

// The two trailing optional members of the fact are always left empty here; only item recovery
// fills more.
RustFact driver_fact(RustFactKind kind, std::string id, std::string rust_path, std::string source,
                     std::optional<RustSourceSpan> span = std::nullopt) {
    return RustFact{kind, std::move(id), std::move(rust_path), std::move(source), span, std::nullopt, std::nullopt};
}

// The last component of a directory as a name, when it has one that is UTF-8.
std::optional<std::string> directory_name(const fs::path& dir) {
    // Callers fall back to a fixed name ("rust_project" or "rust_workspace") when this gives none.
    auto name = project::last_name(dir.string());
    if (!name || !utf8::is_valid(*name)) return std::nullopt;
    return name;
}

// Null both when the key is missing and when its value is not a table, so callers treat the two
// cases alike.
const toml::table* table_member(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    return node == nullptr ? nullptr : node->as_table();
}

// The result points into `manifest` and is valid only while that table lives; callers copy it when
// they keep it.
const std::string* package_name(const toml::table& manifest) {
    const toml::table* package = table_member(manifest, "package");
    if (package == nullptr) return nullptr;
    const toml::node* name = package->get("name");
    if (name == nullptr) return nullptr;
    const auto* text = name->as_string();
    return text == nullptr ? nullptr : &text->get();
}

Result<std::string> read_file(const ProjectFiles& files, const fs::path& path) {
    auto text = files.read_text(path);
    // The reader's error is kept and wrapped with the path, so the message names both the file and
    // the cause.
    if (!text) return std::move(text).error().context("failed to read " + path.string());
    return text;
}

Result<toml::table> read_manifest(const ProjectFiles& files, const fs::path& path) {
    auto text = read_file(files, path);
    if (!text) return std::move(text).error();
    auto table = parse_toml(*text);
    if (!table) return std::move(table).error().context("failed to parse " + path.string());
    return table;
}

// The Rust files below `src_dir`, in path order.
Result<std::vector<SourceUnit>> sorted_units(const ProjectFiles& files, const fs::path& package_dir,
                                             const fs::path& src_dir) {
    std::vector<SourceUnit> units;
    // Each directory is listed in name order, but the walk is depth first; the stable sort then
    // gives one global order. For example, "a/b.rs" sorts before "a.rs" because the component "a"
    // is a prefix of "a.rs".
    if (Status walked = collect_rs_files(files, package_dir, src_dir, units); !walked) return std::move(walked).error();
    std::stable_sort(units.begin(), units.end(),
                     [](const SourceUnit& a, const SourceUnit& b) { return compare_paths(a.path, b.path) < 0; });
    return units;
}

// One source file read and parsed, with the failure messages of both steps.
struct ParsedUnit {
    std::string text;
    RustSourceFile file;
};

// The text is kept beside the parsed file because the module fact's span is measured on the raw
// text.
Result<ParsedUnit> read_unit(const ProjectFiles& files, const SourceUnit& unit) {
    auto text = read_file(files, unit.path);
    if (!text) return std::move(text).error();
    auto file = parse_rust_source(*text);
    if (!file) return std::move(file).error().context("failed to parse Rust source " + unit.path.string());
    return ParsedUnit{std::move(*text), std::move(*file)};
}

// Builds the model of the collected declarations and assembles the output.
Result<RustRecoveryOutput> finish(RecoveryCollections&& collections, std::vector<std::string> source_files,
                                  std::string project, std::string root_id, std::string_view failure) {
    extraction::SemanticDocument document;
    document.declarations = std::move(collections.declarations);
    auto built = model_build::CanonicalModelBuilder().build(std::move(document));
    if (const auto* failed = std::get_if<model_build::ModelBuildFailure>(&built)) {
        return Error(std::string(failure) + failed->display());
    }
    RustRecoveryOutput output{std::get<model::CanonicalBuild>(std::move(built)), RustRecoveryReport{}};
    output.report.project = std::move(project);
    output.report.root_id = std::move(root_id);
    output.report.source_files = std::move(source_files);
    output.report.facts = std::move(collections.facts);
    output.report.notices = std::move(collections.notices);
    return output;
}

// The name comes from [package].name, else from the directory name, else "rust_project". The id is
// that name made an identifier, so "my-crate" gives "my_crate".
Result<RustRecoveryOutput> recover_package(const ProjectFiles& files, const fs::path& project_dir,
                                           const fs::path& manifest_path, const toml::table& manifest) {
    std::string name;
    if (const std::string* given = package_name(manifest)) {
        name = *given;
    } else {
        name = directory_name(project_dir).value_or("rust_project");
    }
    const std::string crate_id = identifier(name);

    const fs::path src = project_dir / "src";
    // For a single package a missing src is an error, while a workspace member without src only
    // gets a notice.
    if (!files.is_directory(src)) return Error("Rust recovery expects a src directory: " + src.string());
    auto units = sorted_units(files, project_dir, src);
    if (!units) return std::move(units).error();

    RecoveryCollections collections;
    declare(collections, "vfg", {{"root", crate_id}});
    declare(collections, "system", {{"id", crate_id}, {"name", name}, {"recovered_from", "rust"}});
    collections.facts.push_back(
        driver_fact(RustFactKind::Crate, crate_id, name, relative_string(project_dir, manifest_path)));
    std::vector<std::string> source_files;

    for (const SourceUnit& unit : *units) {
        std::string source = relative_string(project_dir, unit.path);
        source_files.push_back(source);
        auto parsed = read_unit(files, unit);
        if (!parsed) return std::move(parsed).error();
        // A crate root such as src/lib.rs has an empty module path, so it declares no module and
        // its items belong to the crate. Both src/a.rs and src/a/mod.rs give ["a"]. Since
        // "a/mod.rs" sorts first, the module's fact and span come from that file, and the second
        // file is only recovered into the same module.
        if (!unit.module_path.empty()) {
            std::string id = module_id(crate_id, unit.module_path);
            if (collections.module_ids.insert(id).second) {
                std::string rust_path = rust_module_path(name, unit.module_path);
                declare(collections, "module",
                        {{"id", id}, {"name", unit.module_path.back()}, {"rust_path", rust_path}});
                add_relationship(collections, crate_id, "contains", id);
                collections.facts.push_back(driver_fact(RustFactKind::Module, std::move(id), std::move(rust_path),
                                                        source, source_file_span(parsed->text)));
            }
        }
        const ItemContext context{name, crate_id, unit.module_path, source};
        // Failures of item recovery, such as inline modules nested too deep, are reported as parse
        // failures of this file.
        if (Status s = recover_items(parsed->file, parsed->file.top_level, context, collections); !s) {
            return std::move(s).error().context("failed to parse Rust source " + unit.path.string());
        }
    }
    // This must follow the loop: an impl in an early file may name a trait declared in a later
    // one.
    resolve_pending_impls(collections);
    return finish(std::move(collections), std::move(source_files), name, crate_id,
                  "recovered model is not canonical: ");
}

// The member directories that `workspace.members` names, in path order
// without duplicates.
Result<std::vector<fs::path>> workspace_members(const ProjectFiles& files, const fs::path& workspace_dir,
                                                const fs::path& manifest_path, const toml::table& manifest) {
    // A missing [workspace] table, a missing members key and a members value that is not an array
    // all give the same error.
    const toml::table* workspace = table_member(manifest, "workspace");
    const toml::node* members_node = workspace == nullptr ? nullptr : workspace->get("members");
    const toml::array* members = members_node == nullptr ? nullptr : members_node->as_array();
    if (members == nullptr) return Error("Cargo workspace has no workspace.members array");

    std::vector<fs::path> dirs;
    for (const toml::node& element : *members) {
        const auto* text = element.as_string();
        if (text == nullptr) return Error("Cargo workspace member is not a string");
        const std::string& member = text->get();
        if (member.size() >= 2 && member.compare(member.size() - 2, 2, "/*") == 0) {
            const fs::path dir = workspace_dir / member.substr(0, member.size() - 2);
            if (!files.is_directory(dir)) continue;
            ProjectFiles::Listing listing = files.list(dir);
            if (listing.open_error) return std::move(*listing.open_error);
            if (listing.entry_error) return std::move(*listing.entry_error);
            for (fs::path& entry : listing.entries) {
                if (files.is_file(entry / kManifestName)) dirs.push_back(std::move(entry));
            }
        } else {
            fs::path dir = workspace_dir / member;
            // A named member without a Cargo.toml is skipped silently; only an empty final list is
            // an error.
            if (files.is_file(dir / kManifestName)) dirs.push_back(std::move(dir));
        }
    }
    std::stable_sort(dirs.begin(), dirs.end(),
                     [](const fs::path& a, const fs::path& b) { return compare_paths(a, b) < 0; });
    dirs.erase(std::unique(dirs.begin(), dirs.end(),
                           [](const fs::path& a, const fs::path& b) { return compare_paths(a, b) == 0; }),
               dirs.end());
    if (dirs.empty()) return Error("Rust recovery found no Cargo workspace members in " + manifest_path.string());
    return dirs;
}

Result<RustRecoveryOutput> recover_workspace(const ProjectFiles& files, const fs::path& workspace_dir,
                                             const fs::path& manifest_path, const toml::table& manifest) {
    // A workspace manifest has no [package] here, so the name always comes from the directory or
    // the fixed fallback.
    const std::string name = directory_name(workspace_dir).value_or("rust_workspace");
    const std::string workspace_id = identifier(name);
    auto members = workspace_members(files, workspace_dir, manifest_path, manifest);
    if (!members) return std::move(members).error();

    RecoveryCollections collections;
    declare(collections, "vfg", {{"root", workspace_id}});
    declare(collections, "system", {{"id", workspace_id}, {"name", name}, {"recovered_from", "rust_workspace"}});
    collections.facts.push_back(
        driver_fact(RustFactKind::Workspace, workspace_id, name, relative_string(workspace_dir, manifest_path)));
    std::vector<std::string> source_files;

    for (const fs::path& member_dir : *members) {
        const fs::path member_manifest_path = member_dir / kManifestName;
        auto member_manifest = read_manifest(files, member_manifest_path);
        if (!member_manifest) return std::move(member_manifest).error();
        const std::string* package = package_name(*member_manifest);
        // A member without a package name fails the whole run rather than being skipped.
        if (package == nullptr)
            return Error("workspace member has no [package].name: " + member_manifest_path.string());
        const std::string crate_name = *package;
        // The segment keeps each member's ids apart from those of other members and from the
        // workspace's own. For example, workspace "ws" and crate "core-utils" give the id
        // "ws____cargo_crate_core_utils".
        const std::string segment = "__cargo_crate_" + identifier(crate_name);
        const std::string crate_id = module_id(workspace_id, {segment});

        declare(collections, "module",
                {{"id", crate_id}, {"name", crate_name}, {"rust_path", crate_name}, {"rust_kind", "crate"}});
        add_relationship(collections, workspace_id, "contains", crate_id);
        // Recorded so that the crate's id counts as already declared if a later module id computes
        // to the same string.
        collections.module_ids.insert(crate_id);
        collections.facts.push_back(driver_fact(RustFactKind::Crate, crate_id, crate_name,
                                                relative_string(workspace_dir, member_manifest_path)));

        const fs::path src = member_dir / "src";
        // The crate module, its relationship and its fact are already recorded, so the member
        // stays in the model with no contents.
        if (!files.is_directory(src)) {
            collections.notices.push_back(make_notice(Notice::MemberWithoutSrc, {crate_name}, crate_name));
            continue;
        }
        auto units = sorted_units(files, member_dir, src);
        if (!units) return std::move(units).error();
        for (const SourceUnit& unit : *units) {
            std::string source = relative_string(workspace_dir, unit.path);
            source_files.push_back(source);
            auto parsed = read_unit(files, unit);
            if (!parsed) return std::move(parsed).error();
            // Ids use the crate segment followed by the file's segments. Rust paths leave the
            // segment out: they start from the crate name, and item recovery is told to skip that
            // first segment.
            std::vector<std::string> module_path;
            module_path.reserve(unit.module_path.size() + 1);
            module_path.push_back(segment);
            module_path.insert(module_path.end(), unit.module_path.begin(), unit.module_path.end());
            if (!unit.module_path.empty()) {
                std::string id = module_id(workspace_id, module_path);
                if (collections.module_ids.insert(id).second) {
                    std::string rust_path = rust_module_path(crate_name, unit.module_path);
                    declare(collections, "module",
                            {{"id", id}, {"name", unit.module_path.back()}, {"rust_path", rust_path}});
                    // Member modules are related to the workspace root directly, not to their
                    // crate module.
                    add_relationship(collections, workspace_id, "contains", id);
                    collections.facts.push_back(driver_fact(RustFactKind::Module, std::move(id), std::move(rust_path),
                                                            source, source_file_span(parsed->text)));
                }
            }
            const ItemContext context{crate_name, workspace_id, std::move(module_path), source};
            if (Status s = recover_items_workspace(parsed->file, parsed->file.top_level, context, 1, collections); !s) {
                return std::move(s).error().context("failed to parse Rust source " + unit.path.string());
            }
        }
    }
    resolve_pending_impls(collections);
    return finish(std::move(collections), std::move(source_files), name, workspace_id,
                  "recovered workspace model is not canonical: ");
}

}  // namespace

// Components compare as bytes, so "B" sorts before "a"; the result is always -1, 0 or 1.
int compare_paths(const fs::path& a, const fs::path& b) {
    const std::vector<std::string> ca = components(a);
    const std::vector<std::string> cb = components(b);
    const std::size_t n = std::min(ca.size(), cb.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (const int c = ca[i].compare(cb[i]); c != 0) return c < 0 ? -1 : 1;
    }
    if (ca.size() == cb.size()) return 0;
    return ca.size() < cb.size() ? -1 : 1;
}

// When `path` is not below `src_dir`, all its directories count. A path equal to `src_dir` gives
// no segments. For example, src/net/tcp.rs gives ["net", "tcp"], src/net/mod.rs gives ["net"] and
// src/bin/main.rs gives ["bin"]. Directory names that are not valid UTF-8 are converted lossily,
// while such a stem becomes an empty segment.
std::vector<std::string> module_path_for_file(const fs::path& src_dir, const fs::path& path) {
    const std::vector<std::string> base = components(src_dir);
    const std::vector<std::string> all = components(path);
    const std::size_t from = starts_with(all, base) ? base.size() : 0;
    std::vector<std::string> segments;
    if (from >= all.size()) return segments;
    for (std::size_t i = from; i + 1 < all.size(); ++i) segments.push_back(utf8::lossy(all[i]));
    const std::string stem = fs::path(all.back()).stem().string();
    if (stem == "lib" || stem == "main" || stem == "mod") return segments;
    segments.push_back(utf8::is_valid(stem) ? stem : std::string());
    return segments;
}

// Base "proj" and path "proj/src/a.rs" give "src/a.rs", and a path equal to the base gives "". A
// path outside the base is kept whole, with its '\' turned into '/'.
std::string relative_string(const fs::path& base, const fs::path& path) {
    const std::vector<std::string> prefix = components(base);
    const std::vector<std::string> all = components(path);
    std::string text = starts_with(all, prefix) ? joined(all, prefix.size()) : path.string();
    text = utf8::lossy(text);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

RustSourceSpan source_file_span(std::string_view text) {
    // The last line: after the last line feed, or before it when the text
    // ends with one.
    std::string_view body = text;
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    std::uint64_t lines = 1;
    for (const char c : body) lines += c == '\n' ? 1 : 0;
    const std::size_t start = body.rfind('\n');
    std::string_view last = start == std::string_view::npos ? body : body.substr(start + 1);
    if (text.size() > body.size() && !last.empty() && last.back() == '\r') last.remove_suffix(1);
    return RustSourceSpan{1, 1, lines, utf8::count_code_points(last) + 1};
}

Status collect_rs_files(const ProjectFiles& files, const fs::path& package_dir, const fs::path& src_dir,
                        std::vector<SourceUnit>& units) {
    // Where directory links may lead: inside the package or inside `src` itself.
    std::vector<std::vector<std::string>> roots;
    // A root that cannot be resolved is left out. If neither resolves, `inside` is false for every
    // directory and no subdirectory is walked.
    for (const fs::path& root : {package_dir, src_dir}) {
        if (auto canonical = files.canonical(root)) roots.push_back(components(*canonical));
    }
    const auto inside = [&roots](const fs::path& canonical) {
        const std::vector<std::string> parts = components(canonical);
        return std::any_of(roots.begin(), roots.end(),
                           [&parts](const std::vector<std::string>& root) { return starts_with(parts, root); });
    };

    std::set<std::string> visited;
    // Marking src itself as visited keeps a link back to src from walking it a second time.
    if (auto canonical = files.canonical(src_dir)) visited.insert(canonical->string());
    std::vector<fs::path> pending{src_dir};
    // `pending` is a stack, which makes the walk depth first without recursion.
    while (!pending.empty()) {
        const fs::path dir = std::move(pending.back());
        pending.pop_back();
        ProjectFiles::Listing listing = files.list(dir);
        if (listing.open_error) return std::move(*listing.open_error).context("failed to read " + dir.string());
        if (listing.entry_error) return std::move(*listing.entry_error);
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [](const fs::path& a, const fs::path& b) { return compare_paths(a, b) < 0; });
        // Pushed in reverse so that the first name is walked first: which of
        // two links to one directory is walked does not depend on the system.
        std::vector<fs::path> subdirectories;
        for (const fs::path& entry : listing.entries) {
            if (files.is_directory(entry)) {
                auto canonical = files.canonical(entry);
                // A subdirectory whose real path cannot be resolved is skipped, not treated as an
                // error.
                if (!canonical || !inside(*canonical)) continue;
                // Visits are keyed by the real path, so two links to one directory lead to a
                // single walk, and a link cycle ends.
                if (!visited.insert(canonical->string()).second) continue;
                subdirectories.push_back(entry);
            } else if (entry.extension() == ".rs") {
                // A link to a file is read wherever it leads, as the compiler
                // reads it; only directory links are kept inside.
                units.push_back(SourceUnit{entry, module_path_for_file(src_dir, entry)});
            }
        }
        for (auto it = subdirectories.rbegin(); it != subdirectories.rend(); ++it) pending.push_back(std::move(*it));
    }
    return {};
}

// A path that is no regular file, including one that does not exist, is taken as the project
// directory; a missing manifest then gives the error below.
Result<RustRecoveryOutput> recover_project(const std::string& path_text, const ProjectFiles& files) {
    const fs::path path(path_text);
    const bool names_file = files.is_file(path);
    // A file's parent is empty for a bare name such as "Cargo.toml".
    const fs::path project_dir = names_file ? path.parent_path() : path;
    const fs::path manifest_path = names_file && path.filename() == kManifestName ? path : project_dir / kManifestName;
    if (!files.is_file(manifest_path)) {
        return Error("Rust recovery expects a Cargo project containing Cargo.toml: " + project_dir.string());
    }
    auto manifest = read_manifest(files, manifest_path);
    if (!manifest) return std::move(manifest).error();
    // A manifest with [package] is recovered as a package even when it also has [workspace], and
    // one with neither table is recovered as a package too.
    if (manifest->contains("package") || !manifest->contains("workspace")) {
        return recover_package(files, project_dir, manifest_path, *manifest);
    }
    return recover_workspace(files, project_dir, manifest_path, *manifest);
}

}  // namespace vf::recovery
