#include "support/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace vf {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vf_file_io_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FileIoTest, WritesAndReplacesWholeFiles) {
    const std::string path = (dir_ / "out.json").string();
    ASSERT_TRUE(write_file(path, "first version").ok());
    ASSERT_TRUE(write_file(path, "second").ok());
    auto text = read_text_file(path);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "second");
    // Nothing but the target is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileIoTest, MissingParentIsAnErrorAndLeavesNothing) {
    auto status = write_file((dir_ / "missing" / "out.json").string(), "x");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "No such file or directory");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(FileIoTest, WritingOverADirectoryFailsCleanly) {
    fs::create_directories(dir_ / "taken");
    EXPECT_FALSE(write_file((dir_ / "taken").string(), "x").ok());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileIoTest, AtomicWriterAppearsOnlyOnCommit) {
    const std::string path = (dir_ / "out.json").string();
    {
        auto file = AtomicFileWriter::open(path);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->append("abc").ok());
        ASSERT_TRUE(file->append("").ok());
        ASSERT_TRUE(file->append("def").ok());
        EXPECT_FALSE(fs::exists(path));
        ASSERT_TRUE(file->commit().ok());
        EXPECT_FALSE(file->append("x").ok());
    }
    EXPECT_EQ(*read_text_file(path), "abcdef");
    {
        // Abandoned without commit: the old file stays and no temporary is left.
        auto file = AtomicFileWriter::open(path);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->append("partial").ok());
    }
    EXPECT_EQ(*read_text_file(path), "abcdef");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    auto missing = AtomicFileWriter::open((dir_ / "missing" / "out.json").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "No such file or directory");
}

// Temporary names keep at most 64 bytes of the target's name, cut at a
// character boundary, so the longest legal names can be written.
TEST(TemporarySiblingName, KeepsABoundedPrefixOfTheName) {
    EXPECT_EQ(temporary_sibling_name("out.json", ".tmp-1-0"), ".out.json.tmp-1-0");
    const std::string long_name(255, 'N');
    EXPECT_EQ(temporary_sibling_name(long_name, ".x"), "." + std::string(64, 'N') + ".x");
    // 63 ASCII bytes then a two-byte character across the cut: the character
    // is left out whole.
    const std::string accented = std::string(63, 'a') + "\xc3\xa9" + "tail";
    EXPECT_EQ(temporary_sibling_name(accented, ".x"), "." + std::string(63, 'a') + ".x");
    EXPECT_EQ(temporary_sibling_name(std::string(64, 'a'), ""), "." + std::string(64, 'a'));
}

TEST_F(FileIoTest, LongestLegalNamesAreWrittenAndPiecewiseWritersDoNotMeet) {
    const std::string name(255, 'N');
    const std::string path = (dir_ / name).string();
    ASSERT_TRUE(write_file(path, "whole").ok());
    EXPECT_EQ(*read_text_file(path), "whole");
    // Two names with the same first 64 bytes, written at the same time.
    const std::string other = (dir_ / (std::string(64, 'N') + "-other")).string();
    auto first = AtomicFileWriter::open(path);
    auto second = AtomicFileWriter::open(other);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(first->append("one").ok());
    ASSERT_TRUE(second->append("two").ok());
    ASSERT_TRUE(second->commit().ok());
    ASSERT_TRUE(first->commit().ok());
    EXPECT_EQ(*read_text_file(path), "one");
    EXPECT_EQ(*read_text_file(other), "two");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(FileIoTest, ReadErrors) {
    auto missing = read_text_file((dir_ / "nope.vfg").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "No such file or directory");

    auto directory = read_text_file(dir_.string());
    ASSERT_FALSE(directory.ok());
    EXPECT_EQ(directory.error().message(), "Is a directory");

    std::ofstream(dir_ / "bad.vfg", std::ios::binary) << "ok\xFF";
    auto invalid = read_text_file((dir_ / "bad.vfg").string());
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error().message(), "stream did not contain valid UTF-8");
    EXPECT_TRUE(read_binary_file((dir_ / "bad.vfg").string()).ok());
}

TEST_F(FileIoTest, InputsAboveTheSizeLimitAreRejected) {
    // A sparse file: its size is known before anything is read.
    const fs::path above = dir_ / "above.vfg";
    std::ofstream(above, std::ios::binary).close();
    fs::resize_file(above, kMaxInputBytes + 1);
    auto rejected = read_text_file(above.string());
    ASSERT_FALSE(rejected.ok());
    EXPECT_EQ(rejected.error().message(), "file is larger than the limit of 256 MiB");
    // An endless stream is not read at all: only regular files are.
    auto endless = read_binary_file("/dev/zero");
    ASSERT_FALSE(endless.ok());
    EXPECT_EQ(endless.error().message(), "not a regular file");
}

