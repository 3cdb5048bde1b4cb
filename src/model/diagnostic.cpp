/*
 * Fills one text per code at compile time, so as_str returns a view into a static table: index 0
 * gives n = 1 and "VFG-M001"; index 75 gives n = 76, digits '0', '7', '6' and "VFG-M076".
 */
#include "model/diagnostic.hpp"

#include <array>

namespace vf::model {

namespace {

constexpr std::array<std::array<char, 9>, ModelDiagnosticCode::kCount> make_code_texts() {
    std::array<std::array<char, 9>, ModelDiagnosticCode::kCount> texts{};
    for (std::size_t i = 0; i < ModelDiagnosticCode::kCount; ++i) {
        const std::size_t n = i + 1;
        texts[i] = {'V', 'F', 'G', '-', 'M', '0', '0', '0', '\0'};
        texts[i][5] = static_cast<char>('0' + n / 100);
        texts[i][6] = static_cast<char>('0' + n / 10 % 10);
        texts[i][7] = static_cast<char>('0' + n % 10);
    }
    return texts;
}

constexpr auto kCodeTexts = make_code_texts();

}  // namespace

// The length of 8 leaves out the trailing null character.
std::string_view ModelDiagnosticCode::as_str() const { return {kCodeTexts[value_].data(), 8}; }

}  // namespace vf::model
