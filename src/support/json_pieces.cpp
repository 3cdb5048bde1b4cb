/*
 * Buffers text and hands it to a sink a piece at a time, remembering the sink's first failure;
 * JsonPieces routes a JsonWriter's text through such a buffer.
 */
#include "support/json_pieces.hpp"

namespace vf {

TextPieces::TextPieces(TextSink sink, std::size_t piece_size) : sink_(std::move(sink)), piece_size_(piece_size) {
    buffer_.reserve(piece_size_ + piece_size_ / 4);
}

bool TextPieces::flush_if_full() {
    if (buffer_.size() < piece_size_) return status_.ok();
    // The buffer is cleared even after a failure, so dropped text never piles up.
    if (status_) status_ = sink_(buffer_);
    buffer_.clear();
    return status_.ok();
}

Status TextPieces::finish() {
    if (!status_) return status_;
    if (!buffer_.empty()) status_ = sink_(buffer_);
    buffer_.clear();
    return status_;
}

JsonPieces::JsonPieces(TextSink sink, std::size_t piece_size)
    : pieces_(std::move(sink), piece_size), writer_(pieces_) {}

}  // namespace vf
