#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/source_span.hpp"

namespace vf::model {

// The code of a model diagnostic: "VFG-M001" to "VFG-M076" in this order.
class ModelDiagnosticCode {
public:
    enum Value : std::uint8_t {
        M001,
        M002,
        M003,
        M004,
        M005,
        M006,
        M007,
        M008,
        M009,
        M010,
        M011,
        M012,
        M013,
        M014,
        M015,
        M016,
        M017,
        M018,
        M019,
        M020,
        M021,
        M022,
        M023,
        M024,
        M025,
        M026,
        M027,
        M028,
        M029,
        M030,
        M031,
        M032,
        M033,
        M034,
        M035,
        M036,
        M037,
        M038,
        M039,
        M040,
        M041,
        M042,
        M043,
        M044,
        M045,
        M046,
        M047,
        M048,
        M049,
        M050,
        M051,
        M052,
        M053,
        M054,
        M055,
        M056,
        M057,
        M058,
        M059,
        M060,
        M061,
        M062,
        M063,
        M064,
        M065,
        M066,
        M067,
        M068,
        M069,
        M070,
        M071,
        M072,
        M073,
        M074,
        M075,
        M076,
    };
    static constexpr std::size_t kCount = 76;

    constexpr ModelDiagnosticCode(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The eight-character code text, "VFG-M" and the 1-based position in three digits.
    std::string_view as_str() const;

private:
    Value value_;
};

// A coded problem found while building the model. Every one is an error.
struct ModelDiagnostic {
    ModelDiagnosticCode code;
    std::string message;
    // The element (or relationship label) concerned; absent for problems of the
    // unit as a whole and of declarations without a usable id.
    std::optional<std::string> element_id;
    std::optional<SourceSpan> source;

    friend bool operator==(const ModelDiagnostic&, const ModelDiagnostic&) = default;
};

}  // namespace vf::model
