/*
 * Writes a SourceSpan as a JSON object with its two lines and reads one back through a record spec
 * that lists both fields as required unsigned integers. The writer and the reader therefore use
 * the same member names.
 */
#include "support/source_span.hpp"

#include <array>

namespace vf {

namespace jr = json_read;

namespace {

constexpr std::array kSourceSpanFields{
    jr::required<&SourceSpan::start_line, jr::read_usize>("start_line"),
    jr::required<&SourceSpan::end_line, jr::read_usize>("end_line"),
};
constexpr jr::RecordSpec<SourceSpan> kSourceSpan{"struct SourceSpan", kSourceSpanFields};

}  // namespace

void write_json(JsonWriter& w, const SourceSpan& span) {
    w.begin_object();
    w.member("start_line", span.start_line);
    w.member("end_line", span.end_line);
    w.end_object();
}

Status read_source_span(jr::Reader& r, const Json& value, SourceSpan& out) {
    return jr::read_record(r, value, kSourceSpan, out);
}

}  // namespace vf
