#pragma once

#include <filesystem>
#include <string>

#include "support/error.hpp"

namespace vf::cli {

// A directory tree written beside its final place and renamed into it, so
// that a failure part-way never leaves a half-written tree where the old one
// was. The staging directory is a hidden sibling of the target; a staged tree
// that is not installed is removed when the object goes.
class StagedDirectory {
public:
    // Creates the target's parent directory with its ancestors and an empty
    // staging directory in it. The error is the system's reason.
    static Result<StagedDirectory> create(const std::filesystem::path& target);

    StagedDirectory(StagedDirectory&& other) noexcept;
    StagedDirectory& operator=(StagedDirectory&&) = delete;
    StagedDirectory(const StagedDirectory&) = delete;
    StagedDirectory& operator=(const StagedDirectory&) = delete;
    ~StagedDirectory();

    // Where the tree is written until it is installed.
    const std::filesystem::path& path() const { return staging_; }

    // Renames the staged tree to the target. An existing target (which the
    // caller has checked may go) is first renamed aside and removed once the
    // new tree is in place; when the new tree cannot be moved in, the old one
    // is put back. A failure to move the old tree aside or to remove it is
    // reported with `remove_context`, a failure to move the new tree in with
    // `install_context`.
    Status install(const std::string& remove_context, const std::string& install_context);

private:
    StagedDirectory(std::filesystem::path target, std::filesystem::path staging)
        : target_(std::move(target)), staging_(std::move(staging)) {}

    std::filesystem::path target_;
    std::filesystem::path staging_;
};

}  // namespace vf::cli
