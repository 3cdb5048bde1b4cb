#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/json.hpp"

namespace vf::lsp {

// The largest body length accepted in a Content-Length header (64 MiB); the
// body is buffered whole, so a larger declared length is refused before
// anything is allocated.
inline constexpr std::uint64_t kMaxContentLength = std::uint64_t{64} * 1024 * 1024;

// The longest header line, line end included (8 KiB), and the longest header
// block of one message, blank line included (64 KiB). Headers are read line by
// line into memory, so input past either limit is refused before it is kept.
inline constexpr std::size_t kMaxHeaderLine = std::size_t{8} * 1024;
inline constexpr std::size_t kMaxHeaderBlock = std::size_t{64} * 1024;

// Reads framed messages: header lines up to a blank line, a Content-Length
// header giving the body size, then the body as one JSON value.
class MessageReader {
public:
    explicit MessageReader(std::istream& in) : in_(*in.rdbuf()) {}

    // The next message's body; nullopt at the end of the input between messages.
    Result<std::optional<Json>> read();

private:
    // One line with its line feed (the last line of the input may lack it);
    // false at the end of the input. Reading stops after `limit` bytes, so a
    // line of more than `limit` bytes comes back as its first `limit` + 1.
    bool read_line(std::string& line, std::size_t limit);

    std::streambuf& in_;
};

// A read buffer over a file descriptor that keeps the reason of a failed read:
// a standard stream buffer takes a failed read (a closed descriptor, an I/O
// error) for the end of the input, which would end the server as if the
// editor had closed it.
class DescriptorReadBuffer : public std::streambuf {
public:
    DescriptorReadBuffer(int fd, std::size_t buffer_bytes) : fd_(fd), buffer_(buffer_bytes) {}

    // The errno of the read that failed; 0 while every read has succeeded.
    int read_error() const { return error_; }

protected:
    int_type underflow() override;

private:
    int fd_;
    int error_ = 0;
    std::vector<char> buffer_;
};

// Writes one message: "Content-Length: N\r\n\r\n" and the compact JSON body,
// then flushes.
Status write_message(std::ostream& out, const Json& message);

// {"jsonrpc":"2.0","id":id,"result":result}.
Json success(const Json& id, Json result);
// {"jsonrpc":"2.0","id":id,"error":{"code":code,"message":message}}.
Json error_response(const Json& id, std::int64_t code, std::string_view message);

}  // namespace vf::lsp
