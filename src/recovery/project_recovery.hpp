#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"
#include "recovery/report.hpp"
#include "support/error.hpp"

namespace vf::recovery {

// Recovery of a whole Cargo package or workspace: the manifest is found and
// read, the Rust files below `src` are collected in path order, read, parsed
// and handed to item recovery, and the recovered declarations are built into
// a model. Recovery is all or nothing: anything that cannot be read or parsed,
// or a document the model builder rejects, ends it with an error.

// The file system as recovery sees it. Recovery itself opens nothing: the
// command that runs it passes in the reader (the real file system for the
// program, a table of files in tests).
class ProjectFiles {
public:
    // One directory read whole: the entries' paths (the directory joined with
    // each name) in the order the system gives them. `open_error` is set when
    // the directory cannot be listed, `entry_error` when an entry cannot be
    // read; `entries` then holds what was read before it.
    struct Listing {
        std::vector<std::filesystem::path> entries;
        std::optional<Error> open_error;
        std::optional<Error> entry_error;
    };

    virtual ~ProjectFiles() = default;
    // True when the path names an existing regular file (links followed).
    virtual bool is_file(const std::filesystem::path& path) const = 0;
    // True when the path names an existing directory (links followed).
    virtual bool is_directory(const std::filesystem::path& path) const = 0;
    virtual Listing list(const std::filesystem::path& dir) const = 0;
    // The whole file as text; text that is not UTF-8 is an error.
    virtual Result<std::string> read_text(const std::filesystem::path& path) const = 0;
    // The absolute path without links, "." or ".." components; none when it
    // cannot be resolved.
    virtual std::optional<std::filesystem::path> canonical(const std::filesystem::path& path) const = 0;
};

// The result of one recovery: the built model and the recovery report.
struct RustRecoveryOutput {
    model::CanonicalBuild build;
    RustRecoveryReport report;
};

// Recovers the package or workspace that `path` names: a Cargo manifest, a
// directory holding one, or another file beside one.
Result<RustRecoveryOutput> recover_project(const std::string& path, const ProjectFiles& files);

// One Rust source file found below `src`.
struct SourceUnit {
    std::filesystem::path path;
    // The module segments of the file below `src` (empty for a crate root).
    std::vector<std::string> module_path;
};

// Appends a unit for every file with the extension "rs" below `src_dir` to
// `units`. Directories are walked without recursion; a directory reached twice
// (through links) is walked once, and a directory link whose target lies
// outside both `package_dir` and `src_dir` is not followed. A link to a file
// is taken wherever it leads, as the compiler reads it. Each directory's entries are
// taken in name order. A directory that cannot be listed fails with "failed to
// read {}" over the listing error; an entry that cannot be read fails with the
// listing error alone.
Status collect_rs_files(const ProjectFiles& files, const std::filesystem::path& package_dir,
                        const std::filesystem::path& src_dir, std::vector<SourceUnit>& units);

// Paths compared component by component, each as bytes; a component that is a
// prefix of another sorts first ("a/b.rs" before "a.rs"). Inner "." and empty
// components do not count.
int compare_paths(const std::filesystem::path& a, const std::filesystem::path& b);

// The module segments of a file below `src_dir`: its directories, then its
// stem unless that is "lib", "main" or "mod".
std::vector<std::string> module_path_for_file(const std::filesystem::path& src_dir, const std::filesystem::path& path);

// `path` without the leading `base` (when it starts with it, component by
// component) as text with '/' separators.
std::string relative_string(const std::filesystem::path& base, const std::filesystem::path& path);

// The span of a whole source text: from line 1 column 1 to just past the last
// character of the last line (its line terminator not counted).
RustSourceSpan source_file_span(std::string_view text);

}  // namespace vf::recovery
