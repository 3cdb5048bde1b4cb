/*
 * Writes the plain-text graph listing through one template, render, which appends the heading,
 * node lines and edge lines and calls a flush step after each line. render_text passes a flush
 * that always continues. render_text_pieces lets TextPieces hand off its buffer when it is full,
 * stops when that fails, and takes the status from finish.
 */
#include "graph/text_graph.hpp"

#include <cstddef>

namespace vf::graph {

namespace {

// Appends the graph to `out`, calling `flush` after each line (false stops).
template <class Flush>
void render(const GraphProjectionModel& model, std::string& out, Flush&& flush) {
    out += "VFG SYSTEM GRAPH\n\nNODES\n";
    for (const auto& node : model.nodes) {
        std::string mark;
        if (node.multiplicity > 1) mark = " \u00d7 " + std::to_string(node.multiplicity);
        out += '[';
        out += node.kind;
        out += "] ";
        out += node.id;
        // A missing name, or one equal to the id, is left out: multiplicity 2 gives "[svc] api ×
        // 2", otherwise "[svc] api (API × 2)".
        if (!node.name || *node.name == node.id) {
            out += mark;
        } else {
            out += " (";
            out += *node.name;
            out += mark;
            out += ')';
        }
        out += '\n';
        if (!flush()) return;
    }
    out += "\nEDGES\n";
    for (const auto& edge : model.edges) {
        out += edge.subject;
        out += " --";
        out += edge.predicate;
        out += "--> ";
        out += edge.object;
        out += '\n';
        if (!flush()) return;
    }
}

}  // namespace

std::string render_text(const GraphProjectionModel& model) {
    std::string out;
    render(model, out, [] { return true; });
    return out;
}

Status render_text_pieces(const GraphProjectionModel& model, const TextSink& sink) {
    TextPieces pieces(sink);
    render(model, pieces.buffer(), [&] { return pieces.flush_if_full(); });
    return pieces.finish();
}

}  // namespace vf::graph
