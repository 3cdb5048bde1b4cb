#pragma once

#include <any>
#include <functional>
#include <string>
#include <utility>

#include "support/error.hpp"

namespace vf::cli {

// A command handler: runs its command to the end with the command's options and
// returns success or one error, which the caller turns into the error report.
template <class Args>
using Handler = Status (*)(const Args&);

// One parsed command, ready to run: its name, its options record and its handler.
class Invocation {
public:
    template <class Args>
    Invocation(std::string name, Args options, Handler<Args> handler)
        : name_(std::move(name)), options_(std::move(options)) {
        run_ = [handler](const std::any& held) { return handler(*std::any_cast<Args>(&held)); };
    }

    // The command as typed below the program, with canonical names ("project graph").
    const std::string& name() const { return name_; }

    // The options record, when it is of type `Args`.
    template <class Args>
    const Args* options() const {
        return std::any_cast<Args>(&options_);
    }

    Status run() const;

private:
    std::string name_;
    std::any options_;
    std::function<Status(const std::any&)> run_;
};

}  // namespace vf::cli
