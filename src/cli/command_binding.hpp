#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/arg_parser.hpp"
#include "cli/commands.hpp"
#include "cli/invocation.hpp"

namespace vf::cli {

// Declares a command once: each argument is named with the member of the
// command's options record that receives it, and the command names its
// handler, which takes that record. The argument's identifier and value name
// follow from its long name (options) or its value name (positionals); whether
// a positional is required, and the values of a choice, follow from the type of
// its member.

// Reads the values of one parse result by argument identifier. The parser
// guarantees what is read here; a guard that fires remembers the first
// identifier concerned.
class MatchReader {
public:
    explicit MatchReader(const Matches& matches) : matches_(matches) {}

    std::optional<std::string> optional_text(const std::string& id) const { return matches_.one(id); }
    std::string text(const std::string& id);
    bool boolean(const std::string& id);
    std::vector<std::string> texts(const std::string& id) const;

    template <class E>
    std::optional<E> optional_enum(const std::string& id) {
        auto value = matches_.one(id);
        if (!value) return std::nullopt;
        for (const auto& [name, e] : EnumTexts<E>::values) {
            if (*value == name) return e;
        }
        fail(id);
        return std::nullopt;
    }

    template <class E>
    E enumeration(const std::string& id) {
        auto value = optional_enum<E>(id);
        if (!value) fail(id);
        return value.value_or(E{});
    }

    // The first identifier whose value was missing or unreadable.
    const std::optional<std::string>& missing() const { return missing_; }

private:
    void fail(const std::string& id) {
        if (!missing_) missing_ = id;
    }

