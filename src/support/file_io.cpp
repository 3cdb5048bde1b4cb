#include "support/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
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

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `dir` is the directory of this process's (or one of its threads')
// descriptors: /proc/self/fd, /dev/fd and /proc/thread-self/fd all resolve to
// /proc/<pid>/fd or /proc/<pid>/task/<tid>/fd.
bool is_own_descriptor_directory(const std::string& dir) {
    char resolved[PATH_MAX];
    if (::realpath(dir.c_str(), resolved) == nullptr) return false;
    std::string_view rest(resolved);
    const std::string own = "/proc/" + std::to_string(::getpid());
    if (!rest.starts_with(own)) return false;
    rest.remove_prefix(own.size());
    if (rest == "/fd") return true;
    constexpr std::string_view kTask = "/task/";
    if (!rest.starts_with(kTask)) return false;
    rest.remove_prefix(kTask.size());
    const auto slash = rest.find('/');
    return slash != std::string_view::npos && all_digits(rest.substr(0, slash)) && rest.substr(slash) == "/fd";
}

// The descriptor number a path names directly (`/proc/self/fd/3`,
// `/dev/fd/3`), without following a link of its last component.
std::optional<int> descriptor_number(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    // Descriptor numbers stay below INT_MAX: nine digits always fit.
    if (!all_digits(name) || name.size() > 9) return std::nullopt;
    if (!is_own_descriptor_directory(parent_of(path))) return std::nullopt;
    int number = 0;
    for (const char c : name) number = number * 10 + (c - '0');
    return number;
}

// Where the links of a path's last component lead: the path they end at
// (which need not exist), or the descriptor of this process they name.
struct LinkEnd {
    std::string path;
    std::optional<int> descriptor;
};

// Follows the links of the path's last component, as the system does: a
// relative link is read from the link's own directory, and 40 links at most
// are followed. The walk stops at a name of one of this process's
// descriptors (`/dev/stdout` leads to `/proc/self/fd/1`), whose own link only
// tells what the descriptor was opened as.
Result<LinkEnd> follow_links(const std::string& path) {
    constexpr int kMaxLinks = 40;
    std::string current = path;
    for (int links = 0;; ++links) {
        if (auto descriptor = descriptor_number(current)) return LinkEnd{current, descriptor};
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return LinkEnd{current, std::nullopt};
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

std::optional<int> named_descriptor(const std::string& path) {
    auto end = follow_links(path);
    return end ? end->descriptor : std::nullopt;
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
    if (end->descriptor) {
        // A descriptor the process holds is written as the shell writes a
        // redirection to it: through a duplicate, at its own position and
        // with its own flags, never truncated, reopened or replaced.
        const int fd = ::fcntl(*end->descriptor, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return system_error(errno);
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            ::close(fd);
            return system_error(EBADF);
        }
        return direct(path, fd);
    }
    // The file at the end of the links is opened without access (which needs
    // no permission and never waits for a FIFO's reader) and judged on the
    // open file, so a path changed in between cannot mislead the choice.
    const int probe = ::open(end->path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0) {
        if (errno == ENOENT) return open(end->path);  // a new file
        return system_error(errno);
    }
    struct stat st {};
    if (::fstat(probe, &st) != 0) {
        const int err = errno;
        ::close(probe);
        return system_error(err);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(probe);
        return system_error(EISDIR);
    }
    if (S_ISREG(st.st_mode)) {
        // Replaced by a new file that keeps the old one's permissions.
        ::close(probe);
        auto writer = open(end->path);
        if (writer && ::fchmod(writer->fd_, st.st_mode & 0777) != 0) return system_error(errno);
        return writer;
    }
    // A FIFO, a device or a socket: that very file is opened for writing
    // (a FIFO waits for its reader) and written into.
    const std::string reopen = "/proc/self/fd/" + std::to_string(probe);
    const int fd = ::open(reopen.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    const int err = errno;
    ::close(probe);
    if (fd < 0) return system_error(err);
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
