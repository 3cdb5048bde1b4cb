/*
 * Checks that the two directories the Rust workflow replaces wholesale, the projection crate and
 * the implementation, are confined to the project and can hold nothing else. `normal_path` and
 * `path_is_within` give lexical comparisons, and `resolved_path` adds link resolution through
 * `weakly_canonical` before comparing. Both `check_*` entry points first run
 * `check_inside_project`, which applies the relative-path test, the strictly-inside test and the
 * symbolic-link walk in that order. Each then rejects a root that holds the manifest, the source
 * or the other crate. `inspect_projection_crate_root` reads the crate directory itself and
 * classifies it, failing on any entry a generated crate would not have.
 */
#include "project/project_guards.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "support/utf8.hpp"

namespace vf::project {

namespace fs = std::filesystem;

namespace {

// The path with symbolic links of its existing part resolved, for comparing
// paths that the user may have spelled through links; the lexical form when
// that fails.
fs::path resolved_path(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    // If `weakly_canonical` fails, the error is swallowed and the lexical form is compared
    // instead, so the check still runs.
    if (ec) return normal_path(path);
    return normal_path(resolved);
}

// `what` is the label the error message shows for `path`, such as "manifest" or "source".
struct Holding {
    const char* what;
    fs::path path;
};

// The project files that a replaced directory must not hold.
std::optional<Holding> held_project_file(const fs::path& directory, const std::vector<Holding>& files) {
    // The directory is resolved once, outside the loop. Each file is resolved separately, so a
    // file reached through a link still counts as inside.
    const fs::path dir = resolved_path(directory);
    for (const Holding& file : files) {
        // The first match in vector order is the one reported, so the order the callers build
        // `files` in decides which file the error names.
        if (path_is_within(resolved_path(file.path), dir)) return file;
    }
    return std::nullopt;
}

// Whether `path` lies inside `directory` (or is it), links of their existing
// parts resolved.
bool inside_directory(const fs::path& path, const fs::path& directory) {
    return path_is_within(resolved_path(path), resolved_path(directory));
}

// Every unexpected entry found while inspecting a crate root is reported through this one message.
Error foreign_entry(const fs::path& crate_root, const std::string& entry) {
    return Error("refusing to replace Rust projection crate " + crate_root.string() + ": '" + entry +
                 "' is not part of a generated crate (projection.rust.output must name a directory used only for "
                 "the generated crate)");
}

// The statuses passed in come from `symlink_status`, so a symbolic link is neither regular nor a
// plain directory and fails both tests.
bool is_regular(const fs::file_status& status) { return status.type() == fs::file_type::regular; }
bool is_plain_directory(const fs::file_status& status) { return status.type() == fs::file_type::directory; }

}  // namespace

fs::path normal_path(const fs::path& path) {
    fs::path n = path.lexically_normal();
    // `lexically_normal` keeps a trailing separator, so "a/b/" has an empty filename and becomes
    // "a/b". "/" has no relative path and stays as it is.
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    // A path that normalises away, such as "" or "a/..", becomes ".", so callers never compare
    // against an empty path.
    if (n.empty()) n = ".";
    return n;
}

std::optional<fs::path> first_symbolic_link(const fs::path& base, const fs::path& target) {
    // The steps are taken lexically from `base` to `target`. If no relative form can be built, the
    // loop has nothing to walk and the result is none.
    const fs::path relative = normal_path(target).lexically_relative(normal_path(base));
    fs::path current = normal_path(base);
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".") continue;
        current /= part;
        std::error_code ec;
        // `symlink_status` examines each prefix itself rather than what it points to. Prefixes are
        // tested from `base` outward, so the outermost link is the one reported. A status error
        // does not count as a link.
        if (fs::is_symlink(fs::symlink_status(current, ec))) return current;
    }
    return std::nullopt;
}

