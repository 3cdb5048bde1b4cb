#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "support/error.hpp"
#include "support/json.hpp"

namespace vf {

// Receives the pieces of a text in order; a failure stops the writing.
using TextSink = std::function<Status(std::string_view)>;

// The size of the pieces that writers hand to a sink unless told otherwise.
inline constexpr std::size_t kJsonPieceSize = std::size_t{1} << 20;

// Text gathered for a sink in pieces of about `piece_size` bytes, so a large
// output never needs its whole text in memory: append to `buffer()`, call
// `flush_if_full()` between units, and `finish()` at the end.
class TextPieces {
public:
    explicit TextPieces(TextSink sink, std::size_t piece_size = kJsonPieceSize);
    TextPieces(const TextPieces&) = delete;
    TextPieces& operator=(const TextPieces&) = delete;

    std::string& buffer() { return buffer_; }

    // Hands the text gathered so far to the sink once it has reached the
    // piece size. False once the sink has failed: the writing should stop;
    // text gathered after the failure is dropped, never handed on.
    bool flush_if_full();

    // Hands out the rest; returns the sink's first failure, if any.
    Status finish();

private:
    TextSink sink_;
    std::size_t piece_size_;
    std::string buffer_;
    Status status_;
};

// A JsonWriter whose text goes to a sink in pieces of about `piece_size`
// bytes, cut between the records of its record containers. After a failure
// of the sink the rest of the text is dropped.
class JsonPieces {
public:
    explicit JsonPieces(TextSink sink, std::size_t piece_size = kJsonPieceSize);
    JsonPieces(const JsonPieces&) = delete;
    JsonPieces& operator=(const JsonPieces&) = delete;

    JsonWriter& writer() { return writer_; }

    // Hands out the rest; returns the sink's first failure, if any.
    Status finish() { return pieces_.finish(); }

private:
    TextPieces pieces_;
    JsonWriter writer_;
};

// The text that `write` writes into a pretty JsonWriter, handed to `sink` in
// pieces of about `piece_size` bytes; returns the sink's first failure, if any.
template <class Write>
Status write_json_in_pieces(const TextSink& sink, std::size_t piece_size, Write&& write) {
    JsonPieces pieces(sink, piece_size);
    write(pieces.writer());
    return pieces.finish();
}

}  // namespace vf
