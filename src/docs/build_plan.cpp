/*
 * Turns the command-line paths of one build into a BuildPlan, reading file-system metadata only.
 * make_build_plan chooses project mode when the input is a directory and file mode otherwise.
 * Project mode resolves the directory, requires input.vfg inside it, and names the output and AST
 * files after the directory's last component. File mode requires -o and takes its project
 * directory from the sidecar's grandparent, the working directory for streamed input, or the
 * input's parent. apply_print_output_name later rewrites the output of a finished plan from its
 * project_dir.
 */
#include "docs/build_plan.hpp"

#include <system_error>

#include "support/file_io.hpp"
#include "support/utf8.hpp"

namespace vf::docs {

namespace fs = std::filesystem;

namespace {

// Any error from the status lookup yields false, a missing path included, because status reports
// not-found through the error code; the file itself is never opened.
bool metadata_readable(const fs::path& path) {
    std::error_code ec;
    [[maybe_unused]] const fs::file_status st = fs::status(path, ec);
    return !ec;
}

// The last component as text, or none when there is none or it is not UTF-8.
std::optional<std::string> last_component(const fs::path& dir) {
    const std::string name = dir.filename().string();
    // A root such as "/" has an empty filename, so a project placed at the file-system root is
    // rejected here.
    if (name.empty() || name == "." || name == ".." || !utf8::is_valid(name)) return std::nullopt;
    return name;
}

}  // namespace

Result<BuildPlan> make_build_plan(const std::string& input, const std::optional<std::string>& sidecar,
                                  const std::optional<std::string>& output, const std::optional<std::string>& base_json,
                                  const std::optional<std::string>& final_json, bool strict) {
    std::error_code ec;
    // A failed lookup counts as "not a directory", so file mode runs and reports the problem
    // through its own existence check.
    if (fs::is_directory(fs::path(input), ec)) {
        return make_project_build_plan(input, sidecar, output, base_json, final_json, strict);
    }
    return make_file_build_plan(input, sidecar, output, base_json, final_json, strict);
}

Result<BuildPlan> make_project_build_plan(const std::string& input, const std::optional<std::string>& sidecar,
                                          const std::optional<std::string>& output,
                                          const std::optional<std::string>& base_json,
                                          const std::optional<std::string>& final_json, bool strict) {
    if (sidecar) {
        return Error("--sidecar is not allowed in project mode; use the project's SIDECAR/sidecar.yaml instead.");
    }
    std::error_code ec;
    // canonical fails on a missing path and resolves "." and symbolic links, so the last component
    // read next is the real directory name: input "." inside /home/u/book gives the name "book".
    const fs::path dir = fs::canonical(fs::path(input), ec);
    if (ec) return file_system_error(ec).context("failed to canonicalize project directory: " + input);
    const auto name = last_component(dir);
    if (!name) return Error("invalid project directory name");
    BuildPlan plan;
    plan.input = dir / "input.vfg";
    if (!metadata_readable(plan.input)) {
        return Error("project mode expects input.vfg in directory: " + dir.string());
    }
    // The project sidecar is optional and is taken only when its metadata can be read; without it
    // plan.sidecar stays empty.
    if (const fs::path s = dir / "SIDECAR" / "sidecar.yaml"; metadata_readable(s)) plan.sidecar = s;
    // Example: for /home/u/book with no -o, output is /home/u/book/book.html, and the AST files
    // are book.base_ast.json and book.final_ast.json beside it.
    plan.output = output ? fs::path(*output) : dir / (*name + ".html");
    plan.base_json = base_json ? fs::path(*base_json) : dir / (*name + ".base_ast.json");
    plan.final_json = final_json ? fs::path(*final_json) : dir / (*name + ".final_ast.json");
    plan.project_dir = dir;
    plan.strict = strict;
    plan.project_mode = true;
    return plan;
}

Result<BuildPlan> make_file_build_plan(const std::string& input, const std::optional<std::string>& sidecar,
                                       const std::optional<std::string>& output,
                                       const std::optional<std::string>& base_json,
                                       const std::optional<std::string>& final_json, bool strict) {
    // The input is checked before -o is, so a missing input is reported even when -o is also
    // absent.
    if (!metadata_readable(fs::path(input))) return Error("input file does not exist: " + input);
    std::error_code ec;
    // A source that comes through a pipe or a descriptor (`<(cat x.vfg)`,
    // /dev/stdin, even one open on a deleted file) has no directory of its
    // own and is never made canonical: the working directory stands in.
    const bool stream = is_stream_file(input) || inspect_named_file(input).descriptor;
    // absolute only prefixes the working directory and leaves the path as written, while canonical
    // would need a real file to resolve.
    const fs::path canonical_input = stream ? fs::absolute(fs::path(input), ec) : fs::canonical(fs::path(input), ec);
    if (ec) return file_system_error(ec).context("failed to canonicalize input file: " + input);
    if (!output) return Error("-o/--o is required in file mode");
    std::optional<fs::path> canonical_sidecar;
    if (sidecar) {
        canonical_sidecar = fs::canonical(fs::path(*sidecar), ec);
        if (ec) return file_system_error(ec).context("failed to canonicalize SIDECAR file: " + *sidecar);
    }
    BuildPlan plan;
    fs::path project_dir;
    // The sidecar's grandparent becomes the project directory: /p/SIDECAR/sidecar.yaml gives /p.
    // For /sidecar.yaml the parent "/" is its own parent, so the test fails and the next branch
    // decides.
    if (canonical_sidecar && canonical_sidecar->has_parent_path() &&
        canonical_sidecar->parent_path().has_parent_path() &&
        canonical_sidecar->parent_path() != canonical_sidecar->parent_path().parent_path()) {
        project_dir = canonical_sidecar->parent_path().parent_path();
    } else if (stream) {
        project_dir = fs::current_path(ec);
        if (ec) return file_system_error(ec).context("failed to get current directory");
    } else {
        project_dir = canonical_input.parent_path();
    }
    // The fallback "." keeps project_dir non-empty for later joins.
    if (project_dir.empty()) project_dir = ".";
    plan.input = canonical_input;
    plan.sidecar = canonical_sidecar;
    plan.output = fs::path(*output);
    if (base_json) plan.base_json = fs::path(*base_json);
    if (final_json) plan.final_json = fs::path(*final_json);
    plan.project_dir = project_dir;
    plan.strict = strict;
    return plan;
}

// The -o value is overwritten. Example: project_dir /p/book gives /p/book/book.print.html. A
// project_dir whose last component is empty, "." or "..", or not UTF-8, is an error.
Status apply_print_output_name(BuildPlan& plan) {
    const auto name = last_component(plan.project_dir);
    if (!name) return Error("invalid project directory name");
    plan.output = plan.project_dir / (*name + ".print.html");
    return {};
}

}  // namespace vf::docs
