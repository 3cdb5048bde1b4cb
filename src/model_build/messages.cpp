/*
 * Turns a message id and its values into a reported diagnostic: message_code maps the id to its
 * code through kModelMessages, format_message fills the id's template, and make_diagnostic joins
 * both with the optional element id and span.
 */
#include "model_build/messages.hpp"

#include "support/format.hpp"

namespace vf::model_build {

model::ModelDiagnosticCode message_code(ModelMessageId message) {
    // The table's code index is cast straight to the code enum's value; the header's static_assert
    // keeps the two counts equal.
    return static_cast<model::ModelDiagnosticCode::Value>(kModelMessages.code_index(message));
}

std::string format_message(ModelMessageId message, std::span<const std::string_view> values) {
    return fill_template(kModelMessages.text(message), values);
}

model::ModelDiagnostic make_diagnostic(ModelMessageId message, std::span<const std::string_view> values,
                                       std::optional<std::string> element_id, std::optional<SourceSpan> source) {
    return model::ModelDiagnostic{message_code(message), format_message(message, values), std::move(element_id),
                                  source};
}

std::string ModelBuildFailure::display() const {
    return "Canonical System Model construction failed with " + std::to_string(diagnostics.size()) + " diagnostic(s)";
}

}  // namespace vf::model_build
