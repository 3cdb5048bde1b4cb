#include "builder/scan.hpp"
#include "builder/vfg_document.hpp"
#include "cli/handlers.hpp"
#include "cli/output_names.hpp"
#include "narrative_ast/document.hpp"
#include "parser/parser.hpp"

namespace vf::cli {

namespace {

// The pretty JSON of a source's trees is a few times the size of the source;
// reserving that much up front (address space only until written) spares the
// output text from regrowing and copying itself many times.
std::size_t expected_json_size(const std::string& source) { return source.size() * 4 + 4096; }

// Derives the default name (even when -o is given: an input without a usable
// name fails either way) and writes the output there or to -o.
Status write_with_default_name(const ParseArgs& args, const std::string& kind, const std::string& json) {
    auto default_output = default_json_output(args.input, kind);
    if (!default_output) return std::move(default_output).error();
    return write_output_file(args.o ? *args.o : *default_output, json);
}

}  // namespace

Status run_parse(const ParseArgs& args) {
    auto text = read_input_file(args.input);
    if (!text) return std::move(text).error();
    auto document = builder::parse_vfg(*text);
    if (!document) return std::move(document).error();
    const std::string json = builder::to_json_text(*document, expected_json_size(*text));
    return write_with_default_name(args, "source_ast", json);
}

Status run_parse_narrative(const ParseArgs& args) {
    auto text = read_input_file(args.input);
    if (!text) return std::move(text).error();
    builder::MixedSourceScan scan = builder::scan_mixed_source(*text);
    auto document = parser::parse_text(scan.narrative);
    if (!document) return std::move(document).error();
    const std::string json = narrative::to_json_text(*document, expected_json_size(*text));
    return write_with_default_name(args, "narrative_ast", json);
}

}  // namespace vf::cli
