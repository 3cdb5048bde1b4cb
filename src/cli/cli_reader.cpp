/*
 * Resolves a parse result into a runnable command and reads argument values for the binding code.
 * read_command walks the parsed command path from the root, matching each step to a subcommand by
 * name and joining the steps with spaces into the command's name, then hands the matches and that
 * name to the final command's bind function. MatchReader's text and boolean record the first
 * missing identifier and still return a default.
 */
#include "cli/cli_reader.hpp"

#include "cli/command_binding.hpp"
#include "cli/handlers.hpp"

namespace vf::cli {

std::string MatchReader::text(const std::string& id) {
    auto value = matches_.one(id);
    if (!value) fail(id);
    // After a miss this yields an empty string; the bind function checks missing() before using
    // the record.
    return value.value_or(std::string());
}

bool MatchReader::boolean(const std::string& id) {
    auto value = matches_.one(id);
    if (!value) fail(id);
    // An absent value compares unequal, so a missing switch reads as false.
    return value == "true";
}

std::vector<std::string> MatchReader::texts(const std::string& id) const {
    const auto* values = matches_.get(id);
    return values ? *values : std::vector<std::string>{};
}

Status Invocation::run() const { return run_(options_); }

Result<Invocation> read_command(const CommandSpec& root, const Matches& matches) {
    const CommandSpec* command = &root;
    std::string name;
    for (const auto& step : matches.command_path) {
        const CommandSpec* sub = nullptr;
        for (const auto& candidate : command->subcommands) {
            // There is no break, so if two subcommands share a name, the last one wins.
            if (candidate.name == step) sub = &candidate;
        }
        if (!sub) return Error("the subcommand '" + step + "' wasn't recognized");
        command = sub;
        name += (name.empty() ? "" : " ") + step;
    }
    // A group sets no bind, so a path ending at a group (or an empty path at the root) ends here.
    if (!command->bind) return Error("a subcommand is required but one was not provided");
    return command->bind(matches, name);
}

}  // namespace vf::cli
