#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/diagnostic.hpp"
#include "support/diagnostics.hpp"

namespace vf::model_build {

// The id enum, one constant per message typed with its number of values
// (ModelMessage::M003_DuplicateElementId takes three), and the table of
// templates and codes.
VF_MESSAGE_FAMILY(VF_MODEL_MESSAGES, ModelMessageId, std::uint16_t, ModelMessage, kModelMessages);
static_assert(kModelMessages.code_count == model::ModelDiagnosticCode::kCount);

template <std::size_t N>
using ModelMessageRef = MessageRef<ModelMessageId, N>;

// The code under which a message is reported.
model::ModelDiagnosticCode message_code(ModelMessageId message);

// The message's template with each "{}" replaced, in order, by the next value.
std::string format_message(ModelMessageId message, std::span<const std::string_view> values);

template <std::size_t N>
std::string format_message(ModelMessageRef<N> message, const MessageArgs<N>& values) {
    return format_message(message.id, values.values());
}

// Builds the diagnostic of `message` with its values filled in.
model::ModelDiagnostic make_diagnostic(ModelMessageId message, std::span<const std::string_view> values,
                                       std::optional<std::string> element_id, std::optional<SourceSpan> source);

template <std::size_t N>
model::ModelDiagnostic make_diagnostic(ModelMessageRef<N> message, const MessageArgs<N>& values,
                                       std::optional<std::string> element_id, std::optional<SourceSpan> source) {
    return make_diagnostic(message.id, values.values(), std::move(element_id), source);
}

// A failed build: every model diagnostic, in the order the steps appended them.
struct ModelBuildFailure {
    std::vector<model::ModelDiagnostic> diagnostics;

    // "Canonical System Model construction failed with {} diagnostic(s)".
    std::string display() const;
};

}  // namespace vf::model_build
