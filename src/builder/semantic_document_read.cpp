/*
 * Reads a SourceSpan through the shared json_read record reader, using a fixed spec that names the
 * type and lists both line fields as required values read by read_usize.
 */
#include "builder/semantic_document_read.hpp"

#include <array>

namespace vf::builder {

namespace jr = json_read;

namespace {

constexpr std::array kSourceSpanFields{
    jr::required<&SourceSpan::start_line, jr::read_usize>("start_line"),
    jr::required<&SourceSpan::end_line, jr::read_usize>("end_line"),
};
constexpr jr::RecordSpec<SourceSpan> kSourceSpan{"struct SourceSpan", kSourceSpanFields};

}  // namespace

Status read_source_span(jr::Reader& r, const Json& value, SourceSpan& out) {
    return jr::read_record(r, value, kSourceSpan, out);
}

}  // namespace vf::builder
