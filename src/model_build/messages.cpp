#include "model_build/messages.hpp"

#include "support/format.hpp"

namespace vf::model_build {

namespace {

struct MessageEntry {
    model::ModelDiagnosticCode code;
    std::string_view format;
};

constexpr MessageEntry kMessages[] = {
#define VF_MODEL_MESSAGE_ENTRY(name, code, text) {model::ModelDiagnosticCode::code, text},
    VF_MODEL_MESSAGES(VF_MODEL_MESSAGE_ENTRY)
#undef VF_MODEL_MESSAGE_ENTRY
};

const MessageEntry& entry(ModelMessageId message) { return kMessages[static_cast<std::size_t>(message)]; }

}  // namespace

model::ModelDiagnosticCode message_code(ModelMessageId message) { return entry(message).code; }

std::string format_message(ModelMessageId message, std::span<const std::string_view> values) {
    return fill_template(entry(message).format, values);
}

model::ModelDiagnostic make_diagnostic(ModelMessageId message, std::span<const std::string_view> values,
                                       std::optional<std::string> element_id, std::optional<SourceSpan> source) {
    return model::ModelDiagnostic{entry(message).code, format_message(message, values), std::move(element_id), source};
}

std::string ModelBuildFailure::display() const {
    return "Canonical System Model construction failed with " + std::to_string(diagnostics.size()) + " diagnostic(s)";
}

}  // namespace vf::model_build
