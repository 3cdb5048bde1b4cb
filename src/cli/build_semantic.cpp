#include "builder/extract.hpp"
#include "cli/handlers.hpp"
#include "cli/output_names.hpp"

namespace vf::cli {

Status run_build_semantic(const BuildSemanticArgs& args) {
    auto text = read_input_file(args.input);
    if (!text) return std::move(text).error();
    auto document = args.standalone ? builder::extract_standalone(*text) : builder::extract_semantics(*text);
    if (!document) return std::move(document).error();
    // The default name is derived even when -o is given: an input without a
    // usable name fails either way.
    auto default_output = default_json_output(args.input, "semantic_ast");
    if (!default_output) return std::move(default_output).error();
    const std::string& output = args.o ? *args.o : *default_output;

    // The JSON goes to the file piece by piece: the text of a large document
    // is never held whole. The file appears only when complete.
    return write_output_file_in_pieces(
        output, [&document](const TextSink& sink) { return builder::write_json_pieces(*document, sink); });
}

}  // namespace vf::cli
