/*
 * Parses command-line arguments against a tree of CommandSpec values and renders help text in a
 * fixed layout. CommandLineParser reads the arguments once: while the command reached has
 * subcommands, each argument is a help or version flag, the help subcommand or a subcommand to
 * descend into, and once at a leaf, arguments are long options, short options or positionals
 * recorded in Matches by argument id. finish then rejects a group left without a subcommand,
 * reports missing required arguments and fills in defaults. Every other outcome is a ParserExit
 * holding the text, whether it goes to standard output, and the exit status: 0 for help and
 * version, 2 for errors.
 */
#include "cli/arg_parser.hpp"

#include <algorithm>

#include "support/utf8.hpp"

namespace vf::cli {

namespace {

// Width the wrap heuristic assumes; the terminal is not queried.
constexpr std::size_t kTermWidth = 100;
constexpr const char* kHelpSubcommandAbout = "Print this message or the help of the given subcommand(s)";
constexpr const char* kMoreInfo = "For more information, try '--help'.";

using Chain = std::vector<const CommandSpec*>;

// Each subcommand is tested by its name, then its aliases, in declaration order, and the first
// match wins; hidden subcommands still match.
const CommandSpec* find_subcommand(const CommandSpec& cmd, const std::string& name) {
    for (const auto& sub : cmd.subcommands) {
        if (sub.name == name) return &sub;
        if (std::find(sub.aliases.begin(), sub.aliases.end(), name) != sub.aliases.end()) return &sub;
    }
    return nullptr;
}

// Counts code points, not display columns.
std::size_t width(const std::string& text) { return utf8::count_code_points(text); }

bool takes_value(const ArgSpec& arg) { return arg.kind == ArgKind::Option || arg.kind == ArgKind::List; }

// "--long <VALUE>", "<VALUE>" or "[VALUE]".
std::string arg_display(const ArgSpec& arg) {
    if (arg.kind == ArgKind::Positional)
        return (arg.required ? "<" : "[") + arg.value_name + (arg.required ? ">" : "]");
    // The long name is preferred; the short form shows only when no long name exists, so short 'o'
    // alone with value name FILE shows "-o <FILE>".
    std::string text = arg.long_name.empty() ? std::string("-") + arg.short_name : "--" + arg.long_name;
    if (takes_value(arg)) text += " <" + arg.value_name + ">";
    return text;
}

// Decides whether -h and --help print different text.
bool uses_long_help(const CommandSpec& cmd) {
    if (!cmd.long_about.empty()) return true;
    return std::any_of(cmd.args.begin(), cmd.args.end(),
                       [](const ArgSpec& a) { return !a.hidden && !a.long_help.empty(); });
}

// chain[0] is the root, which the binary name already stands for, so names start at index 1. With
// `required_only`, used by the missing-arguments error, [OPTIONS] and optional positionals are
// left out.
std::string usage(const Chain& chain, const std::string& bin, bool required_only = false) {
    std::string text = bin;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        text += ' ';
        text += chain[i]->name;
    }
    const CommandSpec& cmd = *chain.back();
    const bool has_options = std::any_of(cmd.args.begin(), cmd.args.end(),
                                         [](const ArgSpec& a) { return !a.hidden && a.kind != ArgKind::Positional; });
    if (has_options && !required_only) text += " [OPTIONS]";
    for (const auto& arg : cmd.args) {
        if (arg.kind != ArgKind::Positional || arg.hidden) continue;
        if (required_only && !arg.required) continue;
        text += ' ';
        text += arg_display(arg);
    }
    if (!cmd.subcommands.empty()) text += cmd.requires_subcommand ? " <COMMAND>" : " [COMMAND]";
    return text;
}

// One entry of an Arguments/Options/Commands section.
struct Entry {
    std::string prefix;           // "-o, " / "    " for options, empty otherwise
    std::string spec;             // the part that is aligned
    std::string help;             // help text with its spec values
    std::string help_width_text;  // what the wrap heuristic measures
};

// Only lines after a line feed get the indent, because the caller has already placed the first
// line.
void indent_lines(std::string& out, const std::string& text, const std::string& indent) {
    for (char c : text) {
        out.push_back(c);
        if (c == '\n') out += indent;
    }
}

// The spec column is as wide as the widest spec, at least 2.
std::string render_section(const std::string& heading, const std::vector<Entry>& entries, bool use_long) {
    std::size_t longest = 2;
    for (const auto& e : entries) longest = std::max(longest, width(e.spec));
    bool next_line = use_long;
    if (!next_line) {
        const std::size_t taken = longest + 12;
        for (const auto& e : entries) {
            // taken = longest + 12. All help moves to its own line when the spec column exceeds
            // 40% of the width, is narrower than the width, and some entry's measured text is
            // wider than what remains; longest 30 gives taken 42 and 4200 > 4000, so any text over
            // 58 code points triggers it.
            if (taken * 100 > 40 * kTermWidth && taken < kTermWidth && width(e.help_width_text) > kTermWidth - taken) {
                next_line = true;
                break;
            }
        }
    }
    std::string out = heading + ":\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // In long mode `next_line` starts true, so entries are separated by a blank line.
        if (i != 0) out += next_line && use_long ? "\n\n" : "\n";
        out += "  " + e.prefix + e.spec;
        if (e.help.empty()) continue;
        if (next_line) {
            const std::string indent(10, ' ');
            out += "\n" + indent;
            indent_lines(out, e.help, indent);
        } else {
            // Help starts at column 2 + prefix + longest + 2, and continuation lines get the same
            // indent; with longest 10 and prefix "-o, " that is column 18.
            out.append(longest + 2 - width(e.spec), ' ');
            indent_lines(out, e.help, std::string(longest + 2 + 2 + e.prefix.size(), ' '));
        }
    }
    return out;
}

