#pragma once

#include <string>
#include <string_view>

#include "rust_projection/model.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_read.hpp"

namespace vf::rust {

// The JSON form of the Rust projection model ("projection.json").
//
// Writing: records as objects with their fields in declaration order; a tagged
// union (item, method return, type) as one object whose first member is
// "kind", its variant's fields after it; unit enumerations as strings;
// "discriminant", "payload" and "ok" left out when absent, never null.

void write_rust_type(JsonWriter& w, const RustType& type);
void write_rust_function(JsonWriter& w, const RustFunction& function);
void write_rust_item(JsonWriter& w, const RustItem& item);
void write_projection_model(JsonWriter& w, const RustProjectionModel& model);

// The whole document as pretty JSON text, with no line end after the closing brace.
std::string projection_model_json(const RustProjectionModel& model);

// Reading. The value readers read one record, union or enumeration from a
// parsed value: members in any order, unknown members skipped, a repeated
// member "duplicate field `f`", a missing required one "missing field `f`",
// null for an optional one absent; a union's "kind" anywhere in its object.
// Errors carry no position; the document reader adds it.
using json_read::Reader;

Status read_rust_visibility(Reader& r, const Json& value, RustVisibility& out);
Status read_rust_receiver(Reader& r, const Json& value, RustReceiver& out);
Status read_rust_invocation(Reader& r, const Json& value, RustInvocation& out);
Status read_rust_type(Reader& r, const Json& value, RustType& out);
Status read_rust_field(Reader& r, const Json& value, RustField& out);
Status read_rust_enum_variant(Reader& r, const Json& value, RustEnumVariant& out);
Status read_rust_parameter(Reader& r, const Json& value, RustParameter& out);
Status read_rust_error_reference(Reader& r, const Json& value, RustErrorReference& out);
Status read_rust_function_return(Reader& r, const Json& value, RustFunctionReturn& out);
Status read_rust_function(Reader& r, const Json& value, RustFunction& out);
Status read_rust_item(Reader& r, const Json& value, RustItem& out);

// Reads the complete text of a projection.json file. The document is read
// member by member and its items one at a time, so the first problem in text
// order decides the error: a JSON syntax error carries the parser's message and
// position; every problem inside an item is placed at the end of that item; a
// missing "type" or "items" just after the document's closing brace; anything
// but white space after the document is "trailing characters". Each message
// ends with " at line N column M". The document's "type" is kept as read.
Result<RustProjectionModel> read_projection_model_json(std::string_view text);

}  // namespace vf::rust
