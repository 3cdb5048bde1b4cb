#pragma once

#include <string>
#include <string_view>

#include "support/error.hpp"

namespace vf {

// Largest file the tool reads as text.
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} * 1024 * 1024;

// The reason given for a path that names neither a regular file nor a
// directory (a FIFO, a device, a socket).
inline constexpr std::string_view kNotARegularFileMessage = "not a regular file";

// Reads a whole file as UTF-8 text. The error message is the system's reason
// (callers add their own context naming the path). Only regular files are
// read: anything else fails at once, never waiting for a writer.
Result<std::string> read_text_file(const std::string& path);

// Reads a whole regular file as bytes.
Result<std::string> read_binary_file(const std::string& path);

// Writes `content` to `path`, creating or replacing it. The bytes go to a
// temporary file beside the target first, which is then renamed over it, so a
// failed write never leaves a truncated file. A missing parent directory is an
// error, not created.
Status write_file(const std::string& path, std::string_view content);

// Writes a file in pieces with the same guarantee as write_file: the bytes go
// to a temporary file beside the target, which commit() renames over it. A
// writer destroyed without a successful commit removes its temporary file, so
// a failure part-way leaves nothing behind.
class AtomicFileWriter {
public:
    // Creates the temporary file; fails with the system's reason.
    static Result<AtomicFileWriter> open(const std::string& path);

    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    Status append(std::string_view bytes);
    Status commit();

private:
    AtomicFileWriter(std::string path, std::string temp, int fd)
        : path_(std::move(path)), temp_(std::move(temp)), fd_(fd) {}
    void discard();

    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

// The name of a hidden temporary file or directory beside one called `name`:
// "." + `name` cut to its first 64 bytes (at a character boundary) + `suffix`.
// A name may take the whole 255 bytes a directory entry allows, so the
// temporary names made from it are bounded instead of growing with it.
std::string temporary_sibling_name(std::string_view name, std::string_view suffix);

// Standard output and standard error, written through the C library's streams:
// the program keeps no C++ stream objects, whose set-up every run would pay
// for at start. A failed write of standard output (a full disk, a closed
// pipe) is an error with the system's reason, so a command whose result was
// lost does not report success.
Status write_standard_output(std::string_view text);
Status flush_standard_output();
// Best effort: there is nowhere left to report a failure to write an error.
void write_standard_error(std::string_view text);

}  // namespace vf
