#pragma once

#include <string>
#include <vector>

#include "support/json.hpp"

namespace vf {

// A list of records as a pretty JSON array, each written by its write_json
// overload (found by argument-dependent lookup).
template <class T>
std::string to_pretty_json_array(const std::vector<T>& items) {
    std::string out;
    JsonWriter w(out);
    w.begin_array();
    for (const auto& item : items) write_json(w, item);
    w.end_array();
    return out;
}

}  // namespace vf
