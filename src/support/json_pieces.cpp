#include "support/json_pieces.hpp"

namespace vf {

JsonPieces::JsonPieces(TextSink sink, std::size_t piece_size)
    : sink_(std::move(sink)), piece_size_(piece_size), writer_(buffer_) {
    buffer_.reserve(piece_size_ + piece_size_ / 4);
}

bool JsonPieces::flush_if_full() {
    if (!status_) return false;
    if (buffer_.size() < piece_size_) return true;
    status_ = sink_(buffer_);
    buffer_.clear();
    return status_.ok();
}

Status JsonPieces::finish() {
    if (!status_) return status_;
    status_ = sink_(buffer_);
    buffer_.clear();
    return status_;
}

}  // namespace vf
