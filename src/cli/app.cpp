/*
 * Runs one invocation: parses the arguments, builds the command from the matches, runs it and maps
 * the outcome to an exit status. Help and version give 0, parser errors keep the parser's status,
 * a command that cannot be built gives 2, and a failed run or failed write gives 1. Running out of
 * memory anywhere below is caught at the top.
 */
#include "cli/app.hpp"

#include <new>
#include <string>
#include <vector>

#include "cli/arg_parser.hpp"
#include "cli/cli_definition.hpp"
#include "cli/cli_reader.hpp"
#include "cli/error_report.hpp"
#include "support/file_io.hpp"
#include "support/heap.hpp"

namespace vf::cli {

namespace {

int run_command_line(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);

    auto parsed = parse_command_line(cli_definition(), args);
    if (auto* exit = std::get_if<ParserExit>(&parsed)) {
        // Parser errors go to standard error with the parser's own status.
        if (!exit->to_stdout) {
            write_standard_error(exit->text);
            return exit->status;
        }
        // Help and version text: a failure to write it is an error too.
        Status written = write_standard_output(exit->text);
        if (written) written = flush_standard_output();
        if (written) return exit->status;
        write_standard_error(format_error_report(written.error()));
        return 1;
    }
    auto command = read_command(cli_definition(), std::get<Matches>(parsed));
    if (!command) {
        write_standard_error(argument_error(command.error().message()).text);
        return 2;
    }

    // Output is flushed before success is reported, so a failed final write becomes exit 1 instead
    // of going unnoticed.
    Status status = command->run();
    if (status) status = flush_standard_output();
    if (status) return 0;
    write_standard_error(format_error_report(status.error()));
    return 1;
}

}  // namespace

int main_entry(int argc, char** argv) {
    try {
        return run_command_line(argc, argv);
    } catch (const std::bad_alloc&) {
        // Written without taking memory: there may be none left.
        write_out_of_memory_report();
        return 1;
    }
}

}  // namespace vf::cli
