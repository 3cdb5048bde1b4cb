#pragma once

#include "model/model.hpp"
#include "support/error.hpp"

namespace vf::model_json {

// Checks that every element reference and every type-reference index held by a
// model lies inside its list ("elements", "type_references"). A model read from
// JSON takes its numbers as they stand; a consumer calls this before it follows
// any of them, and reports the first number outside its list as an error of
// the input, for example
//     "element reference 7 in relationships[2].object lies outside the model's 5 elements".
// Whether references agree with the ids beside them is not checked.
Status check_references(const model::CanonicalSystemModel& model);

}  // namespace vf::model_json
