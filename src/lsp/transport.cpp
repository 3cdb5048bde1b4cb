/*
 * Frames JSON-RPC messages for the language server protocol. MessageReader reads header lines
 * until a blank one, takes the Content-Length, reads exactly that many body bytes and parses them
 * as JSON, with limits on header line, header block and body size. write_message writes the same
 * framing with a compact body. DescriptorReadBuffer feeds bytes from a file descriptor and keeps
 * the errno of a failed read.
 */
#include "lsp/transport.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/json_parse.hpp"
#include "support/utf8.hpp"

namespace vf::lsp {

namespace {

constexpr std::string_view kLengthPrefix = "Content-Length:";

// An unsigned decimal with an optional leading '+', digits read from the left
// so that the first fault met is the one reported.
Result<std::uint64_t> parse_length(std::string_view text) {
    // "+12" gives 12, while "+", "-1" and "1a" are invalid digits, and an empty value has its own
    // message.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty()) return Error("invalid Content-Length: invalid digit found in string");
    }
    if (text.empty()) return Error("invalid Content-Length: cannot parse integer from empty string");
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return Error("invalid Content-Length: invalid digit found in string");
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // value * 10 + digit fits exactly when value <= (UINT64_MAX - digit) / 10: after
        // 1844674407370955161, a 6 fails and a 5 still fits.
        if (value > (UINT64_MAX - digit) / 10) {
            return Error("invalid Content-Length: number too large to fit in target type");
        }
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

DescriptorReadBuffer::int_type DescriptorReadBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // After a failed read, the buffer stays at end of input without retrying.
    if (error_ != 0) return traits_type::eof();
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error_ = errno;
        // Zero is end of file; a failure also reports end of file, with its errno kept.
        if (n <= 0) return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
        return traits_type::to_int_type(*gptr());
    }
}

bool MessageReader::read_line(std::string& line, std::size_t limit) {
    line.clear();
    // Stops once limit + 1 bytes are held, so read() can tell an overlong line by its size.
    while (line.size() <= limit) {
        const auto c = in_.sbumpc();
        // A partial last line without a line feed still counts as a line.
        if (c == std::char_traits<char>::eof()) return !line.empty();
        line.push_back(static_cast<char>(c));
        if (c == '\n') return true;
    }
    return true;
}

Result<std::optional<Json>> MessageReader::read() {
    std::optional<std::uint64_t> length;
    std::string line;
    bool first = true;
    std::size_t block = 0;
    while (true) {
        if (!read_line(line, kMaxHeaderLine)) {
            // End of input before any header byte is a clean stop; later, it is an error.
            if (first) return std::optional<Json>();
            return Error("incomplete LSP header");
        }
        first = false;
        if (line.size() > kMaxHeaderLine) {
            return Error("LSP header line exceeds the largest accepted length of " + std::to_string(kMaxHeaderLine) +
                         " bytes");
        }
        // Every header line, the blank one included, counts toward the block limit.
        block += line.size();
        if (block > kMaxHeaderBlock) {
            return Error("LSP header block exceeds the largest accepted length of " + std::to_string(kMaxHeaderBlock) +
                         " bytes");
        }
        if (!utf8::is_valid(line)) return Error(std::string(utf8::kInvalidUtf8Message));
        if (line == "\r\n" || line == "\n") break;
        // Other headers are ignored, the prefix is matched case-sensitively, and a repeated
        // Content-Length overrides the earlier one.
        if (line.starts_with(kLengthPrefix)) {
            std::string_view rest(line);
            rest.remove_prefix(kLengthPrefix.size());
            auto value = parse_length(utf8::trim(rest));
            if (!value) return std::move(value).error();
            length = *value;
        }
    }
    if (!length) return Error("missing Content-Length header");
    // The size is checked before the body buffer is allocated.
    if (*length > kMaxContentLength) {
        return Error("invalid Content-Length: " + std::to_string(*length) + " exceeds the largest accepted body of " +
                     std::to_string(kMaxContentLength) + " bytes");
    }
    std::string body(static_cast<std::size_t>(*length), '\0');
    const auto got = in_.sgetn(body.data(), static_cast<std::streamsize>(body.size()));
    if (got < static_cast<std::streamsize>(body.size())) return Error("failed to fill whole buffer");
    auto value = parse_json(body);
    if (!value) return std::move(value).error();
    return std::optional<Json>(std::move(value).value());
}

Status write_message(std::ostream& out, const Json& message) {
    const auto body = to_compact_json(message);
    // The length is the byte size of the compact body.
    out << "Content-Length: " << body.size() << "\r\n\r\n";
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.flush();
    if (!out) return Error("failed to write whole buffer");
    return {};
}

Json success(const Json& id, Json result) {
    Json out = Json::object();
    out["jsonrpc"] = "2.0";
    out["id"] = id;
    out["result"] = std::move(result);
    return out;
}

Json error_response(const Json& id, std::int64_t code, std::string_view message) {
    Json error = Json::object();
    error["code"] = code;
    error["message"] = std::string(message);
    Json out = Json::object();
    out["jsonrpc"] = "2.0";
    out["id"] = id;
    out["error"] = std::move(error);
    return out;
}

}  // namespace vf::lsp
