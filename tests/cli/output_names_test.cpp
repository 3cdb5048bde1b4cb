/*
 * Checks how output file names are derived from an input path: the input's last extension is
 * replaced by a dot, a kind word and a file suffix, and the result stays in the input's directory.
 * A table drives the JSON form, and a second test checks the text form and the form whose suffix
 * is given in full. Inputs with no usable file name must fail with one fixed message that has no
 * causes.
 */
#include "cli/output_names.hpp"

#include <gtest/gtest.h>

namespace vf::cli {
namespace {

TEST(DefaultOutputNames, DerivesBesideTheInput) {
    struct Case {
        const char* input;
        // The expected name, or nullptr when the input has no usable file name.
        const char* json_validation;  // nullptr: cannot be derived
    };
    // Only the last extension is dropped, so "archive.tar.gz" keeps ".tar". A leading dot is not
    // an extension, a bare trailing dot is removed, and one trailing slash is ignored, so "dir/"
    // gives "dir.validation.json".
    const Case cases[] = {
        {"spec.vfg", "spec.validation.json"},
        {"docs/spec.vfg", "docs/spec.validation.json"},
        {"/abs/dir/spec.vfg", "/abs/dir/spec.validation.json"},
        {"archive.tar.gz", "archive.tar.validation.json"},
        {"archive.tar.vfg", "archive.tar.validation.json"},
        {".hidden", ".hidden.validation.json"},
        {"dir/.hidden", "dir/.hidden.validation.json"},
        {"notes", "notes.validation.json"},
        {"trailing.", "trailing.validation.json"},
        {"dir/", "dir.validation.json"},
        {"a/b/", "a/b.validation.json"},
        {"/spec.vfg", "/spec.validation.json"},
        {"./spec.vfg", "./spec.validation.json"},
        {"..", nullptr},
        {"a/..", nullptr},
        {"/", nullptr},
        {"", nullptr},
        {".", nullptr},
    };
    for (const auto& c : cases) {
        auto out = default_json_output(c.input, "validation");
        if (c.json_validation == nullptr) {
            ASSERT_FALSE(out.ok()) << c.input;
            // The failure message repeats the input verbatim after a fixed prefix.
            EXPECT_EQ(out.error().message(), std::string("cannot derive output name from input path: ") + c.input);
            EXPECT_TRUE(out.error().causes().empty());
        } else {
            ASSERT_TRUE(out.ok()) << c.input;
            EXPECT_EQ(*out, c.json_validation) << c.input;
        }
    }
}

TEST(DefaultOutputNames, TextAndNamedForms) {
    EXPECT_EQ(*default_text_output("/abs/dir/spec.vfg", "graph"), "/abs/dir/spec.graph.txt");
    // The named form appends "graph.svg" as given, so no ".txt" or ".json" is added.
    EXPECT_EQ(*default_named_output("/abs/dir/spec.vfg", "graph.svg"), "/abs/dir/spec.graph.svg");
    EXPECT_EQ(*default_json_output("docs/spec.vfg", "analysis"), "docs/spec.analysis.json");
}

}  // namespace
}  // namespace vf::cli