Entry arg_entry(const ArgSpec& arg, bool use_long) {
    Entry e;
    // Options without a short name get four spaces, so long names line up; positionals get no
    // prefix.
    if (arg.kind != ArgKind::Positional) e.prefix = arg.short_name ? std::string("-") + arg.short_name + ", " : "    ";
    e.spec = arg_display(arg);
    std::vector<std::string> vals;
    // Defaults are shown only for arguments that take values, never for switches.
    if (takes_value(arg) && arg.default_value) vals.push_back("[default: " + *arg.default_value + "]");
    if (!arg.possible_values.empty()) {
        std::string pv = "[possible values: ";
        for (std::size_t i = 0; i < arg.possible_values.size(); ++i) pv += (i ? ", " : "") + arg.possible_values[i];
        vals.push_back(pv + "]");
    }
    std::string spec_vals;
    // In long mode each bracketed note gets its own line; otherwise the notes are joined by
    // spaces.
    for (std::size_t i = 0; i < vals.size(); ++i) spec_vals += (i ? (use_long ? "\n" : " ") : "") + vals[i];
    e.help = arg.help;
    if (use_long && !arg.long_help.empty()) e.help += "\n\n" + arg.long_help;
    // The wrap heuristic measures the short help and the notes, never the long help.
    e.help_width_text = arg.help + spec_vals;
    if (!spec_vals.empty()) {
        if (!e.help.empty()) e.help += use_long ? "\n\n" : " ";
        e.help += spec_vals;
    }
    return e;
}

std::string render_help_of(const Chain& chain, const std::string& bin, bool long_help) {
    const CommandSpec& cmd = *chain.back();
    // --help equals -h unless the command has long text to show.
    const bool long_exists = uses_long_help(cmd);
    const bool use_long = long_help && long_exists;

    std::string out = (use_long && !cmd.long_about.empty()) ? cmd.long_about : cmd.about;
    out += "\n\nUsage: " + usage(chain, bin) + "\n";

    std::vector<std::string> sections;
    if (!cmd.subcommands.empty()) {
        std::vector<Entry> entries;
        for (const auto& sub : cmd.subcommands) {
            if (sub.hidden) continue;
            Entry e{"", sub.name, sub.about, sub.about};
            if (sub.aliases_visible && !sub.aliases.empty()) {
                std::string list;
                for (std::size_t i = 0; i < sub.aliases.size(); ++i) list += (i ? ", " : "") + sub.aliases[i];
                e.help += " [aliases: " + list + "]";
            }
            entries.push_back(e);
        }
        // The help subcommand is always listed last, after the declared subcommands.
        entries.push_back(Entry{"", "help", kHelpSubcommandAbout, kHelpSubcommandAbout});
        sections.push_back(render_section("Commands", entries, false));
    }
    std::vector<Entry> positionals, options;
    for (const auto& arg : cmd.args) {
        if (arg.hidden) continue;
        (arg.kind == ArgKind::Positional ? positionals : options).push_back(arg_entry(arg, use_long));
    }
    const std::string help_text = !long_exists ? "Print help"
                                  : use_long   ? "Print help (see a summary with '-h')"
                                               : "Print help (see more with '--help')";
    // --help is always listed, and its text says whether the other form shows more.
    options.push_back(Entry{"-h, ", "--help", help_text, help_text});
    if (cmd.has_version) options.push_back(Entry{"-V, ", "--version", "Print version", "Print version"});
    // Arguments appears only with a visible positional; Options is always present because of
    // --help.
    if (!positionals.empty()) sections.push_back(render_section("Arguments", positionals, use_long));
    sections.push_back(render_section("Options", options, use_long));

    for (const auto& s : sections) out += "\n" + s + "\n";
    return out;
}