bool path_is_within(const fs::path& inner, const fs::path& outer) {
    const fs::path a = normal_path(inner);
    const fs::path b = normal_path(outer);
    // With "." as `outer`, any relative path that does not climb out through a leading ".." counts
    // as inside.
    if (b == ".") return !a.is_absolute() && (a.empty() || *a.begin() != "..");
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        // Whole components are compared, not string prefixes, so "proj2" is not within "proj" but
        // "proj/crate" is.
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

Status check_relative_project_path(std::string_view key, std::string_view value) {
    const fs::path path{std::string(value)};
    // Any ".." component is refused, even one that stays inside, such as "a/../b", so only the
    // textual value has to be checked.
    const bool parent = std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
    if (path.has_root_path() || parent) {
        return Error(std::string(key) +
                     " must be a relative path inside the project directory without '..': " + std::string(value));
    }
    return {};
}

namespace {

// `root`, which the manifest's `key` names as `value`, is a relative path
// that lies strictly inside the project and reaches no link on the way.
Status check_inside_project(const fs::path& project_dir, std::string_view key, const std::string& value,
                            const fs::path& root, std::string_view what) {
    if (Status s = check_relative_project_path(key, value); !s) return s;
    // Equality is tested separately because `path_is_within` also accepts the directory itself,
    // and replacing the project directory would delete everything.
    if (normal_path(root) == normal_path(project_dir) || !path_is_within(root, project_dir)) {
        return Error(std::string(key) + " must not make the project directory itself " + std::string(what) + ": " +
                     value);
    }
    // The link walk runs only after the root is known to lie below `project_dir`, so it only ever
    // steps downward.
    if (auto link = first_symbolic_link(project_dir, root)) {
        return Error(std::string(key) + " leads through a symbolic link: " + link->string());
    }
    return {};
}

}  // namespace

Status check_projection_crate_root(const fs::path& project_dir, const ProjectManifest& manifest,
                                   const fs::path& crate_root) {
    const std::string& output = manifest.projection.rust.output;
    if (Status s = check_inside_project(project_dir, "projection.rust.output", output, crate_root,
                                        "the Rust projection crate");
        !s)
        return s;
    std::vector<Holding> files{{"manifest", manifest_path(project_dir)},
                               {"source", project_dir / manifest.project.source}};
    // The implementation is listed only when the manifest has that section.
    if (manifest.implementation) files.push_back({"implementation", project_dir / manifest.implementation->rust.path});
    if (auto held = held_project_file(crate_root, files)) {
        return Error("projection.rust.output puts the Rust projection crate at " + crate_root.string() +
                     ", which holds the project's " + held->what + " " + held->path.string() +
                     "; the crate directory is replaced on every projection");
    }
    // A blank path is skipped here: it would make the implementation the project directory itself,
    // and every crate root would then count as inside it.
    if (manifest.implementation && !utf8::is_blank(manifest.implementation->rust.path)) {
        const fs::path implementation = normal_path(project_dir / manifest.implementation->rust.path);
        // This is the reverse of the test above: the crate must not sit below the implementation.
        if (inside_directory(crate_root, implementation)) {
            return Error("projection.rust.output puts the Rust projection crate at " + crate_root.string() +
                         ", inside the project's implementation " + implementation.string() +
                         "; --force replaces the whole implementation directory");
        }
    }
    return {};
}

Status check_implementation_root(const fs::path& project_dir, const ProjectManifest& manifest, const fs::path& root,
                                 const fs::path& crate_root) {
    // A manifest without an implementation section reads as blank and gets the "must not be empty"
    // error.
    const std::string& path = manifest.implementation ? manifest.implementation->rust.path : std::string();
    if (utf8::is_blank(path)) return Error("implementation.rust.path must not be empty");
    if (Status s = check_inside_project(project_dir, "implementation.rust.path", path, root, "the Rust implementation");
        !s)
        return s;
    const std::vector<Holding> files{{"manifest", manifest_path(project_dir)},
                                     {"source", project_dir / manifest.project.source},
                                     {"projection crate", crate_root}};
    if (auto held = held_project_file(root, files)) {
        return Error("implementation.rust.path puts the Rust implementation at " + root.string() +
                     ", which holds the project's " + held->what + " " + held->path.string() +
                     "; --force replaces the whole implementation directory");
    }
    if (inside_directory(root, crate_root)) {
        return Error("implementation.rust.path puts the Rust implementation at " + root.string() +
                     ", inside the project's projection crate " + crate_root.string() +
                     "; the crate directory is replaced on every projection");
    }
    return {};
}

Result<CrateRootState> inspect_projection_crate_root(const fs::path& crate_root) {
    std::error_code ec;
    // `symlink_status` keeps a link at the crate root from being followed into another directory.
    const fs::file_status status = fs::symlink_status(crate_root, ec);
    // Absence is tested before `ec`, so a missing path counts as Absent whatever `ec` holds.
    if (status.type() == fs::file_type::not_found) return CrateRootState::Absent;
    if (ec) return file_system_error(ec).context("failed to read Rust projection crate: " + crate_root.string());
    if (fs::is_symlink(status)) {
        return Error("refusing to replace Rust projection crate " + crate_root.string() + ": it is a symbolic link");
    }
    if (!is_plain_directory(status)) {
        return Error("Rust projection crate path exists but is not a directory: " + crate_root.string());
    }

    // `empty` separates an empty directory from one whose entries were all tolerated. The three
    // flags record the files that prove a generated crate.
    bool empty = true;
    bool cargo_toml = false;
    bool projection_json = false;
    bool lib_rs = false;
    fs::directory_iterator entries(crate_root, ec);
    if (ec) return file_system_error(ec).context("failed to read Rust projection crate: " + crate_root.string());
    // An error from `increment` is left in `ec` and is reported after the loop, at the check that
    // follows it.
    for (; entries != fs::directory_iterator(); entries.increment(ec)) {
        empty = false;
        const std::string name = entries->path().filename().string();
        std::error_code entry_ec;
        const fs::file_status entry = entries->symlink_status(entry_ec);
        // An entry whose status cannot be read is treated as foreign, not skipped.
        if (entry_ec) return foreign_entry(crate_root, name);
        if (name == "Cargo.toml" && is_regular(entry)) {
            cargo_toml = true;
        } else if (name == "projection.json" && is_regular(entry)) {
            projection_json = true;
        } else if (name == "Cargo.lock" && is_regular(entry)) {
        } else if (name == "target" && is_plain_directory(entry)) {
        } else if (name == "src" && is_plain_directory(entry)) {
            // `ec` is reused for the inner loop. It is checked right after that loop, before the
            // outer loop increments again.
            fs::directory_iterator sources(entries->path(), ec);
            if (ec)
                return file_system_error(ec).context("failed to read Rust projection crate: " + crate_root.string());
            for (; sources != fs::directory_iterator(); sources.increment(ec)) {
                std::error_code source_ec;
                const fs::file_status source = sources->symlink_status(source_ec);
                const std::string source_name = sources->path().filename().string();
                // Anything in src other than a regular lib.rs, including a nested directory or a
                // link, is refused.
                if (source_ec || source_name != "lib.rs" || !is_regular(source)) {
                    return foreign_entry(crate_root, "src/" + source_name);
                }
                lib_rs = true;
            }
            if (ec)
                return file_system_error(ec).context("failed to read Rust projection crate: " + crate_root.string());
        } else {
            return foreign_entry(crate_root, name);
        }
    }
    if (ec) return file_system_error(ec).context("failed to read Rust projection crate: " + crate_root.string());
    // This is reached only when there were no entries at all. A directory holding only target/
    // goes on to the checks below.
    if (empty) return CrateRootState::Empty;
    // The check order decides the message. A directory with only target/ fails with "no
    // Cargo.toml", and an empty src/ fails with "no src/lib.rs".
    for (const auto& [present, name] : {std::pair{cargo_toml, "Cargo.toml"}, std::pair{lib_rs, "src/lib.rs"},
                                        std::pair{projection_json, "projection.json"}}) {
        if (!present) {
            return Error("refusing to replace Rust projection crate " + crate_root.string() +
                         ": it does not look generated (no " + name + ")");
        }
    }
    return CrateRootState::Generated;
}

}  // namespace vf::project
