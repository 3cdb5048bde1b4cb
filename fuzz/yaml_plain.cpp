// The line scanner for plain block texts against libyaml's reading: whatever
// the scanner takes, the full reader reads too, node for node.
#include "fuzz_support.hpp"
#include "support/yaml.hpp"
#include "yaml_trace.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vf::fuzz::as_text(data, size);
    vf::yaml::TraceBuilder plain;
    if (!vf::yaml::read_plain(text, plain)) return 0;
    vf::yaml::TraceBuilder full;
    const auto status = vf::yaml::read(text, full);
    vf::fuzz::require(status.ok(), "plain text the full reader rejects", vf::fuzz::message_of(status));
    vf::fuzz::require(plain.trace == full.trace, "plain and full readings differ", plain.trace + "---\n" + full.trace);
    return 0;
}
