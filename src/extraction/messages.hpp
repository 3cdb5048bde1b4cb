#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/diagnostics.hpp"

// Every message of the semantic extraction, in one table of templates.
namespace vf::extraction::messages {

// clang-format off
#define VF_EXTRACTION_MESSAGES(CODE, X) \
    /* Context over the YAML reader's error: start line, end line. */ \
    X(InvalidYaml, "invalid VFG semantic YAML at lines {}-{}") \
    /* Start line, end line. */ \
    X(RegionNotMapping, "VFG semantic region at lines {}-{} must be a mapping") \
    X(DeclarationKeyNotString, "VFG declaration key must be a string") \
    /* YAML to JSON conversion. */ \
    X(KeyNotString, "key must be a string") \
    X(FloatKeyNotFinite, "float key must be finite (got NaN or +/-inf)") \
    /* Line. */ \
    X(ExpectedHeader, "expected VFG declaration header at line {}") \
    /* Kind, start line, end line. */ \
    X(MissingOrEmptyId, "semantic '{}' declaration at lines {}-{} has a missing or empty id") \
    /* Id; first kind, start line, end line; repeating kind, start line, end line. */ \
    X(DuplicateId, "duplicate semantic id '{}': first declared as '{}' at lines {}-{}, repeated as '{}' at lines {}-{}") \
    /* Context over a narrative parse error in the whole-source parse. */ \
    X(NarrativeParseFailed, "failed to parse PWZ narrative regions")
// clang-format on

// The id enum, one constant per message typed with its number of places, and
// the table of templates.
VF_MESSAGE_FAMILY(VF_EXTRACTION_MESSAGES, MessageId, std::uint8_t, Message, kMessages);

// The text of a message without places.
constexpr std::string_view text(MessageRef<MessageId, 0> id) { return kMessages.text(id.id); }

// The message text with its places filled.
template <std::size_t N>
std::string format(MessageRef<MessageId, N> id, const MessageArgs<N>& args = {}) {
    return kMessages.format(id, args);
}

}  // namespace vf::extraction::messages
