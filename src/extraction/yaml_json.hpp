#pragma once

#include "support/error.hpp"
#include "support/json.hpp"
#include "support/yaml.hpp"

namespace vf::extraction {

// Converts a YAML value to a JSON value, consuming it. Mappings become objects
// with members in written order (a string key as it is; an integer, boolean or
// finite float key as its text); a tagged value becomes a one-member object
// named after its tag; NaN and infinite floats become null. Fails with "key
// must be a string" for a null, collection or tagged key and with "float key
// must be finite (got NaN or +/-inf)" for a NaN or infinite key.
Result<Json> yaml_to_json(yaml::Value value);

// One row of the conversion for a scalar: null, boolean, integer, float (NaN
// and infinities become null) or string.
Json scalar_to_json(yaml::Value::Data&& data);

// The one-member object that stands for a tagged value.
Json tagged_to_json(std::string tag, Json value);

}  // namespace vf::extraction
