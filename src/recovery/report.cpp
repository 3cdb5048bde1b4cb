#include "recovery/report.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "support/json.hpp"
#include "support/json_parse.hpp"
#include "support/json_read.hpp"

namespace vf::recovery {

void write_span(JsonWriter& w, const RustSourceSpan& span) {
    w.begin_object();
    w.member("start_line", span.start_line);
    w.member("start_column", span.start_column);
    w.member("end_line", span.end_line);
    w.member("end_column", span.end_column);
    w.end_object();
}

namespace {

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
    explicit ReportReader(std::string_view text) : text_(text), parser_(text) {}

    Result<RustRecoveryReport> read() {
        RustRecoveryReport report;
        if (!read_report(report)) return std::move(error_);
        skip_space();
        if (pos_ != text_.size()) {
            fail_here("trailing characters");
            return std::move(error_);
        }
        return report;
    }

private:
    // -- errors --------------------------------------------------------------

    // The error `message` placed just after the first `end` bytes of the text.
    bool fail_after(std::string message, std::size_t end) {
        error_ = Error(with_position(std::move(message), position_at(text_, end)));
        return false;
    }
    // An error about the byte at the current position (not yet taken).
    bool fail_here(std::string message) {
        return fail_after(std::move(message), pos_ < text_.size() ? pos_ + 1 : text_.size());
    }
    // An error about the value that just ended.
    bool fail_value(std::string message) { return fail_after(std::move(message), pos_); }
    bool fail_status(Status status) {
        error_ = std::move(status).error();
        return false;
    }

    // -- the text ------------------------------------------------------------

    void skip_space() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }
    bool next_is(char c) {
        skip_space();
        return pos_ < text_.size() && text_[pos_] == c;
    }

    // One whole value lying inside `depth` containers.
    bool value(std::size_t depth, Json& out) {
        if (Status s = parser_.parse(pos_, depth, out); !s.ok()) return fail_status(std::move(s));
        return true;
    }

    // Runs a value reader over the next value; its error is placed at the value's end.
    template <auto Read>
    bool typed(std::size_t depth, json_read::read_value_t<Read>& out) {
        if (!value(depth, scratch_)) return false;
        json_read::Reader r;
        if (Status s = Read(r, scratch_, out); !s.ok()) return fail_value(s.error().message());
        return true;
    }

    // The next value, which is not what was expected.
    bool invalid_type(std::size_t depth, std::string_view expected) {
        if (!value(depth, scratch_)) return false;
        return fail_value("invalid type: " + json_read::describe(scratch_) + ", expected " + std::string(expected));
    }

