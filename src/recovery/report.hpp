#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/json.hpp"

namespace vf::recovery {

// The recovery report: the evidence that Rust recovery leaves beside the model
// it recovered, and that the graph command reads back as node provenance.

// What kind of Rust construct a fact records. Nine values, in this order.
enum class RustFactKind : std::uint8_t {
    Workspace,
    Crate,
    Module,
    Struct,
    Enum,
    Trait,
    TraitFunction,
    TraitImplementation,
    FreeFunction,
};

// "workspace", "crate", "module", "struct", "enum", "trait", "trait_function",
// "trait_implementation" or "free_function".
std::string_view fact_kind_name(RustFactKind kind);

// Where a construct stands in its file: lines and columns counted from 1,
// columns in characters; the end is the position just after the construct.
struct RustSourceSpan {
    std::uint64_t start_line = 0;
    std::uint64_t start_column = 0;
    std::uint64_t end_line = 0;
    std::uint64_t end_column = 0;

    friend bool operator==(const RustSourceSpan&, const RustSourceSpan&) = default;
};

// One recovered construct.
struct RustFact {
    RustFactKind kind = RustFactKind::Workspace;
    // The recovered element (for a trait implementation, the implements relationship).
    std::string id;
    std::string rust_path;
    // The project-relative file the construct was read from.
    std::string source;
    std::optional<RustSourceSpan> source_span;
    std::optional<std::string> subject;
    std::optional<std::string> object;

    friend bool operator==(const RustFact&, const RustFact&) = default;
};

// Something recovery could not resolve.
struct RecoveryNotice {
    std::string code;
    std::string message;
    std::optional<std::string> rust_path;

    friend bool operator==(const RecoveryNotice&, const RecoveryNotice&) = default;
};

struct RustRecoveryReport {
    static constexpr std::string_view kType = "vfg_rust_recovery";

    std::string type = std::string(kType);
    std::string project;
    std::string root_id;
    std::vector<std::string> source_files;
    std::vector<RustFact> facts;
    std::vector<RecoveryNotice> notices;

    friend bool operator==(const RustRecoveryReport&, const RustRecoveryReport&) = default;
};

// The report as pretty JSON (two-space indent, no line break after the closing
// brace). Absent optionals are left out, and so is an empty notice list.
std::string to_json_text(const RustRecoveryReport& report);

// Writes a span as its JSON object (also in the graph projection's provenance).
void write_span(JsonWriter& w, const RustSourceSpan& span);

// Reads a report from the whole text of a report file. Strict: exactly one JSON
// value; records are objects; keys match exactly, unknown ones are skipped, a
// known one given twice fails; the first missing required member fails; null
// reads as absent for optional members. Every error ends with
// " at line N column M", the place where reading stopped.
Result<RustRecoveryReport> read_recovery_report(std::string_view text);

}  // namespace vf::recovery
