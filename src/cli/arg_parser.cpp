#include "cli/arg_parser.hpp"

#include <algorithm>

#include "support/utf8.hpp"

namespace vf::cli {

namespace {

constexpr std::size_t kTermWidth = 100;
constexpr const char* kHelpSubcommandAbout = "Print this message or the help of the given subcommand(s)";
constexpr const char* kMoreInfo = "For more information, try '--help'.";

using Chain = std::vector<const CommandSpec*>;

const CommandSpec* find_subcommand(const CommandSpec& cmd, const std::string& name) {
    for (const auto& sub : cmd.subcommands) {
        if (sub.name == name) return &sub;
        if (std::find(sub.aliases.begin(), sub.aliases.end(), name) != sub.aliases.end()) return &sub;
    }
    return nullptr;
}

std::size_t width(const std::string& text) { return utf8::count_code_points(text); }

bool takes_value(const ArgSpec& arg) { return arg.kind == ArgKind::Option || arg.kind == ArgKind::List; }

// "--long <VALUE>", "<VALUE>" or "[VALUE]".
std::string arg_display(const ArgSpec& arg) {
    if (arg.kind == ArgKind::Positional) return (arg.required ? "<" : "[") + arg.value_name + (arg.required ? ">" : "]");
    std::string text = arg.long_name.empty() ? std::string("-") + arg.short_name : "--" + arg.long_name;
    if (takes_value(arg)) text += " <" + arg.value_name + ">";
    return text;
}

bool uses_long_help(const CommandSpec& cmd) {
    if (!cmd.long_about.empty()) return true;
    return std::any_of(cmd.args.begin(), cmd.args.end(),
                       [](const ArgSpec& a) { return !a.hidden && !a.long_help.empty(); });
}

std::string usage(const Chain& chain, const std::string& bin, bool required_only = false) {
    std::string text = bin;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        text += ' ';
        text += chain[i]->name;
    }
    const CommandSpec& cmd = *chain.back();
    const bool has_options = std::any_of(cmd.args.begin(), cmd.args.end(), [](const ArgSpec& a) {
        return !a.hidden && a.kind != ArgKind::Positional;
    });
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
    std::string prefix;  // "-o, " / "    " for options, empty otherwise
    std::string spec;    // the part that is aligned
    std::string help;    // help text with its spec values
    std::string help_width_text;  // what the wrap heuristic measures
};

void indent_lines(std::string& out, const std::string& text, const std::string& indent) {
    for (char c : text) {
        out.push_back(c);
        if (c == '\n') out += indent;
    }
}

std::string render_section(const std::string& heading, const std::vector<Entry>& entries, bool use_long) {
    std::size_t longest = 2;
    for (const auto& e : entries) longest = std::max(longest, width(e.spec));
    bool next_line = use_long;
    if (!next_line) {
        const std::size_t taken = longest + 12;
        for (const auto& e : entries) {
            if (taken * 100 > 40 * kTermWidth && taken < kTermWidth && width(e.help_width_text) > kTermWidth - taken) {
                next_line = true;
                break;
            }
        }
    }
    std::string out = heading + ":\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (i != 0) out += next_line && use_long ? "\n\n" : "\n";
        out += "  " + e.prefix + e.spec;
        if (e.help.empty()) continue;
        if (next_line) {
            const std::string indent(10, ' ');
            out += "\n" + indent;
            indent_lines(out, e.help, indent);
        } else {
            out.append(longest + 2 - width(e.spec), ' ');
            indent_lines(out, e.help, std::string(longest + 2 + 2 + e.prefix.size(), ' '));
        }
    }
    return out;
}

