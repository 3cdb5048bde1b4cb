#include "cli/handlers.hpp"
#include "cli/output_names.hpp"
#include "extraction/extract.hpp"
#include "extraction/scan.hpp"
#include "extraction/vfg_document.hpp"
#include "narrative_ast/document.hpp"
#include "parser/parser.hpp"

namespace vf::cli {

namespace {

// The output of parse, parse-narrative and build-semantic: derives the default
// name `<source>.<kind>.json` (even when -o is given: an input without a usable
// name fails either way), then writes the document's JSON to -o or that
// default piece by piece, so that the text of a large document is never held
// whole. The file appears only when complete.
template <class Document>
Status write_json_output(const std::string& input, const std::optional<std::string>& o, const std::string& kind,
                         const Document& document) {
    auto default_output = default_json_output(input, kind);
    if (!default_output) return std::move(default_output).error();
    return write_output_file_in_pieces(o ? *o : *default_output,
                                       [&document](const TextSink& sink) { return write_json_pieces(document, sink); });
}

}  // namespace

Status run_parse(const ParseArgs& args) {
    if (!args.o) {
        if (auto checked = check_default_output_source(args.input, "-o"); !checked) return checked;
    }
    auto text = read_input_file(args.input);
    if (!text) return std::move(text).error();
    auto document = extraction::parse_vfg(*text);
    if (!document) return std::move(document).error();
    return write_json_output(args.input, args.o, "source_ast", *document);
}

Status run_parse_narrative(const ParseArgs& args) {
    if (!args.o) {
        if (auto checked = check_default_output_source(args.input, "-o"); !checked) return checked;
    }
    auto text = read_input_file(args.input);
    if (!text) return std::move(text).error();
    std::string narrative = extraction::scan_mixed_source(*text).narrative;
    text->clear();
    text->shrink_to_fit();
    auto document = parser::parse_text(narrative);
    if (!document) return std::move(document).error();
    return write_json_output(args.input, args.o, "narrative_ast", *document);
}

Status run_build_semantic(const BuildSemanticArgs& args) {
    if (!args.o) {
        if (auto checked = check_default_output_source(args.input, "-o"); !checked) return checked;
    }
    auto text = read_input_file(args.input);
    if (!text) return std::move(text).error();
    auto document = args.standalone ? extraction::extract_standalone(*text) : extraction::extract_semantics(*text);
    if (!document) return std::move(document).error();
    return write_json_output(args.input, args.o, "semantic_ast", *document);
}

}  // namespace vf::cli
