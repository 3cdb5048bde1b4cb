#pragma once

// The repair of turbofish written in types (`Vec::<u8>` as a type), which
// the grammar reads in expression paths only: rounds of blanking the
// turbofish that the tree's errors lead to and parsing again. Internal to the
// Rust reader (rust_source.cpp).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "recovery/rust_grammar.hpp"
#include "recovery/rust_pre_reader.hpp"

namespace vf::recovery {

// The bytes [first, second) of a text.
using RustByteSpan = std::pair<std::uint32_t, std::uint32_t>;

// How a parse of the text after a change of the repair ended.
enum class RustReparse : std::uint8_t {
    Parsed,
    // The parse ran past its own budget: the text is too complex to parse.
    OverBudget,
    // The repair's parses together ran past the work the repair may do.
    RepairSpent,
};

// Parses the text again into `tree` after the bytes of `changed` were
// rewritten in place, reusing what the edit leaves of the tree; the tree is
// null unless the parse ended Parsed.
using RustReparser = std::function<RustReparse(RustTree& tree, RustByteSpan changed)>;

// Repairs the turbofish in types of `source` (pre-read, `turbofish` all of
// its turbofish) that the errors of `tree` lead to: blanks them in place,
// parsing again through `reparse` after each change, round by round until
// the tree reads, the errors lead to no turbofish left to blank or try, or
// `reparse` says the repair has done the work it may do (that round is
// undone). A turbofish that the grammar reads is never touched. Returns the
// tree of the text as the repair leaves it, which may hold errors where the
// repair gives up; null when a parse ran past its own budget.
RustTree repair_turbofish(const RustGrammar& g, std::string& source, const std::vector<RustTurbofish>& turbofish,
                          RustTree tree, const RustReparser& reparse);

}  // namespace vf::recovery
