#include "cli/app.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "cli/arg_parser.hpp"
#include "cli/cli_definition.hpp"
#include "cli/cli_reader.hpp"
#include "cli/error_report.hpp"
#include "cli/handlers.hpp"
#include "cli/output_names.hpp"
#include "support/overloaded.hpp"

namespace vf::cli {

namespace {

Status run_project_graph(const GraphArgs& args) {
    auto text_default = default_text_output(args.input, "graph");
    if (!text_default) return std::move(text_default).error();
    auto svg_default = default_named_output(args.input, "graph.svg");
    if (!svg_default) return std::move(svg_default).error();
    return not_available("project graph");
}

Status dispatch(const Commands& command) {
    return std::visit(Overloaded{
                          [](const Init&) -> Status { return not_available("init"); },
                          [](const Validate& c) { return run_validate(c); },
                          [](const Analyze& c) { return run_analyze(c); },
                          [](const Model& c) { return run_model(c); },
                          [](const Project& c) {
                              return std::visit(
                                  Overloaded{
                                      [](const ProjectGraph& g) { return run_project_graph(g); },
                                      [](const ProjectRust&) -> Status { return not_available("project rust"); },
                                      [](const ProjectHtml&) -> Status { return not_available("project html"); },
                                      [](const ProjectPdf&) -> Status { return not_available("project pdf"); },
                                  },
                                  c.command);
                          },
                          [](const Implement&) -> Status { return not_available("implement rust"); },
                          [](const Recover&) -> Status { return not_available("recover rust"); },
                          [](const Lsp&) -> Status { return not_available("lsp"); },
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
