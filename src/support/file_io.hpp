#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

struct stat;

namespace vf {

// Largest file the tool reads as text.
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} * 1024 * 1024;

// The reason given for a path that names neither a regular file nor a
// directory (a FIFO, a device, a socket).
inline constexpr std::string_view kNotARegularFileMessage = "not a regular file";

// Which kinds of file a read takes.
enum class FileKinds : std::uint8_t {
    // Regular files only: anything else (a FIFO, a device, a socket) fails at
    // once, never waiting for a writer. For the files the program finds by
    // itself.
    Regular,
    // Also pipes and character devices, read as streams to their end: what a
    // user names on the command line may be `<(cat x)`, `/dev/stdin` or a
    // FIFO. Opening a FIFO waits for its writer, as the user asked.
    RegularOrStream,
};

// Reads a whole file as UTF-8 text. The error message is the system's reason
// (callers add their own context naming the path). Either way at most
// kMaxInputBytes are taken.
Result<std::string> read_text_file(const std::string& path, FileKinds kinds = FileKinds::Regular);

// Reads a whole file as bytes.
Result<std::string> read_binary_file(const std::string& path, FileKinds kinds = FileKinds::Regular);

// Whether `path` (its links followed) names a pipe or a character device.
bool is_stream_file(const std::string& path);

// What a name given on the command line leads to, as the system resolves it.
enum class NamedFileKind : std::uint8_t {
    Missing,  // nothing the system can reach
    Regular,
    Directory,
    Fifo,
    CharacterDevice,
    BlockDevice,
    Socket,
};

struct NamedFile {
    NamedFileKind kind = NamedFileKind::Missing;
    // The name is a descriptor's, of this process or another: `/dev/stdin`,
    // `/dev/fd/63`, `/proc/self/fd/N`, `/proc/<pid>/fd/N` or a link to one.
    // Such a name has no directory of its own.
    bool descriptor = false;
};

NamedFile inspect_named_file(const std::string& path);

// Writes `content` to `path`, creating or replacing it. The bytes go to a
// temporary file beside the target first, which is then renamed over it, so a
// failed write never leaves a truncated file. A missing parent directory is an
// error, not created.
Status write_file(const std::string& path, std::string_view content);

// The same for an output the user names, by AtomicFileWriter::open_output.
Status write_named_output_file(const std::string& path, std::string_view content);

// Writes a file in pieces with the same guarantee as write_file: the bytes go
// to a temporary file beside the target, in the directory opened once for
// it, which commit() renames over it there. A
// writer destroyed without a successful commit removes its temporary file, so
// a failure part-way leaves nothing behind.
class AtomicFileWriter {
public:
    // Creates the temporary file; fails with the system's reason.
    static Result<AtomicFileWriter> open(const std::string& path);

    // For an output the user names, judged on what the system opens for it.
    // A name of one of this process's descriptors (`/dev/stdout`,
    // `/proc/self/fd/N`, a link to one) is written through a duplicate of
    // that descriptor, at its position and with its flags, as a shell
    // redirection to it would be. Another name in /proc (another process's
    // descriptor) is written through that name: a regular file in place at
    // its end. Elsewhere the name's links are followed through the
    // directories that hold them, and the file they end at must be the one
    // the system opens for the name, or the name is refused as changed. A
    // regular file is then written beside, in the directory it lies in, and
    // replaced, keeping its owner, group and permissions (an owner or group
    // this user namespace does not map stays the writer's), so a link stays
    // a link; a file mounted over its name is written in place once the
    // whole output is ready. Any other file that exists and is not a
    // directory (a device, a FIFO, a socket) gets the bytes straight, never
    // replaced. Written straight, commit() only closes; a write that fails
    // is an error like any other.
    static Result<AtomicFileWriter> open_output(const std::string& path);

    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    Status append(std::string_view bytes);
    Status commit();

private:
    struct FileId {
        dev_t dev;
        ino_t ino;
    };

    AtomicFileWriter(int dir, std::string name, std::string temp, int fd)
        : dir_(dir), name_(std::move(name)), temp_(std::move(temp)), fd_(fd) {}
    // The mode a new file is created with (less the umask), as a shell
    // creates it; a replaced file's temporary is the writer's alone until
    // it has the replaced file's owner and mode.
    static constexpr mode_t kNewFileMode = 0666;
    static constexpr mode_t kPrivateMode = 0600;

    // Creates a temporary file for `name` (a file's name: callers refuse a
    // directory's) in the open directory `dir`, whose descriptor the writer
    // takes over, with `mode` (less the umask), open for reading and writing.
    static Result<AtomicFileWriter> beside(int dir, std::string name, mode_t mode);
    // Writes straight into the open file `fd` (no temporary, no rename).
    static AtomicFileWriter direct(int fd) { return AtomicFileWriter(-1, {}, {}, fd); }
    // Opens `name` in the open directory `dir` for writing with `flags`
    // added, provided it is still the file `probed` describes; `follow`
    // lets the system follow a link there (in /proc).
    static Result<AtomicFileWriter> open_same_file(int dir, const std::string& name, const struct stat& probed,
                                                   int flags, bool follow);
    // Puts the finished temporary's bytes, read through `from`, into the
    // replaced file itself.
    Status copy_over_replaced(int from);
    void discard();

    // The directory that the temporary file and the target lie in (O_PATH),
    // and their names there.
    int dir_ = -1;
    std::string name_;
    std::string temp_;
    int fd_ = -1;
    // The regular file being replaced, as judged.
    std::optional<FileId> replaced_;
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
