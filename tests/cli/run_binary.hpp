#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "common/golden.hpp"

namespace vf::testing {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the real vellumforge binary with `args` (without the program name) in
// `cwd` (the current directory when empty), with no standard input. Standard
// output goes to `stdout_path` instead of `out` when one is given.
RunResult run_vellumforge(const std::vector<std::string>& args, const std::filesystem::path& cwd = {},
                          const std::string& stdout_path = {});

// Runs `script` with bash in `cwd`, as a shell user types it: the program's
// path is in $VF, and `env` adds NAME=value entries. Standard input is
// /dev/null unless the script redirects it.
RunResult run_bash(const std::string& script, const std::filesystem::path& cwd,
                   const std::vector<std::string>& env = {});

// As run_vellumforge, with the program's address space limited to
// `address_space_bytes` (RLIMIT_AS, as `prlimit --as` sets it).
RunResult run_vellumforge_limited(std::size_t address_space_bytes, const std::vector<std::string>& args,
                                  const std::filesystem::path& cwd = {});

// Path of the built program.
std::string vellumforge_binary();

// A fresh empty directory under the system temp directory, removed by its destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Copies the directory `tree` here under its own name; the copy's path.
    std::filesystem::path copy_in(const std::filesystem::path& tree) const;

private:
    std::filesystem::path path_;
};

// The names of the entries of `dir`, sorted.
std::vector<std::string> files_in(const std::filesystem::path& dir);

}  // namespace vf::testing
