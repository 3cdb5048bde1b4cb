/*
 * TraceBuilder receives every NodeBuilder callback and appends one newline-ended line for each to
 * its public trace string, in the order the calls arrive. So a reader's whole output becomes one
 * string to compare after the read returns. Keys print their shape kind and depth. Scalars,
 * collection starts and aliases also print their mark as line:column together with the place's
 * depth and key flag. Scalars use the same type-marked forms as the value tests, and any
 * non-scalar alternative is shown only by the word "collection".
 */
#pragma once
// A node builder that writes down every node it receives, one line each, so
// that two readings of one text can be compared whole.

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "support/yaml.hpp"

namespace vf::yaml {

class TraceBuilder final : public NodeBuilder {
public:
    // Nothing ever clears trace, so each builder should serve a single read.
    std::string trace;

    // The key kind is printed as its enum's integer value, so the trace changes if the enumerators
    // are reordered. Both readers' traces still stay comparable.
    void key(const KeyShape& shape, std::size_t depth) override {
        line("key " + std::to_string(static_cast<int>(shape.kind)) + (shape.tagged ? " tagged" : "") + " d" +
             std::to_string(depth));
    }
    void scalar(Value::Data&& data, std::string_view tag, Mark mark, const Place& place) override {
        line("scalar " + show(data) + " !" + std::string(tag) + at(mark, place));
    }
    void begin(bool mapping, std::string_view tag, Mark mark, const Place& place) override {
        line(std::string(mapping ? "mapping" : "sequence") + " !" + std::string(tag) + at(mark, place));
    }
    void end() override { line("end"); }
    void anchor(std::size_t id) override { line("anchor " + std::to_string(id)); }
    void alias(std::size_t id, Mark mark, const Place& place) override {
        line("alias " + std::to_string(id) + at(mark, place));
    }

private:
    // Every entry, including "end", ends in '\n', so two traces match only when their call
    // sequences match exactly.
    void line(const std::string& text) { trace.append(text).push_back('\n'); }

    static std::string at(Mark mark, const Place& place) {
        return " @" + std::to_string(mark.line) + ":" + std::to_string(mark.column) + " d" +
               std::to_string(place.depth) + (place.key ? " key" : "");
    }

    // Unlike the value tests' show, NaN and infinity get no special words and are spelled by
    // snprintf. Both readers go through this same function, so the comparison still holds. A
    // 40-byte buffer is enough for %.17g output.
    static std::string show(const Value::Data& data) {
        return std::visit(
            [](const auto& x) -> std::string {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, Null>) {
                    return "~";
                } else if constexpr (std::is_same_v<T, bool>) {
                    return x ? "b:true" : "b:false";
                } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                    return "u:" + std::to_string(x);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    return "i:" + std::to_string(x);
                } else if constexpr (std::is_same_v<T, double>) {
                    char text[40];
                    std::snprintf(text, sizeof text, "%.17g", x);
                    return std::string("f:") + text;
                } else if constexpr (std::is_same_v<T, std::string>) {
                    return "s:\"" + x + "\"";
                } else {
                    // Sequence, Mapping and tagged alternatives all collapse to one word. Their
                    // contents arrive later through begin, end and further calls.
                    return "collection";
                }
            },
            data);
    }
};

}  // namespace vf::yaml
