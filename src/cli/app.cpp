#include "cli/app.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "cli/arg_parser.hpp"
#include "cli/cli_definition.hpp"
#include "cli/cli_reader.hpp"
#include "cli/error_report.hpp"
#include "cli/handlers.hpp"
#include "cli/init_command.hpp"
#include "cli/lsp_command.hpp"
#include "cli/output_names.hpp"
#include "cli/project_graph.hpp"
#include "cli/project_rust.hpp"
#include "support/overloaded.hpp"

namespace vf::cli {

namespace {

// Output choice of validate, analyze and model: -o wins; JSON without -o goes to
// the default file beside the input; text without -o goes to standard output.
Result<std::optional<std::string>> report_output(const CanonicalArgs& args, const char* kind) {
    if (args.output) return std::optional<std::string>(*args.output);
    if (args.format != OutputFormat::Json) return std::optional<std::string>();
    auto path = default_json_output(args.input, kind);
    if (!path) return std::move(path).error();
    return std::optional<std::string>(std::move(path).value());
}

template <class Run>
Status run_canonical(const CanonicalArgs& args, const char* kind, Run run) {
    auto output = report_output(args, kind);
    if (!output) return std::move(output).error();
    return run(args.input, args.format == OutputFormat::Json, *output, args.standalone);
}

Status dispatch(const Commands& command) {
    return std::visit(
        Overloaded{
            [](const Init& c) { return run_init(c); },
            [](const Validate& c) { return run_canonical(c, "validation", run_validate); },
            [](const Analyze& c) { return run_canonical(c, "analysis", run_analyze); },
            [](const Model& c) { return run_canonical(c, "canonical_system_model", run_model); },
            [](const Project& c) {
                return std::visit(Overloaded{
                                      [](const ProjectGraph& g) { return run_project_graph(g); },
                                      [](const ProjectRust& r) { return run_project_rust(r); },
                                      [](const ProjectHtml&) -> Status { return not_available("project html"); },
                                      [](const ProjectPdf&) -> Status { return not_available("project pdf"); },
                                  },
                                  c.command);
                          },
                          [](const Implement&) -> Status { return not_available("implement rust"); },
                          [](const Recover&) -> Status { return not_available("recover rust"); },
                          [](const Lsp& c) { return run_lsp(c); },
                          [](const Build&) -> Status { return not_available("build"); },
                          [](const BuildPdf&) -> Status { return not_available("build-pdf"); },
                          [](const Parse& c) { return run_parse(c); },
                          [](const ParseNarrative& c) { return run_parse_narrative(c); },
                          [](const BuildSemantic& c) { return run_build_semantic(c); },
                      },
                      command);
}

}  // namespace

int main_entry(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv, argv + argc);

    auto parsed = parse_command_line(cli_definition(), args);
    if (auto* exit = std::get_if<ParserExit>(&parsed)) {
        (exit->to_stdout ? std::cout : std::cerr) << exit->text << std::flush;
        return exit->status;
    }
    auto cli = read_cli(std::get<Matches>(parsed));
    if (!cli) {
        std::cerr << argument_error(cli.error().message()).text << std::flush;
        return 2;
    }

    Status status = dispatch(cli->command);
    std::cout.flush();
    if (status) return 0;
    std::cerr << format_error_report(status.error()) << std::flush;
    return 1;
}

}  // namespace vf::cli
