#include "cli/app.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "cli/arg_parser.hpp"
#include "cli/cli_definition.hpp"
#include "cli/cli_reader.hpp"
#include "cli/error_report.hpp"

namespace vf::cli {

int main_entry(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv, argv + argc);

    auto parsed = parse_command_line(cli_definition(), args);
    if (auto* exit = std::get_if<ParserExit>(&parsed)) {
        (exit->to_stdout ? std::cout : std::cerr) << exit->text << std::flush;
        return exit->status;
    }
    auto command = read_command(cli_definition(), std::get<Matches>(parsed));
    if (!command) {
        std::cerr << argument_error(command.error().message()).text << std::flush;
        return 2;
    }

    Status status = command->run();
    std::cout.flush();
    if (status) return 0;
    std::cerr << format_error_report(status.error()) << std::flush;
    return 1;
}

}  // namespace vf::cli
