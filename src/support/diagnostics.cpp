/*
 * Spells a severity for messages: Error as "error", any other value as "warning".
 */
#include "support/diagnostics.hpp"

namespace vf {

std::string_view severity_text(Severity severity) { return severity == Severity::Error ? "error" : "warning"; }

}  // namespace vf
