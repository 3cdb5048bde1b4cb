/*
 * Converts a Rust recovery report to JSON text and back. Writing goes through JsonWriter, with
 * small helpers for spans, facts and notices; absent optionals and an empty notice list are left
 * out. Reading is done by ReportReader, which walks a JsonStreamReader one member at a time. For
 * each record, walk_record matches a key to its index in a field table and passes that index to a
 * switch in the record's method, so each table's order must match its switch. A bitmask of seen
 * indexes catches duplicate and missing fields, and the whole text must hold exactly one value.
 */
#include "recovery/report.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/json.hpp"
#include "support/json_read.hpp"
#include "support/json_stream.hpp"

namespace vf::recovery {

// The members come out in kSpanFields order, but the reader accepts them in any order.
void write_span(JsonWriter& w, const RustSourceSpan& span) {
    w.begin_object();
    w.member("start_line", span.start_line);
    w.member("start_column", span.start_column);
    w.member("end_line", span.end_line);
    w.member("end_column", span.end_column);
    w.end_object();
}

namespace {

// Indexed by the numeric value of RustFactKind, so the order must match the enum's. For example,
// TraitFunction (6) maps to "trait_function". Both fact_kind_name and the reader's fact_kind rely
// on this.
constexpr std::array<std::string_view, 9> kFactKindNames = {
    "workspace",     "crate", "module", "struct", "enum", "trait", "trait_function", "trait_implementation",
    "free_function",
};

// ---------------------------------------------------------------------------
// Writing.

void write_fact(JsonWriter& w, const RustFact& fact) {
    w.begin_object();
    w.member("kind", fact_kind_name(fact.kind));
    w.member("id", fact.id);
    w.member("rust_path", fact.rust_path);
    w.member("source", fact.source);
    // An absent optional is left out rather than written as null; the reader accepts either form
    // as absent.
    if (fact.source_span) {
        w.key("source_span");
        write_span(w, *fact.source_span);
    }
    if (fact.subject) w.member("subject", *fact.subject);
    if (fact.object) w.member("object", *fact.object);
    w.end_object();
}

void write_notice(JsonWriter& w, const RecoveryNotice& notice) {
    w.begin_object();
    w.member("code", notice.code);
    w.member("message", notice.message);
    if (notice.rust_path) w.member("rust_path", *notice.rust_path);
    w.end_object();
}

// ---------------------------------------------------------------------------
// Reading: a walk over the text, one member or list item at a time, so that a
// member given twice is seen (a parsed tree would keep only one of them) and
// every error is placed where the walk stopped.

struct Field {
    std::string_view name;
    bool required;
};

// A field's position in its table is both its bit in walk_record's seen mask and its case in the
// matching switch. Reordering a table means reordering its switch, and a table can hold at most 64
// fields.
constexpr std::array<Field, 6> kReportFields = {{
    {"type", true},
    {"project", true},
    {"root_id", true},
    {"source_files", true},
    {"facts", true},
    {"notices", false},
}};

constexpr std::array<Field, 7> kFactFields = {{
    {"kind", true},
    {"id", true},
    {"rust_path", true},
    {"source", true},
    {"source_span", false},
    {"subject", false},
    {"object", false},
}};

constexpr std::array<Field, 4> kSpanFields = {{
    {"start_line", true},
    {"start_column", true},
    {"end_line", true},
    {"end_column", true},
}};

constexpr std::array<Field, 3> kNoticeFields = {{
    {"code", true},
    {"message", true},
    {"rust_path", false},
}};

class ReportReader {
public:
    explicit ReportReader(std::string_view text) : in_(text) {}

