#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "extraction/semantic_document.hpp"
#include "model_build/build_state.hpp"
#include "model_build/builder.hpp"
#include "model_json/model_json.hpp"

namespace vf::model::testing {

// One declaration: kind, span and body written as JSON text (member order kept).
struct Decl {
    std::string kind;
    std::uint64_t start_line;
    std::uint64_t end_line;
    std::string body;
};

// A record's pretty JSON text.
template <class T>
std::string write(const T& record) {
    std::string out;
    JsonWriter w(out);
    model_json::write_json(w, record);
    return out;
}

inline extraction::SemanticDocument make_document(const std::vector<Decl>& decls) {
    extraction::SemanticDocument document;
    for (const auto& decl : decls) {
        document.declarations.push_back(extraction::SemanticDeclaration{
            decl.kind, SourceSpan{decl.start_line, decl.end_line}, Json::parse(decl.body)});
    }
    return document;
}

// An expected diagnostic; the span as (start, end) when present.
struct Expected {
    std::string code;
    std::string message;
    std::optional<std::string> element_id;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> span;
};

inline std::string describe(const ModelDiagnostic& d) {
    std::string text = std::string(d.code.as_str()) + " \"" + d.message + "\"";
    text += d.element_id ? " element='" + *d.element_id + "'" : " element=none";
    text += d.source ? " lines=" + std::to_string(d.source->start_line) + "-" + std::to_string(d.source->end_line)
                     : " lines=none";
    return text;
}

inline std::string describe(const Expected& e) {
    std::string text = e.code + " \"" + e.message + "\"";
    text += e.element_id ? " element='" + *e.element_id + "'" : " element=none";
    text += e.span ? " lines=" + std::to_string(e.span->first) + "-" + std::to_string(e.span->second) : " lines=none";
    return text;
}

inline std::vector<std::string> describe_all(const std::vector<ModelDiagnostic>& diagnostics) {
    std::vector<std::string> out;
    for (const auto& d : diagnostics) out.push_back(describe(d));
    return out;
}

inline std::vector<std::string> describe_all(const std::vector<Expected>& expected) {
    std::vector<std::string> out;
    for (const auto& e : expected) out.push_back(describe(e));
    return out;
}

// The diagnostics of a build (empty when it succeeded).
inline std::vector<ModelDiagnostic> diagnostics_of(const model_build::ModelBuildResult& result) {
    if (const auto* failure = std::get_if<model_build::ModelBuildFailure>(&result)) return failure->diagnostics;
    return {};
}

inline model_build::ModelBuildResult build(const std::vector<Decl>& decls) {
    return model_build::CanonicalModelBuilder{}.build(make_document(decls));
}

// The model as the build steps leave it, also when the build fails.
struct Steps {
    explicit Steps(const std::vector<Decl>& decls) : document(make_document(decls)), state(document) {
        model_build::detail::run_build_steps(state);
    }

    const CanonicalSystemModel& model() const { return state.model; }

    extraction::SemanticDocument document;
    model_build::detail::BuildState state;
};

// A named build with the diagnostics it shall report, all of them in order; a
// case without diagnostics shall build.
struct DiagnosticCase {
    const char* name;
    std::vector<Decl> declarations;
    std::vector<Expected> expected;
};

// Builds each case and compares its whole diagnostic list; a case without
// expected diagnostics must build.
inline void expect_diagnostics(const std::vector<DiagnosticCase>& cases) {
    for (const auto& c : cases) {
        const auto result = build(c.declarations);
        EXPECT_EQ(describe_all(diagnostics_of(result)), describe_all(c.expected)) << "case: " << c.name;
        EXPECT_EQ(std::holds_alternative<CanonicalBuild>(result), c.expected.empty()) << "case: " << c.name;
    }
}

template <class T>
void write_record(JsonWriter& w, const T& record) {
    model_json::write_json(w, record);
}

template <class T>
void write_record(JsonWriter& w, const std::vector<T>& records) {
    w.begin_array();
    for (const auto& record : records) model_json::write_json(w, record);
    w.end_array();
}

// A record (or a list of records) as pretty JSON on one line: line breaks and
// the indentation after them removed.
template <class T>
std::string one_line(const T& record) {
    std::string pretty;
    JsonWriter w(pretty);
    write_record(w, record);
    std::string out;
    for (std::size_t i = 0; i < pretty.size(); ++i) {
        if (pretty[i] != '\n') {
            out += pretty[i];
            continue;
        }
        while (i + 1 < pretty.size() && pretty[i + 1] == ' ') ++i;
    }
    return out;
}

}  // namespace vf::model::testing