Entry arg_entry(const ArgSpec& arg, bool use_long) {
    Entry e;
    if (arg.kind != ArgKind::Positional) e.prefix = arg.short_name ? std::string("-") + arg.short_name + ", " : "    ";
    e.spec = arg_display(arg);
    std::vector<std::string> vals;
    if (takes_value(arg) && arg.default_value) vals.push_back("[default: " + *arg.default_value + "]");
    if (!arg.possible_values.empty()) {
        std::string pv = "[possible values: ";
        for (std::size_t i = 0; i < arg.possible_values.size(); ++i) pv += (i ? ", " : "") + arg.possible_values[i];
        vals.push_back(pv + "]");
    }
    std::string spec_vals;
    for (std::size_t i = 0; i < vals.size(); ++i) spec_vals += (i ? (use_long ? "\n" : " ") : "") + vals[i];
    e.help = arg.help;
    if (use_long && !arg.long_help.empty()) e.help += "\n\n" + arg.long_help;
    e.help_width_text = arg.help + spec_vals;
    if (!spec_vals.empty()) {
        if (!e.help.empty()) e.help += use_long ? "\n\n" : " ";
        e.help += spec_vals;
    }
    return e;
}

std::string render_help_of(const Chain& chain, const std::string& bin, bool long_help) {
    const CommandSpec& cmd = *chain.back();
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
    options.push_back(Entry{"-h, ", "--help", help_text, help_text});
    if (cmd.has_version) options.push_back(Entry{"-V, ", "--version", "Print version", "Print version"});
    if (!positionals.empty()) sections.push_back(render_section("Arguments", positionals, use_long));
    sections.push_back(render_section("Options", options, use_long));

    for (const auto& s : sections) out += "\n" + s + "\n";
    return out;
}

ParserExit help_exit(const Chain& chain, const std::string& bin, bool long_help) {
    return ParserExit{render_help_of(chain, bin, long_help), true, 0};
}

std::string bin_name(const std::vector<std::string>& args, const CommandSpec& root) {
    if (args.empty() || args[0].empty()) return root.name;
    const auto slash = args[0].find_last_of('/');
    return slash == std::string::npos ? args[0] : args[0].substr(slash + 1);
}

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

std::optional<std::string> Matches::one(const std::string& id) const {
    const auto* v = get(id);
    if (!v || v->empty()) return std::nullopt;
    return v->front();
}

ParserExit argument_error(const std::string& message, const std::string& usage_line) {
    std::string text = "error: " + message + "\n\n";
    if (!usage_line.empty()) text += "Usage: " + usage_line + "\n\n";
    text += kMoreInfo;
    text += "\n";
    return ParserExit{text, false, 2};
}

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

