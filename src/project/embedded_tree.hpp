#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <variant>

#include "support/error.hpp"

namespace vf::project {

struct EmbeddedEntry;

// The entries of one embedded directory: a view of a constant array.
struct EmbeddedEntries {
    const EmbeddedEntry* data = nullptr;
    std::size_t size = 0;

    constexpr EmbeddedEntries() = default;
    template <std::size_t N>
    constexpr EmbeddedEntries(const EmbeddedEntry (&entries)[N]) : data(entries), size(N) {}

    const EmbeddedEntry* begin() const { return data; }
    const EmbeddedEntry* end() const;
};

// A file of an embedded tree. `path` is its full path from the tree root with
// '/' separators.
struct EmbeddedFile {
    std::string_view path;
    std::span<const unsigned char> contents;

    std::string_view bytes() const { return {reinterpret_cast<const char*>(contents.data()), contents.size()}; }
};

// A directory of an embedded tree; the root's path is empty. Entries are
// sorted by the byte order of their paths.
struct EmbeddedDir {
    std::string_view path;
    EmbeddedEntries entries;
};

struct EmbeddedEntry {
    std::variant<EmbeddedDir, EmbeddedFile> value;
};

inline const EmbeddedEntry* EmbeddedEntries::end() const { return data + size; }

// The starter trees stored in the program, made at build time from the
// folders under src/project/starters: the documentation project of the
// language specification, and the Rust starter project.
extern const EmbeddedDir INIT_PROJECT;
extern const EmbeddedDir INIT_RUST_PROJECT;

// Writes `tree` below the directory `target`, creating it and any missing
// parents. An existing file fails with "file already exists: {}" unless
// `force` is set, when it is replaced; files not in the tree are never
// touched. A directory of the tree that exists below `target` as a symbolic
// link is refused before anything is written. Otherwise the first error ends
// the walk; what was written stays.
Status write_dir_recursive(const EmbeddedDir& tree, const std::filesystem::path& target, bool force);

// The same, except that a destination that is the file `keep` (after
// following links) is left as it is.
Status write_dir_recursive_keeping(const EmbeddedDir& tree, const std::filesystem::path& target, bool force,
                                   const std::filesystem::path& keep);

}  // namespace vf::project
