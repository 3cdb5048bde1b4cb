#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docs/assets.hpp"

namespace vf::docs {

struct SidecarRenderHints;

// The built-in templates, byte for byte.
namespace builtin {
extern const std::string_view kBase;
extern const std::string_view kLayout;
extern const std::string_view kHeader;
extern const std::string_view kCover;
extern const std::string_view kSection;
extern const std::string_view kParagraph;
extern const std::string_view kList;
extern const std::string_view kFigure;
extern const std::string_view kCodeBlock;
extern const std::string_view kAdmonition;
extern const std::string_view kTable;
}  // namespace builtin

// The eleven templates of one page, placeholders still in place.
struct Templates {
    std::string base;
    std::string layout;
    std::string header;
    std::string cover;
    std::string section;
    std::string paragraph;
    std::string list;
    std::string figure;
    std::string code_block;
    std::string admonition;
    std::string table;

    // The built-in texts.
    static Templates builtin();
    // Per template: the hint path, then the fixed path(s) under
    // SIDECAR/templates, then the built-in text. Every failed read is silent;
    // an existing empty file is an empty template.
    static Templates load_with_resolver(const AssetResolver& resolver, const SidecarRenderHints& hints);
};

// One placeholder and the value that takes its place.
using Replacement = std::pair<std::string_view, std::string_view>;

// Fills a template in one pass over its text: at each position the first pair
// (in the given order) whose placeholder starts there is replaced by its value,
// and the scan goes on after the placeholder. Inserted values are never
// scanned again, so a value that holds a placeholder's text stays as it is.
std::string tpl(std::string_view template_text, std::span<const Replacement> pairs);

// That one pass, for any kind of value: `plain(text)` for each run of template
// text between placeholders, `value(pair)` for each placeholder replaced.
// `pairs` holds pairs whose `first` is the placeholder text.
template <class Pairs, class Plain, class Value>
void scan_template(std::string_view template_text, const Pairs& pairs, Plain&& plain, Value&& value) {
    std::size_t done = 0;
    std::size_t i = template_text.find('{');
    while (i != std::string_view::npos) {
        decltype(&*std::begin(pairs)) match = nullptr;
        for (const auto& pair : pairs) {
            if (!pair.first.empty() && template_text.substr(i, pair.first.size()) == pair.first) {
                match = &pair;
                break;
            }
        }
        if (match == nullptr) {
            i = template_text.find('{', i + 1);
            continue;
        }
        if (i > done) plain(template_text.substr(done, i - done));
        value(*match);
        done = i + std::string_view(match->first).size();
        i = template_text.find('{', done);
    }
    if (done < template_text.size()) plain(template_text.substr(done));
}

void append_tpl(std::string& out, std::string_view template_text, std::span<const Replacement> pairs);
inline std::string tpl(std::string_view template_text, std::initializer_list<Replacement> pairs) {
    return tpl(template_text, std::span<const Replacement>(pairs.begin(), pairs.size()));
}
inline void append_tpl(std::string& out, std::string_view template_text, std::initializer_list<Replacement> pairs) {
    append_tpl(out, template_text, std::span<const Replacement>(pairs.begin(), pairs.size()));
}

// "<style>\n" + the style sheet + "\n</style>", or empty when unreadable.
std::string css_tag(const AssetResolver& resolver, const std::string& path);

}  // namespace vf::docs
