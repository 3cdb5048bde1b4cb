#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vf::testing {

// A test name made from a case's text: the text itself when it is already a
// valid name, otherwise its position in the table and the text with every
// character other than an ASCII letter or digit written "_" (at most 40 of
// them), so that two texts that differ only in punctuation stay apart.
inline std::string case_label(std::size_t index, std::string_view text) {
    std::string label;
    bool changed = text.empty();
    for (const char c : text.substr(0, 40)) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        label += alnum ? c : '_';
        changed = changed || !alnum;
    }
    if (!changed && text.size() <= 40) return label;
    return std::to_string(index) + "_" + label;
}

inline std::string case_text(std::string_view text) { return std::string(text); }

inline std::string case_text(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

// Names each case of a parameterized suite: after its `name` member when it has
// one, else after the text itself (text parameters), else after the member
// `Member` (a text or a list of words), e.g. CaseName<&ArgCase::args>{}.
template <auto Member = nullptr>
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        if constexpr (requires { std::string_view(info.param.name); }) {
            return std::string(info.param.name);
        } else if constexpr (std::is_convertible_v<const Param&, std::string_view>) {
            return case_label(info.index, std::string_view(info.param));
        } else {
            static_assert(!std::is_null_pointer_v<decltype(Member)>, "name the member that labels the case");
            return case_label(info.index, case_text(info.param.*Member));
        }
    }
};

}  // namespace vf::testing
