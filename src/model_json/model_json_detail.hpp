#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "model_json/model_json.hpp"

// Helpers shared by the model JSON writers.
namespace vf::model_json::detail {

// A value under `key`.
template <class T>
void write_member(JsonWriter& w, std::string_view key, const T& value) {
    w.key(key);
    write_json(w, value);
}

// A value under `key`, left out when absent.
template <class T>
void write_member_if_any(JsonWriter& w, std::string_view key, const std::optional<T>& value) {
    if (value) write_member(w, key, *value);
}

// A list under `key`, written even when empty.
template <class T>
void write_list(JsonWriter& w, std::string_view key, const std::vector<T>& list) {
    w.key(key).begin_array();
    for (const auto& item : list) write_json(w, item);
    w.end_array();
}

// A list under `key`, left out when empty.
template <class T>
void write_list_if_any(JsonWriter& w, std::string_view key, const std::vector<T>& list) {
    if (!list.empty()) write_list(w, key, list);
}

// A type-reference index under `key`.
inline void write_type_reference(JsonWriter& w, std::string_view key, model::TypeReferenceIndex index) {
    w.key(key).unsigned_integer(index);
}

}  // namespace vf::model_json::detail
