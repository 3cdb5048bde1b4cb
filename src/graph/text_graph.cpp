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

constexpr std::size_t kPieceSize = std::size_t{1} << 20;

}  // namespace

std::string render_text(const GraphProjectionModel& model) {
    std::string out;
    render(model, out, [] { return true; });
    return out;
}

Status render_text_pieces(const GraphProjectionModel& model, const TextSink& sink) {
    std::string buffer;
    Status status;
    render(model, buffer, [&] {
        if (buffer.size() < kPieceSize) return true;
        status = sink(buffer);
        buffer.clear();
        return status.ok();
    });
    if (!status.ok()) return status;
    if (!buffer.empty()) return sink(buffer);
    return {};
}

}  // namespace vf::graph
