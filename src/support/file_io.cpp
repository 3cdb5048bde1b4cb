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
#include <utility>

#include "support/utf8.hpp"

namespace vf {

namespace {

Error system_error(int err) { return Error(std::strerror(err)); }

// What a file that is not a regular file reads as: a directory keeps the
// system's reason, anything else (a FIFO, a device, a socket) is refused,
// since reading it could block or never end.
Error not_regular(mode_t mode) {
    if (S_ISDIR(mode)) return system_error(EISDIR);
    return Error(std::string(kNotARegularFileMessage));
}

constexpr const char* kTooLargeMessage = "file is larger than the limit of 256 MiB";

// An output's name that led elsewhere while it was being judged.
constexpr const char* kChangedMessage = "the file changed while it was being opened";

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

// A descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the directory open as `dir` is this process's descriptor directory
// (or its thread's), whatever path led to it: it is compared with what
// /proc/self/fd and /proc/thread-self/fd lead to, so a pid namespace that
// numbers the process otherwise than /proc does changes nothing.
bool is_own_descriptor_directory(const struct stat& dir) {
    for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        const Descriptor handle(::open(own, O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (handle && ::fstat(handle.get(), &st) == 0 && same_file(st, dir)) return true;
    }
    return false;
}

// Where the ordinary links of a path's last component lead: the directory
// that holds the last name of the chain, kept open, and that name. Every
// later step (judging the file, creating a temporary beside it, renaming it
// into place) acts inside that directory, so a directory renamed or
// exchanged meanwhile cannot send any of them elsewhere.
struct LinkEnd {
    Descriptor dir;  // O_PATH
    // The last name of the chain, in `dir` (which need not exist). Empty
    // for "/", "." or ".." elsewhere.
    std::string name;
    // The text ended in a slash ("out/"): whatever `name` is, or if it is
    // nothing, the system never makes a file of it.
    bool trailing_slash = false;
    // What `name` is in `dir`, not followed, when it exists.
    std::optional<struct stat> entry;
    // `dir` lies in /proc: its links are the system's own (a descriptor's
    // link reads `pipe:[…]` or `/x (deleted)`), resolved by the system alone.
    bool in_proc = false;
    // `name` is a descriptor's: a link of a /proc descriptor directory.
    bool descriptor = false;
    // That descriptor is this process's own: its number (the descriptor may
    // be closed).
    std::optional<int> own_descriptor;

    bool names_a_directory_only() const { return trailing_slash || name.empty() || name == "." || name == ".."; }
};

// Opens the directory part of `text` (relative to `base`, as a link's text
// is read from the link's own directory) and leaves the last component in
// `end.name`. Trailing slashes are no part of that component ("nd/" is "nd"
// in "."), so a directory's name is judged in the directory that holds it,
// as the system judges it, whether or not it exists.
Status open_directory_of(int base, std::string_view text, LinkEnd& end) {
    end.trailing_slash = false;
    while (text.size() > 1 && text.back() == '/') {
        text.remove_suffix(1);
        end.trailing_slash = true;
    }
    const auto slash = text.find_last_of('/');
    std::string dir = slash == std::string_view::npos ? std::string(".") : std::string(text.substr(0, slash));
    if (dir.empty()) dir = "/";
    end.name = slash == std::string_view::npos ? std::string(text) : std::string(text.substr(slash + 1));
    end.dir = Descriptor(::openat(base, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!end.dir) return system_error(errno);
    return {};
}

// Whether `end.dir` lies in /proc, and what its name is there: a name that
// exists is a descriptor by its number; one that does not is only a closed
// descriptor of this process.
void judge_in_proc(LinkEnd& end) {
    struct statfs fs {};
    if (::fstatfs(end.dir.get(), &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC) return;
    end.in_proc = true;
    const auto number = descriptor_number(end.name);
    struct stat st {};
    if (number && ::fstat(end.dir.get(), &st) == 0 && is_own_descriptor_directory(st)) end.own_descriptor = number;
    if (::fstatat(end.dir.get(), end.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) end.entry = st;
    end.descriptor = end.entry ? number.has_value() : end.own_descriptor.has_value();
}

// Follows the ordinary links of the path's last component, as the system
// does: a relative link is read from the link's own directory, and 40 links
// at most are followed. Each step opens the directory it reads in, so no
// path is ever spelled by joining links' texts (which may pass the system's
// limit on a name's length where the system itself still resolves them).
// The walk stops at a name in /proc, whose links only the system can
// follow: the text of a descriptor's link is no path.
Result<LinkEnd> follow_links(const std::string& path) {
    constexpr int kMaxLinks = 40;
    LinkEnd end;
    if (auto opened = open_directory_of(AT_FDCWD, path, end); !opened) return std::move(opened).error();
    for (int links = 0;; ++links) {
        if (end.names_a_directory_only()) return end;
        judge_in_proc(end);
        if (end.in_proc) return end;
        struct stat st {};
        if (::fstatat(end.dir.get(), end.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A name that does not exist: a new file.
            if (errno == ENOENT) return end;
            return system_error(errno);
        }
        if (!S_ISLNK(st.st_mode)) {
            end.entry = st;
            return end;
        }
        if (links == kMaxLinks) return system_error(ELOOP);
        std::string target(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlinkat(end.dir.get(), end.name.c_str(), target.data(), target.size());
        if (n < 0) {
            // The link just judged is gone or no longer a link: the
            // directory's owner replaced it meanwhile.
            if (errno == EINVAL || errno == ENOENT) return Error(kChangedMessage);
            return system_error(errno);
        }
        if (static_cast<std::size_t>(n) >= target.size()) return system_error(ENAMETOOLONG);
        target.resize(static_cast<std::size_t>(n));
        if (target.empty()) return system_error(ENOENT);
        LinkEnd next;
        if (auto opened = open_directory_of(end.dir.get(), target, next); !opened) return std::move(opened).error();
        end = std::move(next);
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

namespace {

// The ids the system shows for an owner or a group that this user namespace
// does not map (/proc/sys/fs/overflowuid and overflowgid), or nothing where
// every id is mapped, as in the initial namespace, so that no id can be one.
// Giving a file to such an id would give it, outside, to whoever holds it
// there: neither its owner nor the writer.
std::optional<long> unmapped_id_shown(const char* map, const char* overflow) {
    std::FILE* file = std::fopen(map, "re");
    if (file == nullptr) return std::nullopt;
    unsigned long long inside = 0, outside = 0, count = 0, mapped = 0;
    while (std::fscanf(file, "%llu %llu %llu", &inside, &outside, &count) == 3) mapped += count;
    std::fclose(file);
    if (mapped >= 4294967295ULL) return std::nullopt;
    long id = 65534;
    if (std::FILE* shown = std::fopen(overflow, "re"); shown != nullptr) {
        if (std::fscanf(shown, "%ld", &id) != 1) id = 65534;
        std::fclose(shown);
    }
    return id;
}

// Gives the new file `fd` the owner and group of the file it replaces. Where
// the system refuses the owner to an unprivileged user, the group alone may
// still be given; failing both, and for ids this namespace does not map, the
// file keeps the writer's.
void give_owner(int fd, const struct stat& replaced) {
    static const std::optional<long> unmapped_uid = unmapped_id_shown("/proc/self/uid_map", "/proc/sys/fs/overflowuid");
    static const std::optional<long> unmapped_gid = unmapped_id_shown("/proc/self/gid_map", "/proc/sys/fs/overflowgid");
    const uid_t uid =
        unmapped_uid && static_cast<long>(replaced.st_uid) == *unmapped_uid ? static_cast<uid_t>(-1) : replaced.st_uid;
    const gid_t gid =
        unmapped_gid && static_cast<long>(replaced.st_gid) == *unmapped_gid ? static_cast<gid_t>(-1) : replaced.st_gid;
    if (uid == static_cast<uid_t>(-1) && gid == static_cast<gid_t>(-1)) return;
    if (::fchown(fd, uid, gid) != 0 && gid != static_cast<gid_t>(-1)) static_cast<void>(::fchown(fd, -1, gid));
}

// Writes all of `bytes` to `fd`; 0, or the system's error number.
int write_all(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

Result<AtomicFileWriter> AtomicFileWriter::beside(int dir, std::string name, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    Descriptor owned_dir(dir);
    if (!owned_dir) return system_error(EBADF);
    const std::string pid = std::to_string(::getpid());
    // A name left behind by an earlier process of the same id is skipped.
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        std::string temp = temporary_sibling_name(name, ".tmp-" + pid + "-" + std::to_string(counter++));
        // Open for reading too: a file mounted over its name is written in
        // place from this very descriptor, the temporary never reopened.
        const int fd = ::openat(owned_dir.get(), temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return AtomicFileWriter(owned_dir.release(), std::move(name), std::move(temp), fd);
        err = errno;
    }
    return system_error(err);
}

Result<AtomicFileWriter> AtomicFileWriter::open(const std::string& path) {
    LinkEnd end;
    if (auto opened = open_directory_of(AT_FDCWD, path, end); !opened) return std::move(opened).error();
    if (end.names_a_directory_only()) return system_error(EISDIR);
    return beside(end.dir.release(), std::move(end.name), kNewFileMode);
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
        return direct(fd);
    }
    if (end->in_proc) {
        // The system alone resolves a name in /proc (another process's
        // descriptor, a link of its own); nothing is ever created there.
        const Descriptor probe(::openat(end->dir.get(), end->name.c_str(), O_PATH | O_CLOEXEC));
        struct stat st {};
        if (!probe || ::fstat(probe.get(), &st) != 0) return system_error(errno);
        if (S_ISDIR(st.st_mode)) return system_error(EISDIR);
        // A regular file reached so (another process's descriptor, a file
        // gone from its name) is written in place at its end, as that
        // process's own `>>` would, so what it held and what is written to
        // it afterwards stay. Anything else gets the bytes straight.
        return open_same_file(end->dir.get(), end->name, st, S_ISREG(st.st_mode) ? O_APPEND : 0, true);
    }
    // "out/": a directory's name, never made a file, whether or not it
    // exists, and judged so before anything is opened for it.
    if (end->trailing_slash) return system_error(EISDIR);
    // What the name leads to is asked of the system too, which follows every
    // link; it is opened without access (which needs no permission and
    // never waits for a FIFO's reader). The system's answer and the end of
    // the links must be one file, or the name changed in between.
    const Descriptor probe(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (end->names_a_directory_only()) {
        // "." or "..", which the system may refuse to look up.
        if (!probe && errno != ENOENT) return system_error(errno);
        return system_error(EISDIR);
    }
    if (!probe) {
        if (errno != ENOENT) return system_error(errno);
        if (end->entry) return Error(kChangedMessage);
        // A new file, beside the end of its links.
        return beside(end->dir.release(), std::move(end->name), kNewFileMode);
    }
    struct stat st {};
    if (::fstat(probe.get(), &st) != 0) return system_error(errno);
    if (!end->entry || !same_file(*end->entry, st)) return Error(kChangedMessage);
    if (S_ISDIR(st.st_mode)) return system_error(EISDIR);
    if (S_ISREG(st.st_mode)) {
        // A regular file is replaced by a new one with its owner, group and
        // permissions, written beside it in the directory it was judged in.
        // The new file is the writer's alone until it has them, so it is
        // never open to anyone the replaced file was not open to.
        auto writer = beside(end->dir.release(), std::move(end->name), kPrivateMode);
        if (!writer) return writer;
        give_owner(writer->fd_, st);
        if (::fchmod(writer->fd_, st.st_mode & 0777) != 0) return system_error(errno);
        writer->replaced_ = FileId{st.st_dev, st.st_ino};
        return writer;
    }
    // A FIFO, a device or a socket: that very file is opened for writing
    // (a FIFO waits for its reader) and written into.
    return open_same_file(end->dir.get(), end->name, st, 0, false);
}

Result<AtomicFileWriter> AtomicFileWriter::open_same_file(int dir, const std::string& name, const struct stat& probed,
                                                          int flags, bool follow) {
    // Opened by its name in the directory it was judged in, which needs no
    // /proc; outside /proc the name is no link (one made meanwhile is
    // refused rather than followed), and the file opened must be the one
    // judged, or the name changed in between.
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno == ELOOP && !follow ? Error(kChangedMessage) : system_error(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return system_error(err);
    }
    if (!same_file(st, probed)) {
        ::close(fd);
        return Error(kChangedMessage);
    }
    return direct(fd);
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : dir_(std::exchange(other.dir_, -1)),
      name_(std::move(other.name_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      replaced_(other.replaced_) {
    other.temp_.clear();
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
    if (dir_ >= 0) ::close(dir_);
}

void AtomicFileWriter::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlinkat(dir_, temp_.c_str(), 0);
    temp_.clear();
}

Status AtomicFileWriter::append(std::string_view bytes) {
    if (fd_ < 0) return system_error(EBADF);
    if (const int err = write_all(fd_, bytes); err != 0) {
        discard();
        return system_error(err);
    }
    return {};
}

Status AtomicFileWriter::commit() {
    if (fd_ < 0) return system_error(EBADF);
    // A replaced file may be mounted over its name, and then takes the
    // temporary's bytes from a duplicate of the descriptor they were
    // written through.
    Descriptor written;
    if (replaced_) {
        written = Descriptor(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
        if (!written) {
            const int err = errno;
            discard();
            return system_error(err);
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        discard();
        return system_error(err);
    }
    // Written straight into the file: nothing to put in place.
    if (temp_.empty()) return {};
    if (::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
        const int err = errno;
        // A file mounted over its name (a single file bound into a
        // container) cannot be renamed over: it is written in place.
        Status status = err == EBUSY && written ? copy_over_replaced(written.get()) : Status(system_error(err));
        discard();
        return status;
    }
    temp_.clear();
    return {};
}

Status AtomicFileWriter::copy_over_replaced(int from) {
    // The whole output is ready in the temporary file, read from its start
    // through `from`; the replaced file, still the one judged, takes its
    // bytes and is cut to their length, and keeps its owner and permissions.
    Descriptor to(::openat(dir_, name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (!to) return errno == ELOOP ? Error(kChangedMessage) : system_error(errno);
    struct stat st {};
    if (::fstat(to.get(), &st) != 0) return system_error(errno);
    if (st.st_dev != replaced_->dev || st.st_ino != replaced_->ino) return Error(kChangedMessage);
    char buffer[1 << 16];
    off_t length = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        if (n == 0) break;
        if (const int err = write_all(to.get(), std::string_view(buffer, static_cast<std::size_t>(n))); err != 0) {
            return system_error(err);
        }
        length += n;
    }
    if (::ftruncate(to.get(), length) != 0) return system_error(errno);
    if (::close(to.release()) != 0) return system_error(errno);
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
