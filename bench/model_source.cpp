/*
 * Builds a synthetic VFG model source, one group at a time, until the text reaches `target_bytes`.
 * Each group adds one module with a record type, a requirement, four functions and the
 * relationships that link them. Every tenth group first opens a new subsystem, which the root
 * contains. Each module depends on the modules 1, 7 and 31 places before it, limited by
 * `shape.dependencies_per_module`. When `shape.layers` is not zero, the size of the first group
 * sets how many modules share a layer.
 */
#include "model_source.hpp"

#include <algorithm>
#include <iterator>

namespace vf::bench {

namespace {

// Appends one relationship block, ending in a blank line, so that consecutive blocks stay
// separate.
void relationship(std::string& out, const std::string& predicate, const std::string& subject,
                  const std::string& object) {
    out += "  relationship:\n    predicate: " + predicate + "\n    subject: " + subject + "\n    object: " + object +
           "\n\n";
}

}  // namespace

std::string generate_model_source(std::size_t target_bytes, const ModelSourceShape& shape) {
    std::string out;
    // The loop stops only once the text has passed `target_bytes`, so the result can run up to one
    // group past it; the extra room is reserved for that overshoot.
    out.reserve(target_bytes + 4096);
    out +=
        "Generated Benchmark System\n\n"
        "A generated model used to measure the model builder.\n\n"
        "  Author: Benchmark\n"
        "  Version: v2026.01.01\n\n"
        "1 Root\n\n"
        "The root system holds every subsystem.\n\n"
        "  vfg:\n    language: vfg\n    version: 1\n    root: root\n\n"
        "  system:\n    id: root\n    name: Root system\n\n";

    constexpr std::size_t kModulesPerSubsystem = 10;
    constexpr std::size_t kFunctionsPerModule = 4;
    constexpr std::size_t kDependencyOffsets[] = {1, 7, 31};
    // Clamped to the table size so `kDependencyOffsets` is never read past its end; a requested 5
    // becomes 3.
    const std::size_t dependencies = std::min(shape.dependencies_per_module, std::size(kDependencyOffsets));
    // Modules per layer, estimated from the size of the first group.
    std::size_t modules_per_layer = 1;
    // Kept across groups: groups 10 to 19 all go into `sub10`.
    std::string subsystem;
    // The header alone is already longer than zero bytes, so a `target_bytes` of 0 produces the
    // header and no group.
    for (std::size_t group = 0; out.size() < target_bytes; ++group) {
        const std::size_t group_start = out.size();
        const std::string g = std::to_string(group);
        if (group % kModulesPerSubsystem == 0) {
            subsystem = "sub" + g;
            // Section numbers start at 2 because the root takes 1: group 0 gives "2 Subsystem 0"
            // and group 10 gives "3 Subsystem 10".
            out += std::to_string(group / kModulesPerSubsystem + 2) + " Subsystem " + g + "\n\n";
            out += "Subsystem " + g + " groups the next modules.\n\n";
            out += "  system:\n    id: " + subsystem + "\n    name: Subsystem " + g + "\n\n";
            relationship(out, "contains", "root", subsystem);
        }
        const std::string module = "mod" + g;
        const std::string type = "Rec" + g;
        const std::string requirement = "REQ-" + g;

        out += "  module:\n    id: " + module + "\n    name: Module " + g +
               "\n    description: Generated module number " + g + ".\n";
        if (shape.layers != 0) {
            // Suppose group 0 takes 2,000 bytes, the target is 1,000,000 and there are 5 layers:
            // that gives 500 groups and 100 modules per layer. Group 250 then gets layer 2, and
            // every group from 400 on is capped at 4. Group 0 always gets layer 0, because the
            // estimate is not made until that group ends.
            out += "    layer: " + std::to_string(std::min(group / modules_per_layer, shape.layers - 1)) + "\n";
        }
        out += "\n";
        out += "  type:\n    id: " + type +
               "\n    kind: record\n    fields:\n      - name: count\n        type: u32\n"
               "      - name: label\n        type: string\n        optional: true\n\n";
        out += "  requirement:\n    id: " + requirement + "\n    statement: Module " + g +
               " shall answer within 10 ms.\n    priority: high\n\n";
        relationship(out, "contains", subsystem, module);
        relationship(out, "contains", module, type);
        relationship(out, "contains", module, requirement);
        relationship(out, "uses", module, type);
        relationship(out, "references", requirement, type);
        if (group == 0) relationship(out, "uses", module, "root");
        // The offsets ascend, so stopping at the first one larger than `group` prevents unsigned
        // underflow. Group 5 asked for 3 dependencies gets only `mod4`.
        for (std::size_t d = 0; d < dependencies && kDependencyOffsets[d] <= group; ++d) {
            relationship(out, "depends-on", module, "mod" + std::to_string(group - kDependencyOffsets[d]));
        }
        for (std::size_t f = 0; f < kFunctionsPerModule; ++f) {
            const std::string function = "fn" + g + "_" + std::to_string(f);
            out += "  function:\n    id: " + function + "\n    parameters:\n      - name: input\n        type: u32\n" +
                   "    return_type: " + type + "\n\n";
            relationship(out, "contains", module, function);
            // The first function satisfies the module's requirement; the rest use its type.
            relationship(out, f == 0 ? "satisfies" : "uses", function, f == 0 ? requirement : type);
        }
        if (group == 0 && shape.layers != 0) {
            // This span also counts group 0's subsystem header; the `max` with 1 guards against a
            // division by zero.
            const std::size_t estimated_groups = target_bytes / std::max<std::size_t>(out.size() - group_start, 1);
            modules_per_layer = std::max<std::size_t>(estimated_groups / shape.layers, 1);
        }
    }
    return out;
}

}  // namespace vf::bench
