#pragma once

#include <string>
#include <vector>

#include "support/json.hpp"

namespace vf {

// A list of records as a pretty JSON array, each written by `write_item(w, item)`.
template <class T, class Write>
std::string to_pretty_json_array(const std::vector<T>& items, Write write_item) {
    std::string out;
    JsonWriter w(out);
    w.begin_array();
    for (const auto& item : items) write_item(w, item);
    w.end_array();
    return out;
}

// A list of records as a pretty JSON array, each written by its write_json
// overload (found by argument-dependent lookup).
template <class T>
std::string to_pretty_json_array(const std::vector<T>& items) {
    return to_pretty_json_array(items, [](JsonWriter& w, const T& item) { write_json(w, item); });
}

}  // namespace vf
