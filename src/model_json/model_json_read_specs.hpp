#pragma once

#include "model/model.hpp"
#include "support/json_read.hpp"

// The reading declarations of the two documents, for readers of model JSON
// that walk a document's text member by member (model_json_text.cpp).
namespace vf::model_json::detail {

const json_read::RecordSpec<model::CanonicalSystemModel>& model_document_spec();
const json_read::RecordSpec<model::CanonicalBuild>& build_spec();

}  // namespace vf::model_json::detail
