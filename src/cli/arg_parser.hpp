#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/invocation.hpp"

namespace vf::cli {

// Declarative command-line definition: one table of commands and arguments
// feeds parsing, help, usage and error texts. The table is written with the
// typed helpers of cli/command_binding.hpp.

enum class ArgKind {
    Positional,  // given bare, filled in table order
    Option,      // takes one value; at most once
    List,        // takes one comma-separated value per occurrence; repeatable
    Switch,      // no value; true when present
};

struct ArgSpec {
    std::string id;  // identifier, also the record field name
    ArgKind kind = ArgKind::Option;
    char short_name = 0;     // 0: none
    std::string long_name;   // without "--"; empty for positionals
    std::string value_name;  // shown in help and usage
    std::string help;        // one-line help
    std::string long_help;   // second paragraph shown by --help; empty for none
    std::optional<std::string> default_value;
    std::vector<std::string> possible_values;  // empty: any text
    bool required = false;
    bool hidden = false;
};

struct Matches;

struct CommandSpec {
    std::string name;
    std::string about;
    std::string long_about;  // empty: none
    std::vector<std::string> aliases;
    bool aliases_visible = false;
    bool hidden = false;
    bool has_version = false;  // -V/--version (root only)
    std::string version;
    bool requires_subcommand = false;  // also: shows its help when given nothing
    std::vector<ArgSpec> args;
    std::vector<CommandSpec> subcommands;
    // Commands that run: reads the matches into the options record and pairs it
    // with the handler, under the command's full name. Empty for groups.
    std::function<Result<Invocation>(const Matches&, const std::string& name)> bind;
};

// The parse result: the chosen command path and the values of its arguments.
struct Matches {
    std::vector<std::string> command_path;  // canonical names below the root, e.g. {"project", "graph"}
    std::map<std::string, std::vector<std::string>> values;  // id -> values (defaults filled in)
    std::map<std::string, bool> present;                     // ids given on the command line

    const std::vector<std::string>* get(const std::string& id) const;
    std::optional<std::string> one(const std::string& id) const;
};

// What the parser decided when it did not produce matches: text for one of the
// standard streams and the exit status.
struct ParserExit {
    std::string text;
    bool to_stdout = false;
    int status = 2;
};

// Parses `args` (args[0] is the program path) against `root`.
std::variant<Matches, ParserExit> parse_command_line(const CommandSpec& root, const std::vector<std::string>& args);

// Renders the help of the command at `path` (canonical names below the root).
std::string render_help(const CommandSpec& root, const std::string& bin_name, const std::vector<std::string>& path,
                        bool long_help);

// An argument error in the parser's usual form: "error: ...", the usage line of
// the command and the pointer to --help.
ParserExit argument_error(const std::string& message, const std::string& usage = {});

}  // namespace vf::cli
