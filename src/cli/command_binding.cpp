/*
 * Derives argument identifiers and value names from declared names, and builds the specs shared by
 * the binding templates. For example, option_spec with the long name "svg-output" gives the
 * identifier "svg_output" and the value name "SVG_OUTPUT". The hidden and group functions take and
 * return a CommandSpec by value.
 */
#include "cli/command_binding.hpp"

#include <cctype>

namespace vf::cli {

namespace binding_detail {

std::string identifier_of_long_name(const std::string& long_name) {
    std::string id = long_name;
    for (char& c : id) {
        if (c == '-') c = '_';
    }
    return id;
}

std::string identifier_of_value_name(const std::string& value_name) {
    std::string id = value_name;
    // The cast to unsigned char keeps a negative char from reaching tolower, where it would be
    // undefined behaviour.
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

std::string value_name_of_identifier(const std::string& id) {
    std::string name = id;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

ArgSpec option_spec(ArgKind kind, char short_name, const std::string& long_name, std::string help,
                    std::string long_help) {
    ArgSpec spec;
    // The value name is derived from the identifier, not from the long name, so dashes already
    // appear as underscores.
    spec.id = identifier_of_long_name(long_name);
    spec.kind = kind;
    spec.short_name = short_name;
    spec.long_name = long_name;
    spec.value_name = value_name_of_identifier(spec.id);
    spec.help = std::move(help);
    spec.long_help = std::move(long_help);
    return spec;
}

}  // namespace binding_detail

CommandSpec hidden(CommandSpec command) {
    command.hidden = true;
    return command;
}

CommandSpec group(std::string name, std::string about, std::initializer_list<ListEntry<CommandSpec>> subcommands) {
    CommandSpec spec;
    spec.name = std::move(name);
    spec.about = std::move(about);
    // moved_list moves each subcommand tree out of the braced list instead of copying it.
    spec.subcommands = moved_list<CommandSpec>(subcommands);
    // No bind is set here, so read_command reports the subcommand error if the path stops at this
    // group.
    spec.requires_subcommand = true;
    return spec;
}

}  // namespace vf::cli