    const Matches& matches_;
    std::optional<std::string> missing_;
};

// One entry of a braced list whose items are moved out of it. The entries of a
// braced list are constant, so a list of plain items would copy each one (and
// a command, its whole tree) once more while the command table is built.
template <class T>
struct ListEntry {
    ListEntry(T item) : value(std::move(item)) {}  // NOLINT(google-explicit-constructor)
    mutable T value;
};

// The items of a braced list, in order, moved out of it.
template <class T>
std::vector<T> moved_list(std::initializer_list<ListEntry<T>> entries) {
    std::vector<T> list;
    list.reserve(entries.size());
    for (const auto& entry : entries) list.push_back(std::move(entry.value));
    return list;
}

// One argument of a command whose options record is `Args`: how it is written
// and where its value goes.
template <class Args>
struct Arg {
    ArgSpec spec;
    std::function<void(MatchReader&, Args&)> store;
};

namespace binding_detail {

// "projection-json" -> "projection_json"; "INPUT" -> "input"; "svg_output" -> "SVG_OUTPUT".
std::string identifier_of_long_name(const std::string& long_name);
std::string identifier_of_value_name(const std::string& value_name);
std::string value_name_of_identifier(const std::string& id);

ArgSpec option_spec(ArgKind kind, char short_name, const std::string& long_name, std::string help,
                    std::string long_help);

template <class E>
std::vector<std::string> enum_texts() {
    std::vector<std::string> texts;
    for (const auto& [name, e] : EnumTexts<E>::values) texts.emplace_back(name);
    return texts;
}

template <class E>
std::string enum_text(E value) {
    for (const auto& [name, e] : EnumTexts<E>::values) {
        if (e == value) return name;
    }
    return {};
}

}  // namespace binding_detail

// A positional argument, filled in declaration order; required for a text
// member, optional for an optional one.
template <class Args>
Arg<Args> positional(std::string Args::*member, std::string value_name, std::string help) {
    ArgSpec spec;
    spec.id = binding_detail::identifier_of_value_name(value_name);
    spec.kind = ArgKind::Positional;
    spec.value_name = std::move(value_name);
    spec.help = std::move(help);
    spec.required = true;
    return {spec, [member, id = spec.id](MatchReader& r, Args& args) { args.*member = r.text(id); }};
}

template <class Args>
Arg<Args> positional(std::optional<std::string> Args::*member, std::string value_name, std::string help) {
    ArgSpec spec;
    spec.id = binding_detail::identifier_of_value_name(value_name);
    spec.kind = ArgKind::Positional;
    spec.value_name = std::move(value_name);
    spec.help = std::move(help);
    return {spec, [member, id = spec.id](MatchReader& r, Args& args) { args.*member = r.optional_text(id); }};
}

// An option taking one value, at most once; `short_name` 0 for none.
template <class Args>
Arg<Args> option(std::optional<std::string> Args::*member, char short_name, const std::string& long_name,
                 std::string help, std::string long_help = {}) {
    ArgSpec spec =
        binding_detail::option_spec(ArgKind::Option, short_name, long_name, std::move(help), std::move(long_help));
    return {spec, [member, id = spec.id](MatchReader& r, Args& args) { args.*member = r.optional_text(id); }};
}

template <class Args>
Arg<Args> option(std::optional<std::string> Args::*member, const std::string& long_name, std::string help,
                 std::string long_help = {}) {
    return option(member, 0, long_name, std::move(help), std::move(long_help));
}

// An option with a default value, for a text member.
template <class Args>
Arg<Args> option(std::string Args::*member, const std::string& long_name, std::string help, std::string default_value) {
    ArgSpec spec = binding_detail::option_spec(ArgKind::Option, 0, long_name, std::move(help), {});
    spec.default_value = std::move(default_value);
    return {spec, [member, id = spec.id](MatchReader& r, Args& args) { args.*member = r.text(id); }};
}

// An option whose value is one of the texts of the enumeration of its member.
template <class Args, class E>
Arg<Args> choice(E Args::*member, const std::string& long_name, std::string help, E default_value,
                 std::string long_help = {}) {
    ArgSpec spec = binding_detail::option_spec(ArgKind::Option, 0, long_name, std::move(help), std::move(long_help));
    spec.possible_values = binding_detail::enum_texts<E>();
    spec.default_value = binding_detail::enum_text(default_value);
    return {spec, [member, id = spec.id](MatchReader& r, Args& args) { args.*member = r.enumeration<E>(id); }};
}

// The same without a default: absent when not given.
template <class Args, class E>
Arg<Args> choice(std::optional<E> Args::*member, const std::string& long_name, std::string help) {
    ArgSpec spec = binding_detail::option_spec(ArgKind::Option, 0, long_name, std::move(help), {});
    spec.possible_values = binding_detail::enum_texts<E>();
    return {spec, [member, id = spec.id](MatchReader& r, Args& args) { args.*member = r.optional_enum<E>(id); }};
}

// A repeatable option whose comma-separated values are gathered in order.
template <class Args>
Arg<Args> list(std::vector<std::string> Args::*member, const std::string& long_name, std::string help,
               std::string long_help) {
    ArgSpec spec = binding_detail::option_spec(ArgKind::List, 0, long_name, std::move(help), std::move(long_help));
    return {spec, [member, id = spec.id](MatchReader& r, Args& args) { args.*member = r.texts(id); }};
}

// A switch without a value: true when given.
template <class Args>
Arg<Args> flag(bool Args::*member, const std::string& long_name, std::string help) {
    ArgSpec spec = binding_detail::option_spec(ArgKind::Switch, 0, long_name, std::move(help), {});
    spec.value_name.clear();
    return {spec, [member, id = spec.id](MatchReader& r, Args& args) { args.*member = r.boolean(id); }};
}

// An argument left out of help and usage.
template <class Args>
Arg<Args> hidden(Arg<Args> arg) {
    arg.spec.hidden = true;
    return arg;
}

// A command that runs `handler` with its options record.
template <class Args>
CommandSpec command(std::string name, std::string about, Handler<Args> handler, std::vector<Arg<Args>> args = {}) {
    CommandSpec spec;
    spec.name = std::move(name);
    spec.about = std::move(about);
    std::vector<std::function<void(MatchReader&, Args&)>> stores;
    for (auto& arg : args) {
        spec.args.push_back(std::move(arg.spec));
        stores.push_back(std::move(arg.store));
    }
    spec.bind = [stores = std::move(stores), handler](const Matches& matches,
                                                      const std::string& command_name) -> Result<Invocation> {
        MatchReader reader(matches);
        Args options{};
        for (const auto& store : stores) store(reader, options);
        if (reader.missing()) return Error("the following required argument was not provided: " + *reader.missing());
        return Invocation(command_name, std::move(options), handler);
    };
    return spec;
}

// A command left out of the help of its group.
CommandSpec hidden(CommandSpec command);

// A command that only groups subcommands; given none, it shows its help.
CommandSpec group(std::string name, std::string about, std::initializer_list<ListEntry<CommandSpec>> subcommands);

}  // namespace vf::cli
