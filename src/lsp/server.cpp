/*
 * Runs a language server over a message stream: serve reads framed messages one at a time and
 * passes each to handle_message, which routes by method. The four text-document notifications
 * update the shared DocumentTable and publish that document's diagnostics. initialize and shutdown
 * are answered, exit only sets the flag that ends the loop, and other requests get an error
 * response. Documents are synchronised whole, so each stored text is a full copy. run_stdio
 * connects the loop to descriptors 0 and 1.
 */
#include "lsp/server.hpp"

#include <cstring>
#include <ext/stdio_filebuf.h>
#include <istream>
#include <ostream>
#include <string_view>

#include "lsp/diagnostics.hpp"
#include "lsp/transport.hpp"

namespace vf::lsp {

namespace {

// The value at a pointer of object member names ("/params/textDocument"), or
// null when a step is missing or not an object.
const Json* at(const Json& root, std::string_view pointer) {
    const Json* node = &root;
    while (!pointer.empty()) {
        // Each step drops the leading '/': "/params/textDocument" looks up "params", keeps
        // "/textDocument" and looks that up next; an empty pointer yields the root itself.
        pointer.remove_prefix(1);
        const auto slash = pointer.find('/');
        const auto name = pointer.substr(0, slash);
        if (!node->is_object()) return nullptr;
        const auto it = node->find(std::string(name));
        if (it == node->end()) return nullptr;
        node = &*it;
        pointer = slash == std::string_view::npos ? std::string_view() : pointer.substr(slash);
    }
    return node;
}

const std::string* string_at(const Json& root, std::string_view pointer) {
    const auto* value = at(root, pointer);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

const std::string* string_member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// A JSON integer that fits signed 64 bits; anything else is no version.
std::optional<std::int64_t> version_of(const Json& text_document) {
    if (!text_document.is_object()) return std::nullopt;
    const auto it = text_document.find("version");
    if (it == text_document.end()) return std::nullopt;
    // Signed integers pass directly, and unsigned ones only up to INT64_MAX, so floats, strings
    // and larger values give no version.
    if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

Status did_open(const Json& message, DocumentTable& documents, std::ostream& out) {
    const auto* document = at(message, "/params/textDocument");
    if (!document) return {};
    const auto* uri = string_member(*document, "uri");
    const auto* text = string_member(*document, "text");
    if (!uri || !text) return {};
    const auto version = version_of(*document);
    // The notification is built before the table changes and written after it, so the table holds
    // the new text even when the write fails.
    auto notification = publish_diagnostics(*uri, version, *text);
    documents.insert_or_assign(*uri, OpenDocument{version, *text});
    return write_message(out, notification);
}

Status did_change(const Json& message, DocumentTable& documents, std::ostream& out) {
    const auto* document = at(message, "/params/textDocument");
    if (!document) return {};
    const auto* uri = string_member(*document, "uri");
    if (!uri) return {};
    const auto version = version_of(*document);
    const auto* changes = at(message, "/params/contentChanges");
    if (!changes || !changes->is_array() || changes->empty()) return {};
    // With full sync each change carries the whole text, so only the last one matters.
    const auto* text = string_member(changes->back(), "text");
    if (!text) return {};
    auto notification = publish_diagnostics(*uri, version, *text);
    documents.insert_or_assign(*uri, OpenDocument{version, *text});
    return write_message(out, notification);
}

Status did_save(const Json& message, DocumentTable& documents, std::ostream& out) {
    const auto* uri = string_at(message, "/params/textDocument/uri");
    if (!uri) return {};
    const auto open = documents.find(*uri);
    // Saved text replaces the stored text but keeps the open version; a document that was not open
    // is stored with no version.
    if (const auto* text = string_at(message, "/params/text")) {
        std::optional<std::int64_t> version;
        if (open != documents.end()) version = open->second.version;
        documents.insert_or_assign(*uri, OpenDocument{version, *text});
        return write_message(out, publish_diagnostics(*uri, version, *text));
    }
    // Without text, the stored copy is checked again, and a save for an unknown document does
    // nothing.
    if (open == documents.end()) return {};
    return write_message(out, publish_diagnostics(*uri, open->second.version, open->second.text));
}

Status did_close(const Json& message, DocumentTable& documents, std::ostream& out) {
    const auto* uri = string_at(message, "/params/textDocument/uri");
    if (!uri) return {};
    const auto open = documents.find(*uri);
    if (open != documents.end()) documents.erase(open);
    // The clearing notification goes out even for a uri that was never open.
    return write_message(out, clear_diagnostics(*uri));
}

}  // namespace

Json initialize_result() {
    Json save = Json::object();
    // Asks for the text on save, which did_save prefers over the stored copy.
    save["includeText"] = true;
    Json sync = Json::object();
    sync["openClose"] = true;
    // Sync kind 1 is full-document sync, which did_change relies on.
    sync["change"] = 1;
    sync["save"] = std::move(save);
    Json capabilities = Json::object();
    // Matches the UTF-16 unit counts used for diagnostic ranges.
    capabilities["positionEncoding"] = "utf-16";
    capabilities["textDocumentSync"] = std::move(sync);
    Json info = Json::object();
    info["name"] = kServerName;
    info["version"] = kServerVersion;
    Json out = Json::object();
    out["capabilities"] = std::move(capabilities);
    out["serverInfo"] = std::move(info);
    return out;
}

Status handle_message(const Json& message, DocumentTable& documents, std::ostream& out, bool& exit) {
    const Json* id = nullptr;
    const std::string* method = nullptr;
    if (message.is_object()) {
        const auto id_it = message.find("id");
        if (id_it != message.end()) id = &*id_it;
        method = string_member(message, "method");
    }
    if (!method) {
        // -32600 answers a message that has an id but no string method; without an id, the message
        // is dropped.
        if (id) return write_message(out, error_response(*id, -32600, "Invalid Request"));
        return {};
    }
    const std::string_view name = *method;
    if (name == "textDocument/didOpen") return did_open(message, documents, out);
    if (name == "textDocument/didChange") return did_change(message, documents, out);
    if (name == "textDocument/didSave") return did_save(message, documents, out);
    if (name == "textDocument/didClose") return did_close(message, documents, out);
    // exit is checked before the id test, so it stops the loop whether or not an id was sent.
    if (name == "exit") {
        exit = true;
        return {};
    }
    // Other notifications, and initialized in any form, get no reply.
    if (!id || name == "initialized") return {};
    if (name == "initialize") return write_message(out, success(*id, initialize_result()));
    if (name == "shutdown") return write_message(out, success(*id, nullptr));
    return write_message(out, error_response(*id, -32601, "Method not found"));
}

Status serve(std::istream& in, std::ostream& out) {
    MessageReader reader(in);
    DocumentTable documents;
    bool exit = false;
    while (!exit) {
        auto message = reader.read();
        if (!message) return std::move(message).error();
        // An empty result is the end of input between messages, which is a normal stop.
        if (!*message) return {};
        if (auto status = handle_message(**message, documents, out, exit); !status) return status;
    }
    return {};
}

Status run_stdio() {
    // Streams over the standard descriptors, made only when a server runs (the
    // program keeps no global stream objects). Every message is flushed whole.
    constexpr std::size_t kBufferBytes = 64 * 1024;
    DescriptorReadBuffer input(0, kBufferBytes);
    __gnu_cxx::stdio_filebuf<char> output(1, std::ios::out, kBufferBytes);
    std::istream in(&input);
    std::ostream out(&output);
    auto served = serve(in, out);
    // A failed read looked like the end of the input to the reader: the
    // failure is what ended the server, whatever the reader made of it.
    if (input.read_error() != 0) {
        return Error(std::strerror(input.read_error())).context("failed to read standard input");
    }
    return served;
}

}  // namespace vf::lsp
