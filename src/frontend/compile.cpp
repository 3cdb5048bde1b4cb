/*
 * Turns one front-end run into a flat list of diagnostics plus, when one was made, the canonical
 * build. A failed extraction gives a single parse diagnostic whose span, if any, comes from a
 * "Line N" in its full message. Otherwise source-validation diagnostics come first, then either
 * the build or the model-build failure's diagnostics.
 */
#include "frontend/compile.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <variant>

#include "frontend/pipeline.hpp"

namespace vf::frontend {

namespace {

constexpr std::string_view kParseCode = "VFG-PARSE";

// Every validator severity other than Error counts as a warning.
FrontendSeverity severity_of(validator::Severity severity) {
    return severity == validator::Severity::Error ? FrontendSeverity::Error : FrontendSeverity::Warning;
}

}  // namespace

std::size_t Compilation::error_count() const {
    return static_cast<std::size_t>(std::count_if(diagnostics.begin(), diagnostics.end(),
                                                  [](const auto& d) { return d.severity == FrontendSeverity::Error; }));
}

// Every diagnostic that is not an error counts as a warning.
std::size_t Compilation::warning_count() const { return diagnostics.size() - error_count(); }

// The build can be present while source validation reported errors, so both checks are needed;
// warnings alone leave it valid.
bool Compilation::is_valid() const { return canonical.has_value() && error_count() == 0; }

std::optional<model::CanonicalBuild> Compilation::into_canonical() && { return std::move(canonical); }

// For example, message "bad region" with causes "x" and "y" gives "bad region: x: y".
std::string joined_message(const Error& error) {
    std::string text = error.message();
    for (const auto& cause : error.causes()) {
        text += ": ";
        text += cause;
    }
    return text;
}

std::optional<FrontendSpan> line_span_in(std::string_view message) {
    constexpr std::string_view kLine = "Line ";
    const std::size_t at = message.find(kLine);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t pos = at + kLine.size();
    if (pos >= message.size() || message[pos] < '0' || message[pos] > '9') return std::nullopt;
    std::uint64_t line = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; pos < message.size() && message[pos] >= '0' && message[pos] <= '9'; ++pos) {
        const auto digit = static_cast<std::uint64_t>(message[pos] - '0');
        // line * 10 + digit fits only when line <= (max - digit) / 10; for example
        // 1844674407370955161 takes a final 5 but not a 6.
        if (line > (kMax - digit) / 10) return std::nullopt;  // does not fit 64 bits
        line = line * 10 + digit;
    }
    return FrontendSpan{line, line};
}

Compilation compile(std::string_view text, bool standalone) {
    auto run = run_frontend(text, standalone);
    Compilation out;
    // A parse failure ends here with no validation diagnostics and no build.
    if (!run.document) {
        std::string message = joined_message(run.document.error());
        auto source = line_span_in(message);
        out.diagnostics.push_back(FrontendDiagnostic{std::string(kParseCode), FrontendSeverity::Error,
                                                     FrontendStage::Parse, std::move(message), source});
        return out;
    }

    auto& validation = run.validation.diagnostics;
    out.diagnostics.reserve(validation.size() + run.model_diagnostics().size());
    for (auto& d : validation) {
        out.diagnostics.push_back(FrontendDiagnostic{std::string(validator::code_text(d.code)), severity_of(d.severity),
                                                     FrontendStage::SourceValidation, std::move(d.message), d.source});
    }
    // With no build attempted, only the validation diagnostics are returned.
    if (!run.build) return out;
    if (auto* build = run.canonical()) {
        out.canonical = std::move(*build);
        return out;
    }
    // Otherwise the build holds a failure, and each of its diagnostics is an error.
    for (auto& d : std::get<model_build::ModelBuildFailure>(*run.build).diagnostics) {
        out.diagnostics.push_back(FrontendDiagnostic{std::string(d.code.as_str()), FrontendSeverity::Error,
                                                     FrontendStage::CanonicalModel, std::move(d.message), d.source});
    }
    return out;
}

}  // namespace vf::frontend
