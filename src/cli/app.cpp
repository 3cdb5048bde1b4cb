#include "cli/app.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "cli/arg_parser.hpp"
#include "cli/cli_definition.hpp"
#include "cli/cli_reader.hpp"
#include "cli/documentation.hpp"
#include "cli/error_report.hpp"
#include "cli/handlers.hpp"
#include "cli/output_names.hpp"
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

Status run_project_graph(const GraphArgs& args) {
    auto text_default = default_text_output(args.input, "graph");
    if (!text_default) return std::move(text_default).error();
    auto svg_default = default_named_output(args.input, "graph.svg");
    if (!svg_default) return std::move(svg_default).error();
    return not_available("project graph");
}

Status dispatch(const Commands& command) {
    return std::visit(
        Overloaded{
            [](const Init&) -> Status { return not_available("init"); },
            [](const Validate& c) { return run_canonical(c, "validation", run_validate); },
            [](const Analyze& c) { return run_canonical(c, "analysis", run_analyze); },
            [](const Model& c) { return run_canonical(c, "canonical_system_model", run_model); },
            [](const Project& c) {
                return std::visit(Overloaded{
                                      [](const ProjectGraph& g) { return run_project_graph(g); },
                                      [](const ProjectRust&) -> Status { return not_available("project rust"); },
                                      [](const ProjectHtml& h) { return run_project_html(h); },
                                      [](const ProjectPdf&) -> Status { return not_available("project pdf"); },
                                  },
                                  c.command);
            },
            [](const Implement&) -> Status { return not_available("implement rust"); },
            [](const Recover&) -> Status { return not_available("recover rust"); },
            [](const Lsp&) -> Status { return not_available("lsp"); },
            [](const Build& b) { return run_build(b); },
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
