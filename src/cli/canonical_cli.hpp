#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.hpp"
#include "frontend/pipeline.hpp"
#include "model/model.hpp"
#include "support/error.hpp"
#include "support/json_pieces.hpp"

namespace vf::cli {

// Reads a source file and runs the front end over it, mixed or standalone.
// Fails with "failed to read input file: {}", or with "failed to build semantic
// source AST: {}" over the extraction error.
Result<frontend::FrontendRun> load_source(const std::string& input, bool standalone);

// The model of a run whose source is valid. Fails with the whole list of
// validator diagnostics (errors and warnings) as a pretty JSON array when the
// validator found an error, or with the model diagnostics as a pretty JSON
// array when the build failed.
Result<model::CanonicalBuild> require_valid_build(frontend::FrontendRun run);

// Reads a source file and compiles it (extraction, validation, model build).
// Fails with "failed to read input file: {}", with the whole list of frontend
// diagnostics (warnings included) as a pretty JSON array when the compilation
// is not valid, or with "validated frontend did not produce a Canonical System
// Model". Warnings of a valid compilation are not reported.
Result<model::CanonicalBuild> build_validated_model(const std::string& input, bool standalone);

// The same over a source already read (a pipe gives its text only once).
Result<model::CanonicalBuild> build_validated_model_from_text(std::string_view text, bool standalone);

// Where the report of validate, analyze or model goes: -o wins; JSON without -o
// goes to the default file `<source>.<kind>.json` beside the input; text
// without -o goes to standard output (no path).
Result<std::optional<std::string>> report_output(const CanonicalArgs& args, const std::string& kind);

// What `validate` finds valid: no validator error and a built model.
bool validation_passed(const frontend::FrontendRun& run);

// The text report: summary lines, then one line per source and per model diagnostic.
std::string validation_report_text(const frontend::FrontendRun& run);
// The JSON report (`ValidationReport`) as pretty JSON.
std::string validation_report_json(const frontend::FrontendRun& run);
// The same text handed to `sink` in pieces of about `piece_size` bytes; stops
// at the first failure of `sink` and returns it.
Status write_validation_report_json(const frontend::FrontendRun& run, const TextSink& sink,
                                    std::size_t piece_size = kJsonPieceSize);

}  // namespace vf::cli
