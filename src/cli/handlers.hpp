#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/commands.hpp"
#include "support/error.hpp"
#include "support/file_io.hpp"
#include "support/json_pieces.hpp"

namespace vf::cli {

// Each handler runs its command to the end and returns success or one error;
// the caller turns the error into the error report.

Status run_parse(const ParseArgs& args);
Status run_parse_narrative(const ParseArgs& args);
Status run_build_semantic(const BuildSemanticArgs& args);

Status run_validate(const CanonicalArgs& args);
Status run_analyze(const CanonicalArgs& args);
Status run_model(const CanonicalArgs& args);

// The output rule of the reports: a path gets the content exactly; without a
// path the content and one newline go to standard output.
Status write_output(const std::optional<std::string>& output, const std::string& content);

// The same rule for a text made in pieces (`write` hands each piece to the sink
// it is given): the file appears only when complete; on standard output the
// pieces are followed by one newline.
Status write_output_in_pieces(const std::optional<std::string>& output,
                              const std::function<Status(const TextSink&)>& write);

// Reads an input file as text, failing with "failed to read input file: {}".
// A path the user named may be a pipe or a character device; a file the
// program found by itself is read only when it is a regular file.
Result<std::string> read_input_file(const std::string& input, FileKinds kinds = FileKinds::RegularOrStream);

// Writes a command's output file, failing with "failed to write output file: {}".
// Like every output below, a path that names a device, a FIFO or a socket is
// written into, a descriptor of the process is written at its position, and a
// link is followed (AtomicFileWriter::open_output).
Status write_output_file(const std::string& path, const std::string& content);

// The same for a text made in pieces: `write` hands each piece to the sink it
// is given. The file appears only when complete.
Status write_output_file_in_pieces(const std::string& path, const std::function<Status(const TextSink&)>& write);

// Writes a file beside and renames it over `path` (or straight into a device,
// FIFO or socket), the text coming in pieces, with the writer's own error
// (callers add their context).
Status write_file_in_pieces(const std::string& path, const std::function<Status(const TextSink&)>& write);

// Creates the parent directory of an output file and its missing ancestors,
// failing with "failed to create output directory: {}".
Status ensure_parent_directory(const std::string& path);

}  // namespace vf::cli
