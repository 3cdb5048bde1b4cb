#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "support/error.hpp"
#include "support/json.hpp"

namespace vf::lsp {

// The name and version the server announces.
inline constexpr const char* kServerName = "vellumforge-language-server";
inline constexpr const char* kServerVersion = VF_VERSION;

// What the server keeps of an open document.
struct OpenDocument {
    std::optional<std::int64_t> version;
    std::string text;
};

// Open documents by uri, compared byte for byte.
using DocumentTable = std::map<std::string, OpenDocument, std::less<>>;

// The result of "initialize": the fixed capabilities and the server info.
Json initialize_result();

// Handles one message, writing any response or notification to `out`. Sets
// `exit` on the exit notification. Only a write failure is an error.
Status handle_message(const Json& message, DocumentTable& documents, std::ostream& out, bool& exit);

// The message loop: reads and handles messages until "exit" or the end of the
// input between messages. Returns the reading or writing error that stopped it.
Status serve(std::istream& in, std::ostream& out);

// serve() over standard input and output.
Status run_stdio();

}  // namespace vf::lsp