// A FIFO with no writer, a device and a socket fail at once instead of
// blocking; a link to a regular file reads as the file.
TEST_F(FileIoTest, OnlyRegularFilesAreRead) {
    const fs::path fifo = dir_ / "fifo.vfg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path socket_path = dir_ / "socket.vfg";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink(fifo, dir_ / "to-fifo.vfg");
    for (const fs::path& path : {fifo, dir_ / "to-fifo.vfg", socket_path, fs::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        auto text = read_text_file(path.string());
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().message(), "not a regular file");
        auto bytes = read_binary_file(path.string());
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(bytes.error().message(), "not a regular file");
    }
    ::close(sock);

    std::ofstream(dir_ / "plain.vfg", std::ios::binary) << "text\n";
    fs::create_symlink(dir_ / "plain.vfg", dir_ / "to-plain.vfg");
    auto linked = read_text_file((dir_ / "to-plain.vfg").string());
    ASSERT_TRUE(linked.ok());
    EXPECT_EQ(*linked, "text\n");
}

// What a user names may be a stream: a FIFO is read to its end, in many reads
// and with no size known beforehand; a regular file reads as before.
TEST_F(FileIoTest, NamedInputsMayBeStreams) {
    const fs::path fifo = dir_ / "fifo.vfg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string expected;
    for (int i = 0; expected.size() < 3'000'000; ++i) expected += "line " + std::to_string(i) + "\n";
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << expected; });
    auto text = read_text_file(fifo.string(), FileKinds::RegularOrStream);
    writer.join();
    ASSERT_TRUE(text.ok()) << text.error().message();
    EXPECT_EQ(*text, expected);
    EXPECT_TRUE(is_stream_file(fifo.string()));

    std::ofstream(dir_ / "plain.vfg", std::ios::binary) << "text\n";
    EXPECT_FALSE(is_stream_file((dir_ / "plain.vfg").string()));
    auto plain = read_text_file((dir_ / "plain.vfg").string(), FileKinds::RegularOrStream);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(*plain, "text\n");
    // A directory and a missing path keep the system's reason.
    EXPECT_EQ(read_text_file(dir_.string(), FileKinds::RegularOrStream).error().message(), "Is a directory");
    EXPECT_EQ(read_text_file((dir_ / "none").string(), FileKinds::RegularOrStream).error().message(),
              "No such file or directory");
}

// An endless device is read only up to the size limit (a device node made in
// the scratch directory, which needs root).
TEST_F(FileIoTest, EndlessStreamsStopAtTheSizeLimit) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    const fs::path zero = dir_ / "zero";
    ASSERT_EQ(::mknod(zero.c_str(), S_IFCHR | 0600, ::makedev(1, 5)), 0);
    auto endless = read_binary_file(zero.string(), FileKinds::RegularOrStream);
    ASSERT_FALSE(endless.ok());
    EXPECT_EQ(endless.error().message(), "file is larger than the limit of 256 MiB");
}

// An output the user names: links are followed to the file that is replaced;
// a FIFO is written into and stays a FIFO.
TEST_F(FileIoTest, NamedOutputsFollowLinksAndWriteIntoStreams) {
    fs::create_directories(dir_ / "sub");
    fs::create_symlink("sub/target.json", dir_ / "link.json");
    ASSERT_TRUE(write_named_output_file((dir_ / "link.json").string(), "through the link").ok());
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
    std::ifstream in(dir_ / "sub" / "target.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "through the link");

    // A loop of links is an error, and nothing is written.
    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    auto loop = write_named_output_file((dir_ / "loop-a").string(), "x");
    ASSERT_FALSE(loop.ok());
    EXPECT_EQ(loop.error().message(), "Too many levels of symbolic links");

    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream stream(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(stream), {});
    });
    auto writer = AtomicFileWriter::open_output(fifo.string());
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->append("first ").ok());
    ASSERT_TRUE(writer->append("second").ok());
    ASSERT_TRUE(writer->commit().ok());
    reader.join();
    EXPECT_EQ(received, "first second");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 5);
}

}  // namespace
}  // namespace vf