    // Walks the items of the array that comes next (lying inside `depth`
    // containers); `item(depth + 1)` reads each one.
    template <class F>
    bool walk_array(std::size_t depth, F&& item) {
        if (!next_is('[')) return invalid_type(depth, "a sequence");
        ++pos_;
        skip_space();
        if (pos_ == text_.size()) return fail_here("EOF while parsing a list");
        if (text_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            if (!item(depth + 1)) return false;
            skip_space();
            if (pos_ == text_.size()) return fail_here("EOF while parsing a list");
            if (text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            if (text_[pos_] != ',') return fail_here("expected `,` or `]`");
            ++pos_;
            skip_space();
            if (pos_ == text_.size()) return fail_here("EOF while parsing a value");
            if (text_[pos_] == ']') return fail_here("trailing comma");
        }
    }

    // Reads the record object that comes next (lying inside `depth`
    // containers): `member(index, depth + 1)` reads the value of field `index`;
    // other members are checked and dropped.
    template <class F>
    bool walk_record(std::size_t depth, std::string_view expecting, std::span<const Field> fields, F&& member) {
        if (!next_is('{')) return invalid_type(depth, expecting);
        ++pos_;
        std::uint64_t seen = 0;
        skip_space();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
        } else {
            for (;;) {
                skip_space();
                if (pos_ == text_.size()) return fail_here("EOF while parsing an object");
                if (text_[pos_] != '"') return fail_here("key must be a string");
                if (!value(depth + 1, key_)) return false;
                const auto& key = key_.get_ref<const std::string&>();
                std::size_t index = 0;
                while (index < fields.size() && fields[index].name != key) ++index;
                if (index < fields.size()) {
                    const std::uint64_t bit = std::uint64_t{1} << index;
                    if ((seen & bit) != 0) return fail_value("duplicate field `" + key + "`");
                    seen |= bit;
                }
                skip_space();
                if (pos_ == text_.size()) return fail_here("EOF while parsing an object");
                if (text_[pos_] != ':') return fail_here("expected `:`");
                ++pos_;
                if (index < fields.size()) {
                    if (!member(index, depth + 1)) return false;
                } else if (!value(depth + 1, scratch_)) {
                    return false;
                }
                skip_space();
                if (pos_ == text_.size()) return fail_here("EOF while parsing an object");
                if (text_[pos_] == '}') {
                    ++pos_;
                    break;
                }
                if (text_[pos_] != ',') return fail_here("expected `,` or `}`");
                ++pos_;
                skip_space();
                if (pos_ == text_.size()) return fail_here("EOF while parsing a value");
                if (text_[pos_] == '}') return fail_here("trailing comma");
            }
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required && (seen & (std::uint64_t{1} << i)) == 0) {
                return fail_value("missing field `" + std::string(fields[i].name) + "`");
            }
        }
        return true;
    }

    // null as absent; anything else read by `read`.
    template <class T, class F>
    bool optional(std::size_t depth, std::optional<T>& out, F&& read) {
        if (next_is('n')) {
            const std::size_t start = pos_;
            if (!value(depth, scratch_)) return false;
            if (scratch_.is_null()) {
                out.reset();
                return true;
            }
            pos_ = start;
        }
        return read(depth, out.emplace());
    }

    bool string(std::size_t depth, std::string& out) { return typed<json_read::read_string>(depth, out); }
    bool u64(std::size_t depth, std::uint64_t& out) { return typed<json_read::read_u64>(depth, out); }

    bool fact_kind(std::size_t depth, RustFactKind& out) {
        if (!value(depth, scratch_)) return false;
        if (!scratch_.is_string()) {
            return fail_value("invalid type: " + json_read::describe(scratch_) + ", expected enum RustFactKind");
        }
        const auto& text = scratch_.get_ref<const std::string&>();
        for (std::size_t i = 0; i < kFactKindNames.size(); ++i) {
            if (kFactKindNames[i] == text) {
                out = static_cast<RustFactKind>(i);
                return true;
            }
        }
        return fail_value("unknown variant `" + text + "`, expected " + json_read::expected_variants(kFactKindNames));
    }

    bool span(std::size_t depth, RustSourceSpan& out) {
        return walk_record(depth, "struct RustSourceSpan", kSpanFields, [&](std::size_t field, std::size_t d) {
            switch (field) {
                case 0:
                    return u64(d, out.start_line);
                case 1:
                    return u64(d, out.start_column);
                case 2:
                    return u64(d, out.end_line);
                default:
                    return u64(d, out.end_column);
            }
        });
    }

    bool fact(std::size_t depth, RustFact& out) {
        return walk_record(depth, "struct RustFact", kFactFields, [&](std::size_t field, std::size_t d) {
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
                    return optional(d, out.source_span,
                                    [this](std::size_t dd, RustSourceSpan& s) { return span(dd, s); });
                case 5:
                    return optional(d, out.subject, text);
                default:
                    return optional(d, out.object, text);
            }
        });
    }

    bool notice(std::size_t depth, RecoveryNotice& out) {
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

    bool read_report(RustRecoveryReport& out) {
        return walk_record(0, "struct RustRecoveryReport", kReportFields, [&](std::size_t field, std::size_t d) {
            switch (field) {
                case 0:
                    return string(d, out.type);
                case 1:
                    return string(d, out.project);
                case 2:
                    return string(d, out.root_id);
                case 3:
                    out.source_files.clear();
                    return walk_array(d, [&](std::size_t dd) { return string(dd, out.source_files.emplace_back()); });
                case 4:
                    out.facts.clear();
                    return walk_array(d, [&](std::size_t dd) { return fact(dd, out.facts.emplace_back()); });
                default:
                    out.notices.clear();
                    return walk_array(d, [&](std::size_t dd) { return notice(dd, out.notices.emplace_back()); });
            }
        });
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    JsonValueParser parser_;
    Json key_;
    Json scratch_;
    Error error_;
};

}  // namespace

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
    if (!report.notices.empty()) {
        w.key("notices").begin_array();
        for (const auto& notice : report.notices) write_notice(w, notice);
        w.end_array();
    }
    w.end_object();
    return out;
}

Result<RustRecoveryReport> read_recovery_report(std::string_view text) { return ReportReader(text).read(); }

}  // namespace vf::recovery
