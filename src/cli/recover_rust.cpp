/*
 * Runs the `recover rust` command: recovery reads the project only through a disk-backed
 * implementation of its file interface, and the command then writes the recovered model, the
 * recovery report and a printed summary. The heap is reserved before recovery, and pages are
 * handed back once recovery succeeds. The model is written first, then the report, then the
 * summary. A failure at any step returns at once, so the later outputs are not written.
 */
#include "cli/recover_rust.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/handlers.hpp"
#include "cli/memory_policy.hpp"
#include "model_json/model_json.hpp"
#include "recovery/project_recovery.hpp"
#include "support/file_io.hpp"
#include "support/heap.hpp"

namespace vf::cli {

namespace fs = std::filesystem;

namespace {

// The real file system, as recovery reads it.
class DiskProjectFiles final : public recovery::ProjectFiles {
public:
    bool is_file(const fs::path& path) const override {
        // Any query error, such as a missing path or a denied parent, counts as false rather than
        // as a failure.
        std::error_code ec;
        return fs::is_regular_file(path, ec);
    }

    bool is_directory(const fs::path& path) const override {
        std::error_code ec;
        return fs::is_directory(path, ec);
    }

    Listing list(const fs::path& dir) const override {
        Listing listing;
        std::error_code ec;
        // A directory that cannot be opened gives an empty listing with open_error set, and the
        // caller decides what that means.
        fs::directory_iterator it(dir, ec);
        if (ec) {
            listing.open_error = file_system_error(ec);
            return listing;
        }
        // Entries read before an error while advancing are kept, and that error is recorded as
        // entry_error rather than discarding the listing.
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            listing.entries.push_back(it->path());
        }
        if (ec) listing.entry_error = file_system_error(ec);
        return listing;
    }

    Result<std::string> read_text(const fs::path& path) const override { return read_text_file(path.string()); }

    std::optional<fs::path> canonical(const fs::path& path) const override {
        std::error_code ec;
        // Any failure to resolve becomes nullopt. This includes a path that does not exist,
        // because fs::canonical requires existence.
        fs::path resolved = fs::canonical(path, ec);
        if (ec) return std::nullopt;
        return resolved;
    }
};

// Streams the model JSON to the file piece by piece instead of building the whole text first, and
// prefixes any write error with the path.
Status write_model(const std::string& path, const model::CanonicalSystemModel& model) {
    auto written = write_file_in_pieces(
        path, [&model](const TextSink& sink) { return model_json::write_json_pieces(model, sink); });
    if (!written) return std::move(written).error().context("failed to write recovered model: " + path);
    return {};
}

}  // namespace

Status run_recover_rust(const RecoverRust& args) {
    const DiskProjectFiles files;
    // The default outputs lie beside the manifest when PROJECT names a file
    // (its parent is empty for a bare file name), else in PROJECT itself.
    const fs::path project(args.project);
    const fs::path base = files.is_file(project) ? project.parent_path() : project;

    // Recovery runs on the heap reserved by the memory policy. When it succeeds, pages are
    // returned before the outputs are built.
    reserve_heap(memory_policy().recovery_heap_bytes);
    auto recovered = recovery::recover_project(args.project, files);
    // A recovery failure returns its error unchanged, before anything is written.
    if (!recovered) return std::move(recovered).error();
    return_pages_between_stages();

    // The -o and --recovery-json options override the defaults. For example, PROJECT
    // 'ws/Cargo.toml' (a file) and PROJECT 'ws' (a directory) both give
    // 'ws/recovered.canonical_system_model.json'.
    const std::string model_path =
        args.output ? *args.output : (base / "recovered.canonical_system_model.json").string();
    const std::string report_path = args.recovery_json ? *args.recovery_json : (base / "rust.recovery.json").string();

    // The model is written before the report, so a failed report write leaves the model file in
    // place.
    if (Status written = write_model(model_path, recovered->build.model); !written) return written;
    if (Status written = write_named_output_file(report_path, recovery::to_json_text(recovered->report)); !written) {
        return std::move(written).error().context("failed to write recovery report: " + report_path);
    }

    const recovery::RustRecoveryReport& report = recovered->report;
    if (auto written = write_standard_output("Rust architecture recovery successful\nProject:  " + report.project +
                                             "\nSources:  " + std::to_string(report.source_files.size()) +
                                             "\nFacts:    " + std::to_string(report.facts.size()) +
                                             "\nNotices:  " + std::to_string(report.notices.size()) +
                                             "\nModel:    " + model_path + "\nRecovery: " + report_path + "\n");
        !written) {
        return written;
    }
    // Standard output may be buffered, so a flush failure becomes the command's status.
    return flush_standard_output();
}

}  // namespace vf::cli