ParserExit help_exit(const Chain& chain, const std::string& bin, bool long_help) {
    return ParserExit{render_help_of(chain, bin, long_help), true, 0};
}

// The basename of argv[0], so "/usr/bin/tool" gives "tool"; an empty argv or empty argv[0] falls
// back to the root's name.
std::string bin_name(const std::vector<std::string>& args, const CommandSpec& root) {
    if (args.empty() || args[0].empty()) return root.name;
    const auto slash = args[0].find_last_of('/');
    return slash == std::string::npos ? args[0] : args[0].substr(slash + 1);
}

// Empty items are kept: "a,,b" gives ["a", "", "b"], "" gives [""], and "a," gives ["a", ""].
std::vector<std::string> split_commas(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

std::string possible_values_line(const ArgSpec& arg) {
    std::string line = "  [possible values: ";
    for (std::size_t i = 0; i < arg.possible_values.size(); ++i) line += (i ? ", " : "") + arg.possible_values[i];
    return line + "]";
}

}  // namespace

const std::vector<std::string>* Matches::get(const std::string& id) const {
    const auto it = values.find(id);
    return it == values.end() ? nullptr : &it->second;
}

// Absent and empty lists both give nullopt, which includes a List that defaulted to no values.
std::optional<std::string> Matches::one(const std::string& id) const {
    const auto* v = get(id);
    if (!v || v->empty()) return std::nullopt;
    return v->front();
}

// The usage block is left out when `usage_line` is empty; the text goes to standard error with
// status 2.
ParserExit argument_error(const std::string& message, const std::string& usage_line) {
    std::string text = "error: " + message + "\n\n";
    if (!usage_line.empty()) text += "Usage: " + usage_line + "\n\n";
    text += kMoreInfo;
    text += "\n";
    return ParserExit{text, false, 2};
}

// Descent stops at the first name that matches no subcommand, and help is rendered for the last
// command reached.
std::string render_help(const CommandSpec& root, const std::string& bin, const std::vector<std::string>& path,
                        bool long_help) {
    Chain chain{&root};
    for (const auto& name : path) {
        const CommandSpec* sub = find_subcommand(*chain.back(), name);
        if (!sub) break;
        chain.push_back(sub);
    }
    return render_help_of(chain, bin, long_help);
}

namespace {

// One parse of the arguments: walks down the groups to the command named, then
// reads that command's arguments, then checks and completes the values.
class CommandLineParser {
public:
    CommandLineParser(const CommandSpec& root, const std::vector<std::string>& args)
        : args_(args), bin_(bin_name(args, root)), chain_{&root} {}

    std::variant<Matches, ParserExit> parse() {
        for (const auto& a : args_) {
            // Every argument, including the program name, is checked before any is interpreted.
            if (!utf8::is_valid(a)) return error("invalid UTF-8 was detected in one or more arguments");
        }
        for (std::size_t i = 1; i < args_.size(); ++i) {
            // The test is repeated for each argument because descending into a leaf turns the
            // following arguments into command arguments.
            auto exit = chain_.back()->subcommands.empty() ? command_argument(i) : group_argument(i);
            if (exit) return std::move(*exit);
        }
        return finish();
    }

private:
    // An error with the usage of the command reached so far.
    ParserExit error(const std::string& message) const { return argument_error(message, usage(chain_, bin_)); }

