#include "support/file_io.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "support/utf8.hpp"

namespace vf {

namespace {

Error system_error(int err) { return Error(std::strerror(err)); }

std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// What a file that is not a regular file reads as: a directory keeps the
// system's reason, anything else (a FIFO, a device, a socket) is refused,
// since reading it could block or never end.
Error not_regular(mode_t mode) {
    if (S_ISDIR(mode)) return system_error(EISDIR);
    return Error(std::string(kNotARegularFileMessage));
}

constexpr const char* kTooLargeMessage = "file is larger than the limit of 256 MiB";

// Reads what `fd` gives up to its end, at most kMaxInputBytes; closes it.
Result<std::string> read_to_end(int fd, std::size_t expected_size) {
    const auto fail = [fd](Error error) {
        ::close(fd);
        return error;
    };
    std::string data;
    data.reserve(expected_size);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(system_error(errno));
        }
        if (n == 0) break;
        if (data.size() + static_cast<std::size_t>(n) > kMaxInputBytes) return fail(Error(kTooLargeMessage));
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

// A descriptor's name in a /proc descriptor directory, spelled as the system
// spells it: decimal digits without a leading zero ("01" names nothing).
std::optional<int> descriptor_number(std::string_view name) {
    // Descriptor numbers stay below INT_MAX: nine digits always fit.
    if (name.empty() || name.size() > 9 || (name.size() > 1 && name.front() == '0')) return std::nullopt;
    int number = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

// An O_PATH descriptor, closed when it goes.
class PathHandle {
public:
    explicit PathHandle(int fd) : fd_(fd) {}
    PathHandle(const PathHandle&) = delete;
    PathHandle& operator=(const PathHandle&) = delete;
    ~PathHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the directory open as `dir` is this process's descriptor directory
// (or its thread's), whatever path led to it: it is compared with what
// /proc/self/fd and /proc/thread-self/fd lead to, so a pid namespace that
// numbers the process otherwise than /proc does changes nothing.
bool is_own_descriptor_directory(const struct stat& dir) {
    for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        const PathHandle handle(::open(own, O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (handle && ::fstat(handle.get(), &st) == 0 && same_file(st, dir)) return true;
    }
    return false;
}

// Where the ordinary links of a path's last component lead.
struct LinkEnd {
    // The last name of the chain (which need not exist).
    std::string path;
    // `path` lies in /proc: its links are the system's own (a descriptor's
    // link reads `pipe:[…]` or `/x (deleted)`), resolved by the system alone.
    bool in_proc = false;
    // `path` names a descriptor: a link of a /proc descriptor directory.
    bool descriptor = false;
    // That descriptor is this process's own: its number (the descriptor may
    // be closed).
    std::optional<int> own_descriptor;
};

// The end `path`, judged by the directory it lies in as the system resolves
// it: whether it is in /proc, and whether it is this process's descriptor
// directory.
// A name that exists there is a descriptor by its number; one that does not
// is only a closed descriptor of this process.
LinkEnd judged(const std::string& path, bool exists) {
    LinkEnd end;
    end.path = path;
    const PathHandle dir(::open(parent_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct statfs fs {};
    if (!dir || ::fstatfs(dir.get(), &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC) return end;
    end.in_proc = true;
    const auto slash = path.find_last_of('/');
    const auto number = descriptor_number(slash == std::string::npos ? std::string_view(path)
                                                                     : std::string_view(path).substr(slash + 1));
    struct stat st {};
    if (number && ::fstat(dir.get(), &st) == 0 && is_own_descriptor_directory(st)) end.own_descriptor = number;
    end.descriptor = exists ? number.has_value() : end.own_descriptor.has_value();
    return end;
}

// Follows the ordinary links of the path's last component, as the system
// does: a relative link is read from the link's own directory, and 40 links
// at most are followed. The walk stops at a name in /proc, whose links only
// the system can follow: the text of a descriptor's link is no path.
Result<LinkEnd> follow_links(const std::string& path) {
    constexpr int kMaxLinks = 40;
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            // A name that does not exist: a closed descriptor of this
            // process, or a new file.
            return judged(current, false);
        }
        if (!S_ISLNK(st.st_mode)) {
            LinkEnd end;
            end.path = current;
            return end;
        }
        if (LinkEnd end = judged(current, true); end.in_proc) return end;
        if (links == kMaxLinks) return system_error(ELOOP);
        std::string target(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) return system_error(errno);
        if (static_cast<std::size_t>(n) >= target.size()) return system_error(ENAMETOOLONG);
        target.resize(static_cast<std::size_t>(n));
        if (target.empty()) return system_error(ENOENT);
        if (target.front() != '/' && current.find('/') != std::string::npos) {
            const std::string dir = parent_of(current);
            target = (dir == "/" ? dir : dir + "/") + target;
        }
        current = std::move(target);
    }
}

bool is_stream(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode); }

// A pipe or a character device, opened as the user asked (a FIFO waits for
// its writer) and read as a stream: its size is not known beforehand.
Result<std::string> read_stream(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return system_error(errno);
    return read_to_end(fd, 0);
}

}  // namespace

NamedFile inspect_named_file(const std::string& path) {
    NamedFile file;
    auto end = follow_links(path);
    file.descriptor = end && end->descriptor;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return file;
    if (S_ISREG(st.st_mode)) {
        file.kind = NamedFileKind::Regular;
    } else if (S_ISDIR(st.st_mode)) {
        file.kind = NamedFileKind::Directory;
    } else if (S_ISFIFO(st.st_mode)) {
        file.kind = NamedFileKind::Fifo;
    } else if (S_ISCHR(st.st_mode)) {
        file.kind = NamedFileKind::CharacterDevice;
    } else if (S_ISBLK(st.st_mode)) {
        file.kind = NamedFileKind::BlockDevice;
    } else if (S_ISSOCK(st.st_mode)) {
        file.kind = NamedFileKind::Socket;
    }
    return file;
}

bool is_stream_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && is_stream(st.st_mode);
}

Result<std::string> read_binary_file(const std::string& path, FileKinds kinds) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return system_error(errno);
    if (kinds == FileKinds::RegularOrStream && is_stream(st.st_mode)) return read_stream(path);
    if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
    // Opened without blocking, since the file may have been replaced by a
    // FIFO since the check; the open file is checked again, then reads block.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return system_error(errno);
    const auto fail = [fd](Error error) {
        ::close(fd);
        return error;
    };
    if (::fstat(fd, &st) != 0) return fail(system_error(errno));
    if (!S_ISREG(st.st_mode)) return fail(not_regular(st.st_mode));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(system_error(errno));
    if (static_cast<std::size_t>(st.st_size) > kMaxInputBytes) return fail(Error(kTooLargeMessage));
    return read_to_end(fd, static_cast<std::size_t>(st.st_size));
}

Result<std::string> read_text_file(const std::string& path, FileKinds kinds) {
    auto data = read_binary_file(path, kinds);
    if (!data) return data;
    if (!utf8::is_valid(*data)) return Error(std::string(utf8::kInvalidUtf8Message));
    return data;
}

Result<AtomicFileWriter> AtomicFileWriter::open(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::string dir = parent_of(path);
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return system_error(EISDIR);
    const std::string prefix = dir == "." && slash == std::string::npos ? std::string() : dir + "/";
    const std::string pid = std::to_string(::getpid());
    // A name left behind by an earlier process of the same id is skipped.
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        std::string temp = prefix + temporary_sibling_name(name, ".tmp-" + pid + "-" + std::to_string(counter++));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return AtomicFileWriter(path, std::move(temp), fd);
        err = errno;
    }
    return system_error(err);
}

Result<AtomicFileWriter> AtomicFileWriter::open_output(const std::string& path) {
    auto end = follow_links(path);
    if (!end) return std::move(end).error();
    // Whatever this process has written to standard output comes first,
    // should the output lead there.
    static_cast<void>(std::fflush(stdout));
    if (end->own_descriptor) {
        // A descriptor the process holds is written as the shell writes a
        // redirection to it: through a duplicate, at its own position and
        // with its own flags, never truncated, reopened or replaced.
        const int fd = ::fcntl(*end->own_descriptor, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return system_error(errno);
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            ::close(fd);
            return system_error(EBADF);
        }
        return direct(path, fd);
    }
    // What the name leads to is asked of the system, which follows every
    // link, /proc's included; it is opened without access (which needs no
    // permission and never waits for a FIFO's reader) and judged on the open
    // file.
    const PathHandle probe(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!probe) {
        // A new file, beside the end of its links; nothing is created in /proc.
        if (errno == ENOENT && !end->in_proc) return open(end->path);
        return system_error(errno);
    }
    struct stat st {};
    if (::fstat(probe.get(), &st) != 0) return system_error(errno);
    if (S_ISDIR(st.st_mode)) return system_error(EISDIR);
    if (S_ISREG(st.st_mode)) {
        // A regular file that the links' text names is replaced by a new one
        // with its owner, group and permissions. Reached otherwise (another
        // process's descriptor, a file gone from its name), it is written in
        // place at its end, as that process's own `>>` would, so what it held
        // and what is written to it afterwards stay.
        struct stat named {};
        if (end->in_proc || ::stat(end->path.c_str(), &named) != 0 || !same_file(named, st)) {
            return open_same_file(path, st, O_APPEND);
        }
        auto writer = open(end->path);
        if (!writer) return writer;
        // Where the system refuses the owner to an unprivileged user, the
        // group alone may still be given; failing both, the file is the
        // writer's own.
        if (::fchown(writer->fd_, st.st_uid, st.st_gid) != 0) static_cast<void>(::fchown(writer->fd_, -1, st.st_gid));
        if (::fchmod(writer->fd_, st.st_mode & 0777) != 0) return system_error(errno);
        return writer;
    }
    // A FIFO, a device or a socket: that very file is opened for writing
    // (a FIFO waits for its reader) and written into.
    return open_same_file(path, st, 0);
}

Result<AtomicFileWriter> AtomicFileWriter::open_same_file(const std::string& path, const struct stat& probed,
                                                          int flags) {
    // Opened by name again, which needs no /proc; the file opened must be
    // the one judged, or the name changed in between.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
    if (fd < 0) return system_error(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return system_error(err);
    }
    if (!same_file(st, probed)) {
        ::close(fd);
        return Error("the file changed while it was being opened");
    }
    return direct(path, fd);
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : path_(std::move(other.path_)), temp_(std::move(other.temp_)), fd_(other.fd_) {
    other.fd_ = -1;
    other.temp_.clear();
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

Status AtomicFileWriter::append(std::string_view bytes) {
    if (fd_ < 0) return system_error(EBADF);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            discard();
            return system_error(err);
        }
        written += static_cast<std::size_t>(n);
    }
    return {};
}

Status AtomicFileWriter::commit() {
    if (fd_ < 0) return system_error(EBADF);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        discard();
        return system_error(err);
    }
    // Written straight into the file: nothing to put in place.
    if (temp_.empty()) return {};
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        discard();
        return system_error(err);
    }
    temp_.clear();
    return {};
}

