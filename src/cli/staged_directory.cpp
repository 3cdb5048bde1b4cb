/*
 * Implements StagedDirectory. create makes the target's parent and claims a fresh hidden staging
 * sibling, the caller fills path(), and install swaps the staged tree into the target by renames.
 * Staging names and set-aside names both come from one claiming loop that tries numbered
 * candidates tagged with the process id. One object owns a staging path at a time: the move
 * constructor empties the source's path, and the destructor removes whatever staging tree is still
 * held, which install clears once its rename succeeds.
 */
#include "cli/staged_directory.hpp"

#include <unistd.h>

#include <system_error>
#include <utility>

#include "support/file_io.hpp"

namespace vf::cli {

namespace fs = std::filesystem;

namespace {

// Drops a trailing separator so that 'out/crate/' becomes 'out/crate'. lexically_normal leaves it
// with an empty filename, and parent_path then yields 'out/crate'. A root such as '/' has no
// relative part and is left alone.
fs::path without_trailing_separator(const fs::path& path) {
    fs::path n = path.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

// A hidden sibling name of `target` that nothing uses yet, made by `claim`
// (which returns whether it took the name).
template <class Claim>
Result<fs::path> claim_sibling(const fs::path& target, const char* role, Claim claim) {
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string tag = std::string(".vf-") + role + "-" + std::to_string(::getpid()) + "-";
    const std::string name = target.filename().string();
    std::error_code last;
    // At most 100 candidates are tried. The last system error is reported, or file_exists when
    // every candidate was simply already taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = parent / temporary_sibling_name(name, tag + std::to_string(attempt));
        std::error_code ec;
        if (claim(candidate, ec)) return candidate;
        if (ec) last = ec;
    }
    if (!last) last = std::make_error_code(std::errc::file_exists);
    return file_system_error(last);
}

}  // namespace

Result<StagedDirectory> StagedDirectory::create(const fs::path& target) {
    const fs::path final_path = without_trailing_separator(target);
    if (final_path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(final_path.parent_path(), ec);
        if (ec) return file_system_error(ec);
    }
    auto staging = claim_sibling(final_path, "staging", [](const fs::path& candidate, std::error_code& ec) {
        // create_directory returns false when the name already exists, so an existing directory is
        // never reused as staging.
        return fs::create_directory(candidate, ec) && !ec;
    });
    if (!staging) return std::move(staging).error();
    return StagedDirectory(final_path, std::move(*staging));
}

StagedDirectory::StagedDirectory(StagedDirectory&& other) noexcept
    : target_(std::move(other.target_)), staging_(std::exchange(other.staging_, fs::path())) {}

StagedDirectory::~StagedDirectory() {
    if (staging_.empty()) return;
    std::error_code ec;
    fs::remove_all(staging_, ec);
}

Status StagedDirectory::install(const std::string& remove_context, const std::string& install_context) {
    std::error_code ec;
    // symlink_status is used so that a target which is a symlink, even a dangling one, counts as
    // existing and is itself moved aside rather than followed.
    const bool exists = fs::symlink_status(target_, ec).type() != fs::file_type::not_found;
    fs::path aside;
    if (exists) {
        auto moved = claim_sibling(target_, "old", [&](const fs::path& candidate, std::error_code& claim_ec) {
            // A rename can replace an existing file or empty directory, so a candidate name that
            // is already present is skipped rather than overwritten.
            if (fs::symlink_status(candidate, claim_ec).type() != fs::file_type::not_found) return false;
            claim_ec.clear();
            fs::rename(target_, candidate, claim_ec);
            return !claim_ec;
        });
        if (!moved) return std::move(moved).error().context(remove_context);
        aside = std::move(*moved);
    }
    fs::rename(staging_, target_, ec);
    if (ec) {
        // The old tree is put back. Any error in doing so is ignored, and the install error is the
        // one reported.
        if (!aside.empty()) {
            std::error_code back;
            fs::rename(aside, target_, back);
        }
        return file_system_error(ec).context(install_context);
    }
    // From here the staged tree is the target, and clearing staging_ keeps the destructor away
    // from that name.
    staging_.clear();
    if (!aside.empty()) {
        // A failure to remove the old tree is reported even though the new tree is already
        // installed.
        fs::remove_all(aside, ec);
        if (ec) return file_system_error(ec).context(remove_context);
    }
    return {};
}

}  // namespace vf::cli