    // An argument given to a group: help, version, the help subcommand, or the
    // subcommand to descend into.
    std::optional<ParserExit> group_argument(std::size_t i) {
        const std::string& a = args_[i];
        const CommandSpec& cmd = *chain_.back();
        // "-h" gives the short help and "--help" the long help.
        if (a == "-h" || a == "--help") return help_exit(chain_, bin_, a == "--help");
        if (cmd.has_version && (a == "-V" || a == "--version")) {
            return ParserExit{cmd.name + " " + cmd.version + "\n", true, 0};
        }
        if (a == "help") return help_subcommand(i);
        // A lone "-" is not rejected here; it falls through to the subcommand lookup.
        if (a.size() > 1 && a[0] == '-') return error("unexpected argument '" + a + "' found");
        const CommandSpec* sub = find_subcommand(cmd, a);
        if (!sub) return error("unrecognized subcommand '" + a + "'");
        chain_.push_back(sub);
        // The path records the canonical name even when an alias was typed.
        matches_.command_path.push_back(sub->name);
        return std::nullopt;
    }

    // `help` and the command path after it: the long help of that command.
    ParserExit help_subcommand(std::size_t i) const {
        // The remaining arguments are read as a command path from the current command, so "help
        // check" gives the long help of check. "help" as the last word under a group prints the
        // help subcommand's own usage.
        Chain target = chain_;
        for (std::size_t j = i + 1; j < args_.size(); ++j) {
            const CommandSpec* sub = find_subcommand(*target.back(), args_[j]);
            if (!sub) {
                if (args_[j] == "help" && !target.back()->subcommands.empty() && j + 1 == args_.size()) {
                    return ParserExit{std::string(kHelpSubcommandAbout) + "\n\nUsage: " + usage(target, bin_) +
                                          " help [COMMAND]...\n\nArguments:\n  [COMMAND]...  Print help for "
                                          "the subcommand(s)\n",
                                      true, 0};
                }
                return argument_error("unrecognized subcommand '" + args_[j] + "'", usage(target, bin_));
            }
            target.push_back(sub);
        }
        return help_exit(target, bin_, true);
    }

    // An argument of the command that runs: "--" ends the options; then a long
    // option, a short option or a positional.
    std::optional<ParserExit> command_argument(std::size_t& i) {
        const std::string& a = args_[i];
        // Only the first "--" is a marker; any later one is a positional.
        if (!only_positional_ && a == "--") {
            only_positional_ = true;
            return std::nullopt;
        }
        // "--" alone was handled above and a lone "-" is a positional, so these tests need more
        // than the dashes.
        if (!only_positional_ && a.size() > 2 && a[0] == '-' && a[1] == '-') return long_option(i);
        if (!only_positional_ && a.size() > 1 && a[0] == '-') return short_option(i);
        return positional(a);
    }

    // "--name" or "--name=value".
    std::optional<ParserExit> long_option(std::size_t& i) {
        const std::string& a = args_[i];
        const auto eq = a.find('=');
        // The name ends at the first '=', so "--out=a=b" attaches "a=b".
        const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        std::optional<std::string> attached;
        if (eq != std::string::npos) attached = a.substr(eq + 1);
        // --help works in every leaf without being declared.
        if (name == "help") {
            if (attached)
                return error("unexpected value '" + *attached + "' for '--help' found; no more were expected");
            return help_exit(chain_, bin_, true);
        }
        const ArgSpec* arg = nullptr;
        for (const auto& candidate : chain_.back()->args) {
            if (candidate.kind != ArgKind::Positional && candidate.long_name == name) arg = &candidate;
        }
        if (!arg) return error("unexpected argument '--" + name + "' found");
        return option_value(*arg, std::move(attached), i);
    }

    // "-c", "-cvalue" or "-c=value".
    std::optional<ParserExit> short_option(std::size_t& i) {
        const std::string& a = args_[i];
        const char c = a[1];
        std::optional<std::string> attached;
        // Only the first letter names the option, so "-ab" with switch a reports the unexpected
        // value "b"; "-c=" attaches an empty value.
        if (a.size() > 2) attached = a.substr(a[2] == '=' ? 3 : 2);
        // "-h" with an attached value is looked up like any other short option.
        if (c == 'h' && !attached) return help_exit(chain_, bin_, false);
        const ArgSpec* arg = nullptr;
        for (const auto& candidate : chain_.back()->args) {
            if (candidate.kind != ArgKind::Positional && candidate.short_name == c) arg = &candidate;
        }
        if (!arg) return error("unexpected argument '" + (attached ? a : std::string("-") + c) + "' found");
        return option_value(*arg, std::move(attached), i);
    }

