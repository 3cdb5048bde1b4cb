#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

#include "model/model.hpp"
#include "support/error.hpp"

namespace vf::model_json {

// Reading a model JSON file's text the way a reader of model JSON files judges
// it: a top-level object whose "type" member is the model document tag is a
// model document; otherwise one whose "model" member is an object with that
// "type" is a build envelope; any other JSON is not model JSON.
//
// The outcome is exactly that of parsing the text (parse_json, containers
// nested up to kMaxModelJsonDepth deep), judging the tree and reading it with
// the tree readers of model_json_read.hpp, errors included. A document laid out as the writers lay it out ("type" or
// "model" first, each member once) is read one record at a time without ever holding the whole text's tree; anything
// else takes the tree road.

// Containers may nest this deep in model JSON: deep enough for every document
// the writers produce, the deepest typed values included.
inline constexpr std::size_t kMaxModelJsonDepth = 256;

struct ModelJsonText {
    enum class Form { model_document, build_envelope, other };
    Form form = Form::other;
    // A build envelope whole; for a model document its model alone.
    model::CanonicalBuild build;
};

struct ModelJsonTextError {
    enum class Stage {
        parse,  // the text is not one JSON value: the parser's error
        read,   // the document's reader failed: the reader's error
    };
    Stage stage = Stage::parse;
    Error error;
};

std::variant<ModelJsonText, ModelJsonTextError> read_model_json_text(std::string_view text);

namespace detail {
// The record-at-a-time reading alone: nothing when it leaves the text to the
// tree road.
std::optional<ModelJsonText> read_model_json_by_walking(std::string_view text);
}  // namespace detail

}  // namespace vf::model_json