    Result<RustRecoveryReport> read() {
        RustRecoveryReport report;
        // The report must be read in full before end() runs, so any text after the top-level
        // object is an error.
        if (Status s = read_report(report); !s.ok()) return std::move(s).error();
        if (Status s = in_.end(); !s.ok()) return std::move(s).error();
        return report;
    }

private:
    // Reads the record object that comes next (lying inside `depth`
    // containers): `member(index, depth + 1)` reads the value of field `index`;
    // other members are checked and dropped.
    template <class F>
    Status walk_record(std::size_t depth, std::string_view expecting, std::span<const Field> fields, F&& member) {
        // Checking for `{` first lets a non-object fail with an invalid-type error that names the
        // expected struct.
        if (!in_.peek('{')) return in_.invalid_type(depth, expecting);
        std::uint64_t seen = 0;
        std::size_t index = 0;
        Status walked = in_.walk_object(
            depth,
            [&](const std::string& key) -> Status {
                // A key that is not in the table leaves index equal to fields.size(). The value
                // callback takes that as unknown and skips the value; for example, "extra" in a
                // span ends the search at 4.
                index = 0;
                while (index < fields.size() && fields[index].name != key) ++index;
                if (index < fields.size()) {
                    const std::uint64_t bit = std::uint64_t{1} << index;
                    // Given "id" twice in a fact, the first sets bit 1 (value 2) and the second
                    // finds it already set. The error is placed after the duplicate's value.
                    if ((seen & bit) != 0) return in_.error_after_value("duplicate field `" + key + "`");
                    seen |= bit;
                }
                return {};
            },
            [&](const std::string&, std::size_t d) -> Status {
                // This relies on index still holding what the key callback set for this member's
                // key.
                if (index < fields.size()) return member(index, d);
                return in_.skip(d);
            });
        if (!walked.ok()) return walked;
        // Required fields are checked in table order, so only the first one missing is reported. A
        // report lacking both project and facts reports project.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required && (seen & (std::uint64_t{1} << i)) == 0) {
                return in_.error_after_value("missing field `" + std::string(fields[i].name) + "`");
            }
        }
        return {};
    }

    // The array that comes next, each item appended to `out` by `read_item`.
    template <class T, class F>
    Status list(std::size_t depth, std::vector<T>& out, F&& read_item) {
        // Clearing first makes the list replace any earlier contents. Each item is
        // default-constructed by emplace_back before read_item fills it.
        out.clear();
        if (!in_.peek('[')) return in_.invalid_type(depth, "a sequence");
        return in_.walk_array(depth, [&](std::size_t d) { return read_item(d, out.emplace_back()); });
    }

    // null as absent; anything else read by `read`.
    template <class T, class F>
    Status optional(std::size_t depth, std::optional<T>& out, F&& read) {
        // A value starting with `n` is skipped once to see whether it is null. If it is something
        // else, the reader rewinds to its start so that `read` parses it and reports its own
        // error.
        if (in_.peek('n')) {
            const std::size_t start = in_.offset();
            if (Status s = in_.skip(depth); !s.ok()) return s;
            if (in_.scratch().is_null()) {
                out.reset();
                return {};
            }
            in_.rewind(start);
        }
        return read(depth, out.emplace());
    }

    Status string(std::size_t depth, std::string& out) { return in_.read<json_read::read_string>(depth, out); }
    Status u64(std::size_t depth, std::uint64_t& out) { return in_.read<json_read::read_u64>(depth, out); }

    // The value is skipped into scratch, then checked to be a string. Its position in
    // kFactKindNames becomes the enum value.
    Status fact_kind(std::size_t depth, RustFactKind& out) {
        if (Status s = in_.skip(depth); !s.ok()) return s;
        const Json& value = in_.scratch();
        if (!value.is_string()) {
            return in_.error_after_value("invalid type: " + json_read::describe(value) +
                                         ", expected enum RustFactKind");
        }
        const auto& text = value.get_ref<const std::string&>();
        for (std::size_t i = 0; i < kFactKindNames.size(); ++i) {
            if (kFactKindNames[i] == text) {
                out = static_cast<RustFactKind>(i);
                return {};
            }
        }
        return in_.error_after_value("unknown variant `" + text + "`, expected " +
                                     json_read::expected_variants(kFactKindNames));
    }

