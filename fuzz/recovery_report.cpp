// The recovery report reader. Properties:
// - a text that does not parse as JSON never reads as a report;
// - every error is clear and names its place (" at line N column M");
// - a report that reads writes a text that reads back to the same report and
//   writes the same text again.
#include "fuzz_support.hpp"
#include "recovery/report.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    auto report = vf::recovery::read_recovery_report(text);
    if (!report) {
        vf::fuzz::require_clear_error(report.error(), text, "recovery report error");
        vf::fuzz::require(report.error().message().find(" at line ") != std::string::npos,
                          "recovery report error names its place", report.error().message());
        return 0;
    }
    vf::fuzz::require(vf::parse_json(text).ok(), "a report reads only from JSON");
    const std::string written = vf::recovery::to_json_text(*report);
    vf::fuzz::require_json_round_trip(written, "written recovery report");
    auto again = vf::recovery::read_recovery_report(written);
    vf::fuzz::require(again.ok(), "written report reads back", vf::fuzz::message_of(again));
    vf::fuzz::require(*again == *report, "written report reads back the same");
    vf::fuzz::require(vf::recovery::to_json_text(*again) == written, "report writes the same text again");
    return 0;
}
