/*
 * Produces the output of the analyze and model commands from a valid canonical build.
 * run_model_report picks the output, loads the source, requires a valid build, calls the command's
 * writer lambda and then leaves the build to the end of the process. analyze reduces the model to
 * an AnalysisSummary of counts, coverage tallies and unused module ids, and renders that as text
 * or JSON. model prints a shorter count summary as text, or streams the full model JSON in pieces.
 */
#include "cli/model_commands.hpp"

#include "cli/canonical_cli.hpp"
#include "cli/handlers.hpp"
#include "model_json/model_json.hpp"
#include "support/heap.hpp"
#include "support/json.hpp"

namespace vf::cli {

// Each count is the size of one model collection. The last line has no newline because
// write_output adds one on standard output.
std::string model_summary_text(const model::CanonicalBuild& build) {
    const auto& m = build.model;
    const auto line = [](const char* label, std::size_t count) {
        return std::string(label) + ": " + std::to_string(count);
    };
    return "Canonical System Model: " + build.root_id + "\n" +      //
           line("Elements", m.elements.size()) + "\n" +             //
           line("Relationships", m.relationships.size()) + "\n" +   //
           line("Interfaces", m.interfaces.size()) + "\n" +         //
           line("Functions", m.function_contracts.size()) + "\n" +  //
           line("Types", m.type_definitions.size()) + "\n" +        //
           line("Requirements", m.requirements.size()) + "\n" +     //
           line("Packages", m.packages.size()) + "\n" +             //
           line("Deployments", m.deployments.size()) + "\n" +       //
           line("Dependency edges", m.dependency_graph.edges.size());
}

// Every count is a collection size, except the coverage and unused-module figures worked out
// below.
AnalysisSummary analysis_summary(const model::CanonicalBuild& build) {
    const auto& m = build.model;
    AnalysisSummary summary;
    summary.root_id = build.root_id;
    summary.elements = m.elements.size();
    summary.relationships = m.relationships.size();
    summary.interfaces = m.interfaces.size();
    summary.functions = m.function_contracts.size();
    summary.type_definitions = m.type_definitions.size();
    summary.constants = m.constants.size();
    summary.configurations = m.configurations.size();
    summary.requirements = m.requirements.size();
    summary.constraints = m.constraints.size();
    summary.tests = m.tests.size();
    summary.packages = m.packages.size();
    summary.deployments = m.deployments.size();

    auto& coverage = summary.requirement_coverage;
    coverage.total = m.requirement_coverage.size();
    // Each entry adds one to each flag it has set: entries {satisfied, verified} and {satisfied}
    // give satisfied 2, verified 1, covered 0, total 2.
    for (const auto& entry : m.requirement_coverage) {
        coverage.satisfied += entry.satisfied ? 1 : 0;
        coverage.verified += entry.verified ? 1 : 0;
        coverage.covered += entry.covered ? 1 : 0;
    }

    auto& dependencies = summary.dependency_graph;
    dependencies.edges = m.dependency_graph.edges.size();
    dependencies.nodes = m.dependency_graph.nodes.size();
    // Unused modules are held as references; any that m.element does not resolve are skipped, so
    // this list can be shorter than the model's.
    for (const auto ref : m.dependency_graph.unused_modules) {
        if (const auto* element = m.element(ref)) dependencies.unused_modules.push_back(element->id);
    }
    return summary;
}

std::string analysis_summary_text(const AnalysisSummary& summary) {
    const auto& coverage = summary.requirement_coverage;
    const std::string total = std::to_string(coverage.total);
    // Every ratio shares the total as its denominator: 3 covered of 5 prints "3/5".
    const auto ratio = [&total](std::size_t count) { return std::to_string(count) + "/" + total; };
    std::string unused;
    // Ids are joined with ", ", and an empty list prints "none".
    for (const auto& id : summary.dependency_graph.unused_modules) {
        if (!unused.empty()) unused += ", ";
        unused += id;
    }
    return "Analysis for root: " + summary.root_id + "\n" +                                         //
           "Elements: " + std::to_string(summary.elements) + "\n" +                                 //
           "Relationships: " + std::to_string(summary.relationships) + "\n" +                       //
           "Requirement coverage: " + ratio(coverage.covered) + " covered, " +                      //
           ratio(coverage.satisfied) + " satisfied, " + ratio(coverage.verified) + " verified\n" +  //
           "Dependency edges: " + std::to_string(summary.dependency_graph.edges) + "\n" +           //
           "Unused modules: " + (unused.empty() ? std::string("none") : unused);
}

// Keys come out in a fixed order, with coverage and the dependency graph as nested objects and
// unused modules as an array of ids.
std::string analysis_summary_json(const AnalysisSummary& summary) {
    std::string out;
    JsonWriter w(out);
    w.begin_object();
    w.member("root_id", summary.root_id);
    w.member("elements", summary.elements);
    w.member("relationships", summary.relationships);
    w.member("interfaces", summary.interfaces);
    w.member("functions", summary.functions);
    w.member("type_definitions", summary.type_definitions);
    w.member("constants", summary.constants);
    w.member("configurations", summary.configurations);
    w.member("requirements", summary.requirements);
    w.member("constraints", summary.constraints);
    w.member("tests", summary.tests);
    w.member("packages", summary.packages);
    w.member("deployments", summary.deployments);
    const auto& coverage = summary.requirement_coverage;
    w.key("requirement_coverage").begin_object();
    w.member("total", coverage.total);
    w.member("satisfied", coverage.satisfied);
    w.member("verified", coverage.verified);
    w.member("covered", coverage.covered);
    w.end_object();
    const auto& dependencies = summary.dependency_graph;
    w.key("dependency_graph").begin_object();
    w.member("edges", dependencies.edges);
    w.member("nodes", dependencies.nodes);
    w.key("unused_modules").begin_array();
    for (const auto& id : dependencies.unused_modules) w.string(id);
    w.end_array();
    w.end_object();
    w.end_object();
    return out;
}

namespace {

// The road shared by analyze and model: the model of a valid source, whose
// report goes to the output chosen for `kind`; the first failure ends the
// command.
template <class Write>
Status run_model_report(const CanonicalArgs& args, const std::string& kind, Write write) {
    // The output is resolved before the source is loaded, so a bad output choice fails without
    // reading the input.
    auto output = report_output(args, kind);
    if (!output) return std::move(output).error();
    auto run = load_source(args.input, args.standalone);
    if (!run) return std::move(run).error();
    auto build = require_valid_build(std::move(run).value());
    if (!build) return std::move(build).error();
    auto written = write(*output, *build, args.format == OutputFormat::Json);
    // This runs even when writing failed; the write status is returned afterwards.
    leave_to_exit(*build);  // the command ends here: no teardown of the model
    return written;
}

}  // namespace

Status run_analyze(const CanonicalArgs& args) {
    return run_model_report(
        args, "analysis", [](const std::optional<std::string>& output, const model::CanonicalBuild& build, bool json) {
            const auto summary = analysis_summary(build);
            return write_output(output, json ? analysis_summary_json(summary) : analysis_summary_text(summary));
        });
}

Status run_model(const CanonicalArgs& args) {
    return run_model_report(
        args, "canonical_system_model",
        [](const std::optional<std::string>& output, const model::CanonicalBuild& build, bool json) {
            // The text form needs only counts; the JSON form streams the whole model.
            if (!json) return write_output(output, model_summary_text(build));
            // The envelope goes out piece by piece: its text is never held whole.
            return write_output_in_pieces(
                output, [&build](const TextSink& sink) { return model_json::write_json_pieces(build, sink); });
        });
}

}  // namespace vf::cli