    Status span(std::size_t depth, RustSourceSpan& out) {
        return walk_record(depth, "struct RustSourceSpan", kSpanFields, [&](std::size_t field, std::size_t d) {
            switch (field) {
                case 0:
                    return u64(d, out.start_line);
                case 1:
                    return u64(d, out.start_column);
                case 2:
                    return u64(d, out.end_line);
                default:
                    // default covers index 3, the last field. walk_record only calls this with an
                    // index below the table's size.
                    return u64(d, out.end_column);
            }
        });
    }

    Status fact(std::size_t depth, RustFact& out) {
        return walk_record(depth, "struct RustFact", kFactFields, [&](std::size_t field, std::size_t d) {
            // Shared by the optional subject and object, which are both plain strings.
            auto text = [this](std::size_t dd, std::string& s) { return string(dd, s); };
            switch (field) {
                case 0:
                    return fact_kind(d, out.kind);
                case 1:
                    return string(d, out.id);
                case 2:
                    return string(d, out.rust_path);
                case 3:
                    return string(d, out.source);
                case 4:
                    // Null reads as an absent span. Anything else must be a full span object with
                    // all four members.
                    return optional(d, out.source_span,
                                    [this](std::size_t dd, RustSourceSpan& s) { return span(dd, s); });
                case 5:
                    return optional(d, out.subject, text);
                default:
                    return optional(d, out.object, text);
            }
        });
    }

    Status notice(std::size_t depth, RecoveryNotice& out) {
        return walk_record(depth, "struct RecoveryNotice", kNoticeFields, [&](std::size_t field, std::size_t d) {
            switch (field) {
                case 0:
                    return string(d, out.code);
                case 1:
                    return string(d, out.message);
                default:
                    return optional(d, out.rust_path, [this](std::size_t dd, std::string& s) { return string(dd, s); });
            }
        });
    }

    Status read_report(RustRecoveryReport& out) {
        // Depth 0 because the report is the outermost value of the text.
        return walk_record(0, "struct RustRecoveryReport", kReportFields, [&](std::size_t field, std::size_t d) {
            switch (field) {
                case 0:
                    return string(d, out.type);
                case 1:
                    return string(d, out.project);
                case 2:
                    return string(d, out.root_id);
                case 3:
                    return list(d, out.source_files, [this](std::size_t dd, std::string& s) { return string(dd, s); });
                case 4:
                    return list(d, out.facts, [this](std::size_t dd, RustFact& f) { return fact(dd, f); });
                default:
                    return list(d, out.notices, [this](std::size_t dd, RecoveryNotice& n) { return notice(dd, n); });
            }
        });
    }

    JsonStreamReader in_;
};

}  // namespace

// The enum's numeric value indexes kFactKindNames directly, so kind must be one of the nine
// enumerators.
std::string_view fact_kind_name(RustFactKind kind) { return kFactKindNames[static_cast<std::size_t>(kind)]; }

std::string to_json_text(const RustRecoveryReport& report) {
    std::string out;
    JsonWriter w(out);
    w.begin_object();
    w.member("type", report.type);
    w.member("project", report.project);
    w.member("root_id", report.root_id);
    w.key("source_files").begin_array();
    for (const auto& file : report.source_files) w.string(file);
    w.end_array();
    w.key("facts").begin_array();
    for (const auto& fact : report.facts) write_fact(w, fact);
    w.end_array();
    // Leaving out an empty list still round-trips, because notices is not required and an absent
    // member reads back as an empty vector.
    if (!report.notices.empty()) {
        w.key("notices").begin_array();
        for (const auto& notice : report.notices) write_notice(w, notice);
        w.end_array();
    }
    w.end_object();
    return out;
}

// Each call builds a fresh reader, so no state carries over from one read to the next.
Result<RustRecoveryReport> read_recovery_report(std::string_view text) { return ReportReader(text).read(); }

}  // namespace vf::recovery
