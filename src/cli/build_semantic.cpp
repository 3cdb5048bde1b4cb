#include "builder/extract.hpp"
#include "cli/handlers.hpp"
#include "cli/output_names.hpp"

namespace vf::cli {

Status run_build_semantic(const BuildSemanticArgs& args) {
    auto text = read_input_file(args.input);
    if (!text) return std::move(text).error();
    auto document = args.standalone ? builder::build_standalone(*text) : builder::build_semantics(*text);
    if (!document) return std::move(document).error();
    // The default name is derived even when -o is given: an input without a
    // usable name fails either way.
    auto default_output = default_json_output(args.input, "semantic_ast");
    if (!default_output) return std::move(default_output).error();
    const std::string& output = args.o ? *args.o : *default_output;
    return write_output_file(output, builder::to_json_text(*document));
}

}  // namespace vf::cli
