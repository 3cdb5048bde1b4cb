/*
 * Helpers through which commands read input and write output, wrapping failures with a context
 * line that names the file. A read first reserves heap according to the memory policy. Output goes
 * to a named file or, when none is given, to standard output, which also gets a trailing newline
 * and a flush. Piecewise writes to a file pass each piece to an AtomicFileWriter, and commit is
 * reached only after the callback has accepted every piece.
 */
#include <filesystem>
#include <system_error>

#include "cli/handlers.hpp"
#include "cli/memory_policy.hpp"
#include "support/file_io.hpp"

namespace vf::cli {

Result<std::string> read_input_file(const std::string& input, FileKinds kinds) {
    // The reservation is the file size times heap_per_source_byte; under the default policy, where
    // that is 0, nothing is reserved.
    prepare_heap_for_file(input, memory_policy().heap_per_source_byte);
    auto text = read_text_file(input, kinds);
    if (!text) return std::move(text).error().context("failed to read input file: " + input);
    return text;
}

Status write_output_file(const std::string& path, const std::string& content) {
    auto written = write_named_output_file(path, content);
    if (!written) return std::move(written).error().context("failed to write output file: " + path);
    return {};
}

Status write_file_in_pieces(const std::string& path, const std::function<Status(const TextSink&)>& write) {
    auto file = AtomicFileWriter::open_output(path);
    if (!file) return std::move(file).error();
    // The callback's first failing status is returned, and commit is never called.
    if (auto written = write([&file](std::string_view piece) { return file->append(piece); }); !written) {
        return written;
    }
    return file->commit();
}

Status write_output_file_in_pieces(const std::string& path, const std::function<Status(const TextSink&)>& write) {
    if (auto written = write_file_in_pieces(path, write); !written) {
        return std::move(written).error().context("failed to write output file: " + path);
    }
    return {};
}

Status ensure_parent_directory(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, so there is nothing to create.
    if (parent.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return file_system_error(ec).context("failed to create output directory: " + parent.string());
    return {};
}

Status write_output(const std::optional<std::string>& output, const std::string& content) {
    if (output) return write_output_file(*output, content);
    // Only standard output gets the trailing newline; the file form writes the content exactly as
    // given.
    if (auto written = write_standard_output(content); !written) return written;
    if (auto written = write_standard_output("\n"); !written) return written;
    return flush_standard_output();
}

Status write_output_in_pieces(const std::optional<std::string>& output,
                              const std::function<Status(const TextSink&)>& write) {
    if (output) return write_output_file_in_pieces(*output, write);
    // Pieces go straight to standard output as they are produced, so a failure partway leaves the
    // earlier pieces already written.
    auto written = write([](std::string_view piece) { return write_standard_output(piece); });
    if (!written) return written;
    if (auto newline = write_standard_output("\n"); !newline) return newline;
    return flush_standard_output();
}

}  // namespace vf::cli