std::variant<Matches, ParserExit> parse_command_line(const CommandSpec& root, const std::vector<std::string>& args) {
    const std::string bin = bin_name(args, root);
    Chain chain{&root};
    Matches m;
    std::size_t next_positional = 0;
    bool only_positional = false;

    auto error = [&](const std::string& message) { return argument_error(message, usage(chain, bin)); };

    for (const auto& a : args) {
        if (!utf8::is_valid(a)) return error("invalid UTF-8 was detected in one or more arguments");
    }

    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const CommandSpec& cmd = *chain.back();

        if (!cmd.subcommands.empty()) {
            if (a == "-h" || a == "--help") return help_exit(chain, bin, a == "--help");
            if (cmd.has_version && (a == "-V" || a == "--version")) {
                return ParserExit{cmd.name + " " + cmd.version + "\n", true, 0};
            }
            if (a == "help") {
                Chain target = chain;
                for (std::size_t j = i + 1; j < args.size(); ++j) {
                    const CommandSpec* sub = find_subcommand(*target.back(), args[j]);
                    if (!sub) {
                        if (args[j] == "help" && !target.back()->subcommands.empty() && j + 1 == args.size()) {
                            return ParserExit{std::string(kHelpSubcommandAbout) + "\n\nUsage: " + usage(target, bin) +
                                                  " help [COMMAND]...\n\nArguments:\n  [COMMAND]...  Print help for "
                                                  "the subcommand(s)\n",
                                              true, 0};
                        }
                        return argument_error("unrecognized subcommand '" + args[j] + "'", usage(target, bin));
                    }
                    target.push_back(sub);
                }
                return help_exit(target, bin, true);
            }
            if (a.size() > 1 && a[0] == '-') return error("unexpected argument '" + a + "' found");
            const CommandSpec* sub = find_subcommand(cmd, a);
            if (!sub) return error("unrecognized subcommand '" + a + "'");
            chain.push_back(sub);
            m.command_path.push_back(sub->name);
            continue;
        }

        const ArgSpec* arg = nullptr;
        std::optional<std::string> attached;  // value given in the same argument
        std::string shown = a;                // how the argument was written
        if (!only_positional && a == "--") {
            only_positional = true;
            continue;
        }
        if (!only_positional && a.size() > 2 && a[0] == '-' && a[1] == '-') {
            const auto eq = a.find('=');
            const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos) attached = a.substr(eq + 1);
            shown = "--" + name;
            if (name == "help") {
                if (attached) return error("unexpected value '" + *attached + "' for '--help' found; no more were expected");
                return help_exit(chain, bin, true);
            }
            for (const auto& candidate : cmd.args) {
                if (candidate.kind != ArgKind::Positional && candidate.long_name == name) arg = &candidate;
            }
            if (!arg) return error("unexpected argument '" + shown + "' found");
        } else if (!only_positional && a.size() > 1 && a[0] == '-') {
            const char c = a[1];
            shown = std::string("-") + c;
            if (a.size() > 2) attached = a.substr(a[2] == '=' ? 3 : 2);
            if (c == 'h' && !attached) return help_exit(chain, bin, false);
            for (const auto& candidate : cmd.args) {
                if (candidate.kind != ArgKind::Positional && candidate.short_name == c) arg = &candidate;
            }
            if (!arg) return error("unexpected argument '" + (attached ? a : shown) + "' found");
        } else {
            // A positional argument.
            std::size_t seen = 0;
            for (const auto& candidate : cmd.args) {
                if (candidate.kind != ArgKind::Positional) continue;
                if (seen++ == next_positional) {
                    arg = &candidate;
                    break;
                }
            }
            if (!arg) return error("unexpected argument '" + a + "' found");
            ++next_positional;
            m.values[arg->id] = {a};
            m.present[arg->id] = true;
            continue;
        }

        const std::string display = arg_display(*arg);
        if (arg->kind == ArgKind::Switch) {
            if (attached) {
                return error("unexpected value '" + *attached + "' for '" + display + "' found; no more were expected");
            }
            if (m.present[arg->id]) return error("the argument '" + display + "' cannot be used multiple times");
            m.present[arg->id] = true;
            m.values[arg->id] = {"true"};
            continue;
        }

        std::string value;
        if (attached) {
            value = *attached;
        } else if (i + 1 < args.size() && !(args[i + 1].size() > 1 && args[i + 1][0] == '-')) {
            value = args[++i];
        } else {
            std::string message = "a value is required for '" + display + "' but none was supplied";
            if (!arg->possible_values.empty()) message += "\n" + possible_values_line(*arg);
            return argument_error(message);
        }
        if (arg->kind == ArgKind::Option && m.present[arg->id]) {
            return error("the argument '" + display + "' cannot be used multiple times");
        }
        if (!arg->possible_values.empty() &&
            std::find(arg->possible_values.begin(), arg->possible_values.end(), value) == arg->possible_values.end()) {
            return argument_error("invalid value '" + value + "' for '" + display + "'\n" + possible_values_line(*arg));
        }
        m.present[arg->id] = true;
        auto& slot = m.values[arg->id];
        if (arg->kind == ArgKind::List) {
            for (auto& item : split_commas(value)) slot.push_back(std::move(item));
        } else {
            slot = {value};
        }
    }

    const CommandSpec& cmd = *chain.back();
    if (!cmd.subcommands.empty()) return ParserExit{render_help_of(chain, bin, false), false, 2};

    std::string missing;
    for (const auto& arg : cmd.args) {
        if (arg.required && !m.present[arg.id]) missing += "\n  " + arg_display(arg);
    }
    if (!missing.empty()) {
        return argument_error("the following required arguments were not provided:" + missing, usage(chain, bin, true));
    }
    for (const auto& arg : cmd.args) {
        if (m.present[arg.id]) continue;
        if (arg.kind == ArgKind::Switch) {
            m.values[arg.id] = {"false"};
        } else if (arg.default_value) {
            m.values[arg.id] = {*arg.default_value};
        } else if (arg.kind == ArgKind::List) {
            m.values[arg.id] = {};
        }
    }
    return m;
}

}  // namespace vf::cli
