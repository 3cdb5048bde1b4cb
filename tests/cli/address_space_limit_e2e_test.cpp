// The real program under an address-space limit (RLIMIT_AS, as `prlimit --as`
// or `ulimit -v` set it): a run either succeeds or ends with one error line and
// status 1, never by a signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_binary.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define VF_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VF_TEST_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using vf::testing::RunResult;
using vf::testing::TempDir;
using vf::testing::write_file;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A standalone source of ten lines: a root system and nothing else.
const std::string kTenLines =
    "vfg:\n"
    "  language: vfg\n"
    "  version: 0.1.0\n"
    "  namespace: tiny\n"
    "  root: tiny_system\n"
    "\n"
    "system:\n"
    "  id: tiny_system\n"
    "  name: Tiny System\n"
    "\n";

// A standalone source of about 6 MB: a root system, 60,000 modules and the
// `contains` relationship of each.
std::string sixty_thousand_modules() {
    constexpr int kModules = 60000;
    std::string text =
        "vfg:\n  language: vfg\n  version: 0.1.0\n  namespace: big\n  root: big_system\n\n"
        "system:\n  id: big_system\n\n";
    char id[16];
    for (int i = 0; i < kModules; ++i) {
        std::snprintf(id, sizeof id, "module_%05d", i);
        text += "module:\n  id: ";
        text += id;
        text += "\n\n";
    }
    for (int i = 0; i < kModules; ++i) {
        std::snprintf(id, sizeof id, "module_%05d", i);
        text += "relationship:\n  predicate: contains\n  subject: big_system\n  object: ";
        text += id;
        text += "\n\n";
    }
    return text;
}

// Whether two files of tens of megabytes hold the same bytes (compared piece
// by piece).
bool same_bytes(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::ifstream in_a(a, std::ios::binary);
    std::ifstream in_b(b, std::ios::binary);
    std::vector<char> piece_a(std::size_t{1} << 16);
    std::vector<char> piece_b(piece_a.size());
    while (in_a && in_b) {
        in_a.read(piece_a.data(), static_cast<std::streamsize>(piece_a.size()));
        in_b.read(piece_b.data(), static_cast<std::streamsize>(piece_b.size()));
        if (in_a.gcount() != in_b.gcount() ||
            !std::equal(piece_a.begin(), piece_a.begin() + in_a.gcount(), piece_b.begin())) {
            return false;
        }
    }
    return in_a.eof() && in_b.eof();
}

class AddressSpaceLimit : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef VF_TEST_SANITIZED
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#endif
        write_file(dir_ / "tiny.vfg", kTenLines);
        write_file(dir_ / "big.vfg", sixty_thousand_modules());
    }

    TempDir dir_;
};

enum class Outcome { Succeeds, OutOfMemory };

struct LimitCase {
    const char* name;
    std::size_t limit_mib;
    std::vector<std::string> args;
    Outcome outcome;
    const char* stdout_text;  // what a successful run prints
    const char* written;      // the output file a successful run writes, or nullptr
};

// The 6 MB model fits in 112 MiB (it needs about 88 MiB once the reservations
// made for speed give way, some 128 MiB if they did not); in 48 MiB the
// program starts but the model does not fit, and no output file (nor a
// temporary one) is left. Below about 44 MiB the allocator cannot map its
// first segment: even the ten-line run ends with the error line; below about
// 11 MiB the system's loader cannot map the program, which it reports itself.
TEST_F(AddressSpaceLimit, RunSucceedsOrEndsWithOneErrorLine) {
    const LimitCase cases[] = {
        {"ten-line validate in 64 MiB",
         64,
         {"validate", "tiny.vfg", "--standalone"},
         Outcome::Succeeds,
         "Validation successful\nSource errors: 0\nSource warnings: 0\nModel errors: 0\n",
         nullptr},
        {"ten-line model in 64 MiB",
         64,
         {"model", "tiny.vfg", "--standalone", "-o", "tiny.json"},
         Outcome::Succeeds,
         "",
         "tiny.json"},
        {"ten-line validate in 24 MiB",
         24,
         {"validate", "tiny.vfg", "--standalone"},
         Outcome::OutOfMemory,
         "",
         nullptr},
        {"language server in 24 MiB", 24, {"lsp"}, Outcome::OutOfMemory, "", nullptr},
        {"6 MB model in 150 MiB",
         150,
         {"model", "big.vfg", "--standalone", "-o", "big.json"},
         Outcome::Succeeds,
         "",
         "big.json"},
        // Fits only when the relationship arena gives way to the heap.
        {"6 MB model in 112 MiB",
         112,
         {"model", "big.vfg", "--standalone", "-o", "big.json"},
         Outcome::Succeeds,
         "",
         "big.json"},
        {"6 MB validate in 150 MiB",
         150,
         {"validate", "big.vfg", "--standalone"},
         Outcome::Succeeds,
         "Validation successful\nSource errors: 0\nSource warnings: 0\nModel errors: 0\n",
         nullptr},
        {"6 MB model in 48 MiB",
         48,
         {"model", "big.vfg", "--standalone", "-o", "big.json"},
         Outcome::OutOfMemory,
         "",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = vf::testing::files_in(dir_.path());
        const RunResult run = vf::testing::run_vellumforge_limited(c.limit_mib * kMiB, c.args, dir_.path());
        if (c.outcome == Outcome::Succeeds) {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, c.stdout_text);
            if (c.written != nullptr) {
                // The same bytes as without a limit.
                const fs::path limited = dir_ / c.written;
                const fs::path free_run = dir_ / (std::string("unlimited.") + c.written);
                std::vector<std::string> args = c.args;
                args.back() = free_run.filename().string();
                ASSERT_EQ(vf::testing::run_vellumforge(args, dir_.path()).status, 0);
                EXPECT_GT(fs::file_size(limited), 0U);
                EXPECT_TRUE(same_bytes(limited, free_run));
                fs::remove(limited);
                fs::remove(free_run);
            }
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "Error: out of memory\n");
            EXPECT_EQ(run.out, "");
        }
        EXPECT_EQ(vf::testing::files_in(dir_.path()), before);
    }
}

}  // namespace
