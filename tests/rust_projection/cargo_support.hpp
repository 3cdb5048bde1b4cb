/*
 * Locates a Cargo executable and runs it through the shell, capturing standard output and standard
 * error in files that are read back after the run. find_cargo supplies the executable. shell_quote
 * wraps each path spliced into the command, so spaces or quotes stay inside one argument.
 * run_cargo builds the command, blocks in std::system and fills a CargoRun.
 */
#pragma once

// Running Cargo from tests: the generated crates need no registry, so every
// run is offline.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "common/golden.hpp"

namespace vf::testing {

// Cargo from PATH, else from ~/.cargo/bin.
inline std::optional<std::filesystem::path> find_cargo() {
    namespace fs = std::filesystem;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream entries(path);
        std::string entry;
        // Empty PATH entries are skipped rather than taken as the current directory, and the first
        // entry holding a regular file named cargo wins.
        while (std::getline(entries, entry, ':')) {
            if (entry.empty()) continue;
            const fs::path candidate = fs::path(entry) / "cargo";
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
    }
    if (const char* home = std::getenv("HOME")) {
        const fs::path candidate = fs::path(home) / ".cargo" / "bin" / "cargo";
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

inline std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            // A quote can't occur inside single quotes, so it closes the quote, adds an escaped
            // quote and reopens: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out.push_back(c);
        }
    }
    return out + "'";
}

struct CargoRun {
    int status = -1;
    std::string output;  // standard output
    std::string log;     // standard error
};

// Runs `cargo <subcommand> --offline --quiet` on the package whose manifest is
// `manifest`, building into `target_dir`.
inline CargoRun run_cargo(const std::filesystem::path& cargo, const std::string& subcommand,
                          const std::filesystem::path& manifest, const std::filesystem::path& target_dir) {
    // Both capture files go in target_dir's parent, which must exist and be writable.
    const std::filesystem::path out = target_dir.parent_path() / "cargo.out";
    const std::filesystem::path err = target_dir.parent_path() / "cargo.err";
    const std::string command = shell_quote(cargo.string()) + " " + subcommand + " --offline --quiet --manifest-path " +
                                shell_quote(manifest.string()) + " --target-dir " + shell_quote(target_dir.string()) +
                                " > " + shell_quote(out.string()) + " 2> " + shell_quote(err.string());
    CargoRun run;
    // This is the raw std::system result; 0 means the shell command exited with 0.
    run.status = std::system(command.c_str());
    run.output = read_file(out);
    run.log = read_file(err);
    return run;
}

}  // namespace vf::testing
