#pragma once

#include <string>
#include <string_view>

#include "support/error.hpp"
#include "support/json.hpp"

namespace vf::yaml {

// Writes a JSON value as block-style YAML text (ending with a line feed):
// object members in stored order, strings whose plain form would read back as
// another kind (null, a boolean, a number) quoted, strings with a line feed in
// literal style. The text reads back to the same value. Fails only when the
// emitter does (for example on text that is not UTF-8).
Result<std::string> write_json_as_yaml(const Json& value);

// The YAML text of a mapping with the single entry `key`: `value`.
Result<std::string> write_single_entry_mapping(std::string_view key, const Json& value);

}  // namespace vf::yaml