    // The next positional in declaration order takes the argument.
    std::optional<ParserExit> positional(const std::string& a) {
        const ArgSpec* arg = nullptr;
        std::size_t seen = 0;
        for (const auto& candidate : chain_.back()->args) {
            if (candidate.kind != ArgKind::Positional) continue;
            // Each positional takes exactly one argument in declared order, and an argument beyond
            // the last positional is an error.
            if (seen++ == next_positional_) {
                arg = &candidate;
                break;
            }
        }
        if (!arg) return error("unexpected argument '" + a + "' found");
        ++next_positional_;
        matches_.values[arg->id] = {a};
        matches_.present[arg->id] = true;
        return std::nullopt;
    }

    // Records a switch, or the value of an option: the attached one, else the
    // next argument unless that looks like an option.
    std::optional<ParserExit> option_value(const ArgSpec& arg, std::optional<std::string> attached, std::size_t& i) {
        const std::string display = arg_display(arg);
        if (arg.kind == ArgKind::Switch) {
            if (attached) {
                return error("unexpected value '" + *attached + "' for '" + display + "' found; no more were expected");
            }
            if (matches_.present[arg.id]) return error("the argument '" + display + "' cannot be used multiple times");
            matches_.present[arg.id] = true;
            matches_.values[arg.id] = {"true"};
            return std::nullopt;
        }

        std::string value;
        if (attached) {
            value = *attached;
        } else if (i + 1 < args_.size() && !(args_[i + 1].size() > 1 && args_[i + 1][0] == '-')) {
            value = args_[++i];
        } else {
            std::string message = "a value is required for '" + display + "' but none was supplied";
            if (!arg.possible_values.empty()) message += "\n" + possible_values_line(arg);
            // This error carries no usage block.
            return argument_error(message);
        }
        // An Option may appear once; a List may repeat and gathers its values.
        if (arg.kind == ArgKind::Option && matches_.present[arg.id]) {
            return error("the argument '" + display + "' cannot be used multiple times");
        }
        if (!arg.possible_values.empty() &&
            std::find(arg.possible_values.begin(), arg.possible_values.end(), value) == arg.possible_values.end()) {
            return argument_error("invalid value '" + value + "' for '" + display + "'\n" + possible_values_line(arg));
        }
        matches_.present[arg.id] = true;
        auto& slot = matches_.values[arg.id];
        if (arg.kind == ArgKind::List) {
            // Values are split at commas and appended across repeats, so "--x a,b --x c" gives
            // ["a", "b", "c"].
            for (auto& item : split_commas(value)) slot.push_back(std::move(item));
        } else {
            slot = {value};
        }
        return std::nullopt;
    }

    // After the last argument: a group shows its help as an error; required
    // arguments must be present; absent ones take their defaults.
    std::variant<Matches, ParserExit> finish() {
        const CommandSpec& cmd = *chain_.back();
        // A group reached without a subcommand prints its help to standard error with status 2.
        if (!cmd.subcommands.empty()) return ParserExit{render_help_of(chain_, bin_, false), false, 2};

        std::string missing;
        for (const auto& arg : cmd.args) {
            // All missing required arguments are listed together, one per line.
            if (arg.required && !matches_.present[arg.id]) missing += "\n  " + arg_display(arg);
        }
        if (!missing.empty()) {
            return argument_error("the following required arguments were not provided:" + missing,
                                  usage(chain_, bin_, true));
        }
        // Switches default to "false" and Lists to an empty list; an Option with no default stays
        // absent.
        for (const auto& arg : cmd.args) {
            if (matches_.present[arg.id]) continue;
            if (arg.kind == ArgKind::Switch) {
                matches_.values[arg.id] = {"false"};
            } else if (arg.default_value) {
                matches_.values[arg.id] = {*arg.default_value};
            } else if (arg.kind == ArgKind::List) {
                matches_.values[arg.id] = {};
            }
        }
        return std::move(matches_);
    }

    // Held by reference, so the parser must not outlive the argument vector.
    const std::vector<std::string>& args_;
    const std::string bin_;
    Chain chain_;
    Matches matches_;
    // Counts the positionals already filled and indexes them in declaration order.
    std::size_t next_positional_ = 0;
    // Set by the first "--"; from then on every argument is a positional.
    bool only_positional_ = false;
};

}  // namespace

std::variant<Matches, ParserExit> parse_command_line(const CommandSpec& root, const std::vector<std::string>& args) {
    // A fresh parser per call, because finish moves the matches out.
    return CommandLineParser(root, args).parse();
}

}  // namespace vf::cli
