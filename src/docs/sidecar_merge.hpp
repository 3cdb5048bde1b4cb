#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "docs/sidecar_entries.hpp"
#include "narrative_ast/document.hpp"
#include "support/error.hpp"

namespace vf::docs {

// Receives each warning of a non-strict merge the moment it arises, as its
// text without the "WARN: " lead; the caller decides where it goes.
using MergeWarningSink = std::function<void(std::string_view)>;

// The FINAL document: a copy of BASE with the sidecar's `reclassify` entries
// and then its `injections` entries applied, each in list order. The sidecar
// text must be valid YAML as a whole ("failed to parse sidecar YAML"
// otherwise); the render options in the same file are read by the page's own
// line reader, not here. Strict: the first problem fails the merge. Not
// strict: soft problems go to `warn` and the merge goes on; missing entry
// data, broken ranges and wraps that would nest admonitions more than 32
// levels deep fail in both modes. BASE is never changed.
Result<narrative::Document> merge_basic_ast_and_sidecar_yaml(const narrative::Document& base,
                                                             std::string_view sidecar_text, bool strict,
                                                             const MergeWarningSink& warn = {});

// The same over entries already read.
Result<narrative::Document> merge_sidecar_entries(const narrative::Document& base, const SidecarRoot& entries,
                                                  bool strict, const MergeWarningSink& warn = {});

// An inline table: the first non-blank line is the header row, every further
// non-blank line a body row; "inline table data is empty" without any.
struct InlineTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};
Result<InlineTable> parse_inline_table(std::string_view text);

}  // namespace vf::docs