std::string temporary_sibling_name(std::string_view name, std::string_view suffix) {
    constexpr std::size_t kKeptBytes = 64;
    std::size_t keep = std::min(name.size(), kKeptBytes);
    // Back to the start of a UTF-8 sequence, so the cut never splits a character.
    if (keep < name.size()) {
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    }
    std::string out;
    out.reserve(1 + keep + suffix.size());
    out += '.';
    out.append(name.substr(0, keep));
    out.append(suffix);
    return out;
}

namespace {

Status write_whole(Result<AtomicFileWriter> file, std::string_view content) {
    if (!file) return std::move(file).error();
    if (auto status = file->append(content); !status) return status;
    return file->commit();
}

}  // namespace

Status write_file(const std::string& path, std::string_view content) {
    return write_whole(AtomicFileWriter::open(path), content);
}

Status write_named_output_file(const std::string& path, std::string_view content) {
    return write_whole(AtomicFileWriter::open_output(path), content);
}

Status write_standard_output(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return {};
    return system_error(errno).context("failed to write standard output");
}

Status flush_standard_output() {
    if (std::fflush(stdout) == 0) return {};
    return system_error(errno).context("failed to write standard output");
}

void write_standard_error(std::string_view text) {
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
    static_cast<void>(std::fflush(stderr));
}

}  // namespace vf
