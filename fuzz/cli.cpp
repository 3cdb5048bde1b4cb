// The command-line parser over argument vectors: the input split at NUL bytes
// gives the arguments after the program name. Parsing, reading the command
// record and deriving the default output names must end in a command, a
// message with an exit status, or an argument error.
#include <string>
#include <variant>
#include <vector>

#include "cli/arg_parser.hpp"
#include "cli/cli_definition.hpp"
#include "cli/cli_reader.hpp"
#include "cli/output_names.hpp"
#include "fuzz_support.hpp"

namespace {

void derive_output_names(const std::string& input) {
    (void)vf::cli::default_json_output(input, "canonical_system_model");
    (void)vf::cli::default_text_output(input, "graph");
    (void)vf::cli::default_named_output(input, "graph.svg");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    std::vector<std::string> args{vf::cli::kProgramName};
    if (!text.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find('\0', start);
            args.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }

    auto parsed = vf::cli::parse_command_line(vf::cli::cli_definition(), args);
    if (auto* exit = std::get_if<vf::cli::ParserExit>(&parsed)) {
        vf::fuzz::require(!exit->text.empty(), "parser exit has a text");
        vf::fuzz::require(exit->status == 0 || exit->status == 2, "parser exit status is 0 or 2", exit->text);
        return 0;
    }
    const auto& matches = std::get<vf::cli::Matches>(parsed);
    auto command = vf::cli::read_command(vf::cli::cli_definition(), matches);
    if (!command) {
        (void)vf::cli::argument_error(command.error().message());
        return 0;
    }
    if (auto input = matches.one("input")) derive_output_names(*input);
    return 0;
}
