#include "cli/init_command.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "project/embedded_tree.hpp"
#include "project/rust_project.hpp"
#include "support/file_io.hpp"

namespace vf::cli {

namespace fs = std::filesystem;

namespace {

struct InitChoice {
    InitTemplate kind = InitTemplate::Specification;
    std::string target;
};

// Which text names the template and which the target directory. Template
// names are compared exactly.
Result<InitChoice> choose_template(const InitArgs& args) {
    if (args.path) {
        if (args.template_) return Error("do not combine positional init template with legacy --template");
        if (args.template_or_path == "rust") return InitChoice{InitTemplate::Rust, *args.path};
        if (args.template_or_path == "specification") return InitChoice{InitTemplate::Specification, *args.path};
        return Error("unknown init template '" + args.template_or_path + "'; expected 'rust' or 'specification'");
    }
    return InitChoice{args.template_.value_or(InitTemplate::Specification), args.template_or_path};
}

// Creates the target directory when it is missing; an existing one must be a
// directory, and an empty one unless `force` is set.
Status prepare_target(const fs::path& target, bool force) {
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (ec || status.type() == fs::file_type::not_found) {
        std::error_code create_ec;
        fs::create_directories(target, create_ec);
        if (create_ec) return file_system_error(create_ec).context("failed to create directory: " + target.string());
        return {};
    }
    if (!fs::is_directory(status)) return Error("target exists but is not a directory: " + target.string());
    const fs::directory_iterator entries(target, ec);
    if (ec) return file_system_error(ec).context("failed to read target directory: " + target.string());
    if (entries != fs::directory_iterator() && !force) {
        return Error("target directory already exists and is not empty: " + target.string() +
                     " (use --force to overwrite)");
    }
    return {};
}

}  // namespace

Status run_init(const InitArgs& args) {
    auto choice = choose_template(args);
    if (!choice) return std::move(choice).error();
    const bool rust = choice->kind == InitTemplate::Rust;
    if (args.source && !rust) return Error("--source is currently supported only with `init rust`");

    const fs::path target(choice->target);
    // The Rust project is named after its directory: a target without a usable
    // name is refused before anything is written.
    if (rust) {
        if (auto name = project::project_directory_name(target); !name) return std::move(name).error();
    }

    std::optional<fs::path> custom_source;
    if (rust && args.source) {
        if (is_stream_file(*args.source) || inspect_named_file(*args.source).descriptor) {
            // A pipe or a descriptor (`--source <(cat x.vfg)`, /dev/stdin) has
            // no path of its own to make canonical; it is read once, when the
            // source is copied.
            custom_source = fs::path(*args.source);
        } else {
            std::error_code ec;
            fs::path canonical = fs::canonical(*args.source, ec);
            if (ec) return file_system_error(ec).context("failed to read custom VFG source: " + *args.source);
            custom_source = std::move(canonical);
        }
    }

    if (auto prepared = prepare_target(target, args.force); !prepared) return prepared;

    const project::EmbeddedDir& tree = rust ? project::INIT_RUST_PROJECT : project::INIT_PROJECT;
    // A custom source that lies where a starter file goes is the user's file:
    // it is copied into place afterwards, never overwritten by the starter.
    Status written = custom_source ? project::write_dir_recursive_keeping(tree, target, args.force, *custom_source)
                                   : project::write_dir_recursive(tree, target, args.force);
    if (!written) return written;

    if (rust) return project::finalize_rust_project(target, custom_source);
    return {};
}

}  // namespace vf::cli
